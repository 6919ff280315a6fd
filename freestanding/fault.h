// fault.h -- run a piece of work so that a fault in it (an access violation through a bad client
// pointer, any exception a client's callback raises) becomes the caller's documented answer
// instead of a crash. Shared by every library that takes pointers from its callers.
//
// On the 32-bit target kit_guard registers a structured-exception frame through FS:[0] by hand;
// its handler unwinds the frames above it (RtlUnwind, imported from kernel32) and resumes in
// kit_guard, which returns on_fault. What the work had done before the fault stays done. Exports
// that run whole under the guard can be stubs instead (GUARDED_EXPORT, fault_frame.inc): no
// closure, one call. The host build has no structured exceptions: the work simply runs.
#pragma once
#include <stdint.h>

#if defined(_WIN32) && !defined(_WIN64)
typedef int32_t (*FaultBody)(void* ctx);
typedef int32_t (*FaultGuard)(FaultBody body, void* ctx, int32_t on_fault);
extern "C" {
// Unwinds the exception frames the work registered (a client's callback, for example) before
// resuming; imports RtlUnwind.
int32_t kit_guard(FaultBody body, void* ctx, int32_t on_fault);
// For work that registers no exception frame (it calls no client code and no system function
// that guards itself): resumes at once, and needs no import.
int32_t kit_guard_leaf(FaultBody body, void* ctx, int32_t on_fault);
}
#endif

// Compiler barrier: state that the code after a guarded call reads (a lock taken, a block made)
// must be stored before the next access that may fault; put kit_barrier() right after it.
inline void kit_barrier() { asm volatile("" ::: "memory"); }

// guarded(on_fault, [&] { ...; return answer; }): the work's answer, or on_fault after a fault.
// The answer is one 32-bit value (an HRESULT, a count, a BOOL, an address). guarded_leaf is the
// same for work that registers no exception frame.
#if defined(_WIN32) && !defined(_WIN64)
template <FaultGuard guard, class R, class F>
inline R run_guarded(R on_fault, F& work) {
  static_assert(sizeof(R) == sizeof(int32_t), "the answer travels in one register");
  auto* p = &work;
  using P = decltype(p);
  const int32_t r = guard([](void* ctx) -> int32_t { return __builtin_bit_cast(int32_t, R((*static_cast<P>(ctx))())); },
                          const_cast<void*>(static_cast<const void*>(p)), __builtin_bit_cast(int32_t, on_fault));
  return __builtin_bit_cast(R, r);
}
template <class R, class F>
inline R guarded(R on_fault, F&& work) { return run_guarded<kit_guard>(on_fault, work); }
template <class R, class F>
inline R guarded_leaf(R on_fault, F&& work) { return run_guarded<kit_guard_leaf>(on_fault, work); }
#else
template <class R, class F>
inline R guarded(R, F&& work) { return R(work()); }
template <class R, class F>
inline R guarded_leaf(R, F&& work) { return R(work()); }
#endif
