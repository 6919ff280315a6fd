// pointer_client.cpp -- calls the rows of pointer_rows.h from the first given index on, in an
// emulated extender host, and prints "index result" after each call (flushed, so a row that
// brings the process down is the one after the last line printed).
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>
#include <string>

#include "host.h"
#include "kitdll.h"
#include "pointer_rows.h"
#include "stdcall.h"

// A version-information block of one node, the root with its 52-byte fixed part (signature
// 0xFEEF04BD), as GetFileVersionInfo gives it, with the room past it that VerQueryValueA writes to.
struct VersionBlock {
  uint16_t length = 92, value_length = 52, type = 0;
  char16_t key[16] = u"VS_VERSION_INFO";
  uint16_t padding = 0;
  uint32_t fixed[13] = {0xFEEF04BDu, 0x10000u};
  uint8_t room[96] = {};
};
static_assert(sizeof(VersionBlock) == 92 + 96, "the root node is 92 bytes");

int main(int argc, char** argv) {
  host::install();  // DOS output and video service for the message boxes
  static uint8_t buffer[4096];
  static const char text[] = "1";
  static const char16_t wide[] = u"1";
  static char self[MAX_PATH];
  static char16_t self_wide[MAX_PATH];
  GetModuleFileNameA(nullptr, self, MAX_PATH);
  GetModuleFileNameW(nullptr, reinterpret_cast<wchar_t*>(self_wide), MAX_PATH);
  static VersionBlock block;
  uint32_t crypt_provider = 0;
  if (HMODULE advapi = load_kit_dll("kit_advapi32.dll")) {
    auto acquire = kit_proc<BOOL(WINAPI*)(uint32_t*, const char*, const char*, DWORD, DWORD)>(advapi, "CryptAcquireContextA");
    if (acquire) acquire(&crypt_provider, nullptr, nullptr, 1, 0);
  }
  void* unmapped = VirtualAlloc(nullptr, 4096, MEM_RESERVE, PAGE_NOACCESS);
  for (unsigned i = argc > 1 ? (unsigned)atoi(argv[1]) : 0; i < kPointerRowCount; ++i) {
    const PointerRow& r = kPointerRows[i];
    HMODULE m = load_kit_dll(r.dll);
    const void* fn = m ? reinterpret_cast<const void*>(GetProcAddress(m, r.name)) : nullptr;
    if (!fn) {
      printf("%u missing\n", i);
      return 2;
    }
    uint32_t args[sizeof r.args / sizeof r.args[0]];
    for (unsigned a = 0; a < r.argc; ++a) {
      uint32_t v = r.args[a];
      args[a] = v == kNull ? 0 : v == kBad ? (uint32_t)(uintptr_t)unmapped : v == kBuf ? (uint32_t)(uintptr_t)buffer
              : v == kText ? (uint32_t)(uintptr_t)text : v == kWide ? (uint32_t)(uintptr_t)wide
              : v == kSelf ? (uint32_t)(uintptr_t)self : v == kSelfWide ? (uint32_t)(uintptr_t)self_wide
              : v == kBlock ? (uint32_t)(uintptr_t)&block : v == kCryptProvider ? crypt_provider : v;
    }
    memset(buffer, 0, sizeof buffer);
    int32_t left = 0;
    uint32_t result = kit_call_stdcall(fn, args, r.argc, &left);
    printf("%u %lu\n", i, (unsigned long)result);
    fflush(stdout);
  }
  return 0;
}
