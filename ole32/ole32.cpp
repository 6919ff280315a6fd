// ole32.cpp -- fixed-answer stand-in for the few ole32 functions console programs import.
//
// The identifier parsers and formatter fail and write nothing. CoCreateGuid makes version-4
// identifiers that do not repeat, but are not secret. Each is two 64-bit halves:
//   first   the moment of the call, mixed: the processor's time-stamp counter where it has one;
//           on a processor without (a 486) the DOS clock, to the hundredth of a second, with the
//           selector of the program's PSP, which no two programs running at once share
//   second  the first half, mixed again with a count of this process's calls and the address of
//           the caller's record, so that identifiers made in the same moment still differ.
// Nothing is ever allocated through the task allocator, so CoTaskMemFree has nothing to free.
#include "freestanding/cpu.h"
#include "freestanding/win_types.h"

namespace {
constexpr HRESULT S_OK = 0;
constexpr HRESULT E_NOTIMPL = static_cast<HRESULT>(0x80004001);
constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057);

uint32_t calls;  // counted atomically: threads may make identifiers at once

struct DosRegs {
  uint32_t ebx, ecx, edx;
};

DosRegs dos_call(uint32_t eax) {
  DosRegs r = {0, 0, 0};
  __asm__ volatile("int $0x21" : "+a"(eax), "+b"(r.ebx), "+c"(r.ecx), "+d"(r.edx) : : "cc", "memory");
  return r;
}

// DOS's date and time packed without loss (16 bits of date as a directory entry keeps it, 24 of
// hundredths since midnight) under the 16-bit PSP selector.
uint64_t dos_moment() {
  const DosRegs date = dos_call(0x2A00);  // CX year, DH month, DL day
  const DosRegs time = dos_call(0x2C00);  // CH hour, CL minute, DH second, DL hundredths
  const DosRegs psp = dos_call(0x6200);   // BX the PSP selector
  const uint32_t day = ((date.ecx & 0xFFFF) - 1980) << 9 | (date.edx >> 8 & 0x0F) << 5 | (date.edx & 0x1F);
  const uint32_t hundredths = (((time.ecx >> 8 & 0xFF) * 60 + (time.ecx & 0xFF)) * 60 + (time.edx >> 8 & 0xFF)) * 100 +
                              (time.edx & 0xFF);
  return static_cast<uint64_t>(psp.ebx & 0xFFFF) << 40 | static_cast<uint64_t>(day & 0xFFFF) << 24 |
         (hundredths & 0xFFFFFF);
}

uint64_t moment() {
  uint64_t t;
  return cpu_read_tsc(&t) ? t : dos_moment();
}

// A 64-bit finaliser: a bijection in which every input bit reaches every output bit.
uint64_t mix(uint64_t z) {
  z += 0x9E3779B97F4A7C15ull;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}
}  // namespace

extern "C" {

BOOL __stdcall DllMain(void*, DWORD, void*) { return 1; }

HRESULT __stdcall CLSIDFromString(const void* /*text*/, void* /*clsid*/) { return E_NOTIMPL; }
HRESULT __stdcall IIDFromString(const void* /*text*/, void* /*iid*/) { return E_NOTIMPL; }
int __stdcall StringFromGUID2(const void* /*guid*/, void* /*text*/, int /*size*/) { return 0; }

HRESULT __stdcall CoCreateGuid(uint8_t* guid) {
  if (!guid) return E_INVALIDARG;
  const uint32_t n = __atomic_add_fetch(&calls, 1, __ATOMIC_RELAXED);
  const uint64_t a = mix(moment());
  const uint64_t b = mix(a ^ (static_cast<uint64_t>(n) << 32 | reinterpret_cast<uintptr_t>(guid)));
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
