// com.cpp -- the object library's start and end on each thread, and object creation, for a system
// with no object servers.
//
// CoInitialize and CoInitializeEx count per thread as the system module does: the first call of a
// thread answers S_OK, each further one with the same threading model S_FALSE, one with the other
// model RPC_E_CHANGED_MODE (and is not counted); each counted call wants one CoUninitialize, and a
// CoUninitialize without one does nothing. The model is apartment-threaded when
// COINIT_APARTMENTTHREADED is set, multithreaded otherwise, as the system module reads it; the
// reserved argument is ignored as there. A thread that has not started the library may still
// create objects while another thread of the process has started it multithreaded.
//
// No class is registered, so CoCreateInstance always answers REGDB_E_CLASSNOTREG (after
// CO_E_NOTINITIALIZED on a thread that has not started the library) and sets the caller's pointer
// to NULL: a program then reports its own error. An object pointer whose address faults is
// answered E_POINTER, as none is; the class and interface identifiers are not read.
#include "com.h"
#include "freestanding/fault.h"
#include "freestanding/kernel.h"

namespace {

constexpr HRESULT S_OK = 0, S_FALSE = 1;
constexpr HRESULT E_POINTER = static_cast<HRESULT>(0x80004003);
constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057);
constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000E);
constexpr HRESULT RPC_E_CHANGED_MODE = static_cast<HRESULT>(0x80010106);
constexpr HRESULT CO_E_NOTINITIALIZED = static_cast<HRESULT>(0x800401F0);
constexpr HRESULT REGDB_E_CLASSNOTREG = static_cast<HRESULT>(0x80040154);
constexpr DWORD COINIT_APARTMENTTHREADED = 0x2;

// A thread's state in its slot: the model in the low two bits, the count of starts above them.
constexpr uintptr_t kNoModel = 0, kApartment = 1, kMultithreaded = 2, kModelBits = 3, kOneStart = 4;

constexpr DWORD kNoSlot = TLS_OUT_OF_INDEXES;
DWORD slot = kNoSlot;          // taken on the first start, given back when the library unloads
uint32_t multithreaded_starts;  // threads that started multithreaded and have not ended it

// The slot, taken once however many threads race for it; kNoSlot when the kernel has none left.
DWORD thread_slot() {
  DWORD s = __atomic_load_n(&slot, __ATOMIC_ACQUIRE);
  if (s != kNoSlot) return s;
  DWORD mine = TlsAlloc();
  if (mine == kNoSlot) return kNoSlot;
  DWORD expected = kNoSlot;
  if (__atomic_compare_exchange_n(&slot, &expected, mine, false, __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE))
    return mine;
  TlsFree(mine);  // another thread took one first
  return expected;
}

uintptr_t thread_state() {
  DWORD s = __atomic_load_n(&slot, __ATOMIC_ACQUIRE);
  return s == kNoSlot ? 0 : reinterpret_cast<uintptr_t>(TlsGetValue(s));
}

}  // namespace

void com_unload() {
  if (slot != kNoSlot) TlsFree(slot);
  slot = kNoSlot;
}

extern "C" {

HRESULT __stdcall CoInitializeEx(void* /*reserved*/, DWORD flags) {
  const uintptr_t model = (flags & COINIT_APARTMENTTHREADED) ? kApartment : kMultithreaded;
  const DWORD s = thread_slot();
  if (s == kNoSlot) return E_OUTOFMEMORY;
  const uintptr_t state = reinterpret_cast<uintptr_t>(TlsGetValue(s));
  if (state != 0 && (state & kModelBits) != model) return RPC_E_CHANGED_MODE;
  if (!TlsSetValue(s, reinterpret_cast<void*>((state | model) + kOneStart))) return E_OUTOFMEMORY;
  if (state != 0) return S_FALSE;
  if (model == kMultithreaded) __atomic_add_fetch(&multithreaded_starts, 1, __ATOMIC_RELAXED);
  return S_OK;
}

HRESULT __stdcall CoInitialize(void* reserved) { return CoInitializeEx(reserved, COINIT_APARTMENTTHREADED); }

void __stdcall CoUninitialize() {
  const uintptr_t state = thread_state();
  if (state == 0) return;
  uintptr_t left = state - kOneStart;
  if (left < kOneStart) {
    left = 0;
    if ((state & kModelBits) == kMultithreaded) __atomic_sub_fetch(&multithreaded_starts, 1, __ATOMIC_RELAXED);
  }
  TlsSetValue(slot, reinterpret_cast<void*>(left));
}

HRESULT __stdcall CoCreateInstance(const void* clsid, void* /*outer*/, DWORD /*context*/, const void* /*iid*/,
                                   void** object) {
  if (!object) return E_POINTER;
  if (!guarded_leaf(0, [&] { return *object = nullptr, 1; })) return E_POINTER;  // as bad as none
  if (!clsid) return E_INVALIDARG;
  if (thread_state() == kNoModel && __atomic_load_n(&multithreaded_starts, __ATOMIC_RELAXED) == 0)
    return CO_E_NOTINITIALIZED;
  return REGDB_E_CLASSNOTREG;
}

}  // extern "C"
