// ole32.cpp -- fixed-answer stand-in for the few ole32 functions console programs import.
//
// The identifier parsers and formatter fail and write nothing. CoCreateGuid makes version-4
// identifiers from the processor's time-stamp counter and a call counter, mixed: unique within
// and across processes in practice, but not secret (no source of secure randomness is at hand).
// Nothing is ever allocated through the task allocator, so CoTaskMemFree has nothing to free.
#include "com.h"
#include "freestanding/kernel.h"

namespace {
const HRESULT S_OK = 0;
const HRESULT E_NOTIMPL = static_cast<HRESULT>(0x80004001);
const HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057);

uint32_t calls;  // counted atomically: threads may make identifiers at once

uint64_t time_stamp() {
  uint32_t lo, hi;
  __asm__ volatile("rdtsc" : "=a"(lo), "=d"(hi));
  return static_cast<uint64_t>(hi) << 32 | lo;
}

// A 64-bit finaliser: every input bit reaches every output bit.
uint64_t mix(uint64_t z) {
  z += 0x9E3779B97F4A7C15ull;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}
}  // namespace

extern "C" {

int __stdcall DllMain(void*, unsigned long reason, void*) {
  if (reason == DLL_PROCESS_DETACH) com_unload();
  return 1;
}

HRESULT __stdcall CLSIDFromString(const void* /*text*/, void* /*clsid*/) { return E_NOTIMPL; }
HRESULT __stdcall IIDFromString(const void* /*text*/, void* /*iid*/) { return E_NOTIMPL; }
int __stdcall StringFromGUID2(const void* /*guid*/, void* /*text*/, int /*size*/) { return 0; }

HRESULT __stdcall CoCreateGuid(uint8_t* guid) {
  if (!guid) return E_INVALIDARG;
  const uint32_t n = __atomic_add_fetch(&calls, 1, __ATOMIC_RELAXED);
  const uint64_t a = mix(time_stamp() ^ static_cast<uint64_t>(n) << 40);
  const uint64_t b = mix(a ^ reinterpret_cast<uintptr_t>(guid) ^ n);
  for (int i = 0; i < 8; ++i) {
    guid[i] = static_cast<uint8_t>(a >> (8 * i));
    guid[8 + i] = static_cast<uint8_t>(b >> (8 * i));
  }
  guid[7] = static_cast<uint8_t>((guid[7] & 0x0F) | 0x40);  // version 4 (high nibble of Data3)
  guid[8] = static_cast<uint8_t>((guid[8] & 0x3F) | 0x80);  // the standard variant
  return S_OK;
}

void __stdcall CoTaskMemFree(void*) {}

}
