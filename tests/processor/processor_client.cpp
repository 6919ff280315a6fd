// processor_client.cpp -- makes its thread an 80486 without a time-stamp counter in the emulated
// extender host, calls every row of processor_rows.h `calls` times (the argument, 8 by default)
// and prints "row answer record-in-hex" after each call, then "lacking NAME in MODULE" for each
// instruction the 486 lacks that ran (once each). Exit code 0; 3 when the system cannot emulate the 486 here.
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <set>

#include "host.h"
#include "kitdll.h"
#include "processor_rows.h"
#include "stdcall.h"

namespace {

const char* module_of(uint32_t address) {
  static char path[MAX_PATH];
  HMODULE m = nullptr;
  if (!GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                          reinterpret_cast<const char*>(address), &m) ||
      !GetModuleFileNameA(m, path, sizeof path))
    return "?";
  const char* base = strrchr(path, '\\');
  return base ? base + 1 : path;
}

}  // namespace

int main(int argc, char** argv) {
  const unsigned calls = argc > 1 ? static_cast<unsigned>(atoi(argv[1])) : 8;
  host::install();
  const void* fns[kProcessorRowCount];
  for (unsigned i = 0; i < kProcessorRowCount; ++i) {
    HMODULE m = load_kit_dll(kProcessorRows[i].dll);
    fns[i] = m ? reinterpret_cast<const void*>(GetProcAddress(m, kProcessorRows[i].name)) : nullptr;
    if (!fns[i]) {
      printf("%u missing\n", i);
      return 2;
    }
  }
  if (!host::set_processor(host::Processor::i486)) {
    printf("the system cannot make this thread a 486 (no CPUID faulting)\n");
    return 3;
  }
  for (unsigned i = 0; i < kProcessorRowCount; ++i) {
    const ProcessorRow& r = kProcessorRows[i];
    for (unsigned k = 0; k < calls; ++k) {
      uint8_t out[kOutBytes] = {};
      uint32_t args[4];
      for (unsigned a = 0; a < r.argc; ++a) args[a] = r.args[a] == kOut ? reinterpret_cast<uintptr_t>(out) : r.args[a];
      int32_t left = 0;
      uint32_t answer = kit_call_stdcall(fns[i], args, r.argc, &left);
      printf("%u %lx ", i, static_cast<unsigned long>(answer));
      for (uint8_t b : out) printf("%02x", b);
      printf("\n");
    }
  }
  host::set_processor(host::Processor::machine);
  std::set<uint32_t> reported;  // each instruction once, however often it ran
  for (const host::LackingInstruction& l : host::lacking_instructions())
    if (reported.insert(l.address).second) printf("lacking %s in %s\n", l.name, module_of(l.address));
  return 0;
}
