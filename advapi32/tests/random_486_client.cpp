// random_486_client.cpp -- the shipped advapi32 on an 80486 (no RDRAND, no RDSEED) in the emulated
// extender host: asks for a random-number context in both forms and prints
// "FORM answer last-error handle-written", then "lacking NAME" for each instruction the 486 lacks
// that ran. Exit code 0; 3 when the system cannot make this thread a 486 here.
#include <windows.h>

#include <stdio.h>

#include "host.h"
#include "kitdll.h"

int main() {
  host::install();
  HMODULE m = load_kit_dll("kit_advapi32.dll");
  auto acquire_a = kit_proc<BOOL(WINAPI*)(ULONG_PTR*, const char*, const char*, DWORD, DWORD)>(m, "CryptAcquireContextA");
  auto acquire_w = kit_proc<BOOL(WINAPI*)(ULONG_PTR*, const wchar_t*, const wchar_t*, DWORD, DWORD)>(m, "CryptAcquireContextW");
  if (!acquire_a || !acquire_w) return 2;
  // Before the library's first look at the processor, which it keeps for the process.
  if (!host::set_processor(host::Processor::i486)) {
    printf("the system cannot make this thread a 486 (no CPUID faulting)\n");
    return 3;
  }
  for (int wide = 0; wide < 2; ++wide) {
    ULONG_PTR h = 0x55;
    SetLastError(0);
    BOOL ok = wide ? acquire_w(&h, nullptr, nullptr, 1, CRYPT_VERIFYCONTEXT)
                   : acquire_a(&h, nullptr, nullptr, 1, CRYPT_VERIFYCONTEXT);
    printf("%s %d %lx %d\n", wide ? "W" : "A", ok, ok ? 0ul : GetLastError(), h != 0x55);
  }
  host::set_processor(host::Processor::machine);
  for (const host::LackingInstruction& l : host::lacking_instructions()) printf("lacking %s\n", l.name);
  return 0;
}
