// fault.h -- run a piece of work so that a fault in it (an access violation through a bad client
// pointer, any exception a client's AddRef or Release raises) becomes an HRESULT instead of a crash.
//
// On the 32-bit target oa_guard registers a structured-exception frame through FS:[0] by hand; its
// handler unwinds the frames above it (RtlUnwind) and resumes in oa_guard, which returns on_fault.
// What the work had done before the fault stays done. Natively the work simply runs. The two hot
// element exports use the same frame through stubs of their own (fault_i386.S).
#pragma once
#include "oleaut.h"

typedef HRESULT (*FaultBody)(void* ctx);

extern "C" HRESULT oa_guard(FaultBody body, void* ctx, HRESULT on_fault);

// Compiler barrier: state that the code after a guarded call reads (a lock taken, a block made)
// must be stored before the next access that may fault; put oa_barrier() right after it.
inline void oa_barrier() { asm volatile("" ::: "memory"); }

// guarded(on_fault, [&] { ...; return hr; })
template <class F>
inline HRESULT guarded(HRESULT on_fault, F&& work) {
  auto* p = &work;
  using P = decltype(p);
  return oa_guard([](void* ctx) -> HRESULT { return (*static_cast<P>(ctx))(); },
                  const_cast<void*>(static_cast<const void*>(p)), on_fault);
}
