// oatest.cpp -- loading the kit's OleAut32 under Wine and reaching the heap's test counters.
// (The definitions of oatest.h, written without it: its records clash with the system headers.)
#include "cellar_testing.h"
#include "kitdll.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

namespace {

// The module must be the kit's: its export directory names OleAut32.dll and spans its 52 ordinals
// (the system module has hundreds).
bool is_kit_module(HMODULE m) {
  const unsigned char* base = reinterpret_cast<const unsigned char*>(m);
  const IMAGE_NT_HEADERS* nt =
      reinterpret_cast<const IMAGE_NT_HEADERS*>(base + reinterpret_cast<const IMAGE_DOS_HEADER*>(m)->e_lfanew);
  const IMAGE_DATA_DIRECTORY& dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
  if (dir.Size == 0) return false;
  const IMAGE_EXPORT_DIRECTORY* exp = reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(base + dir.VirtualAddress);
  return strcmp(reinterpret_cast<const char*>(base + exp->Name), "OleAut32.dll") == 0 &&
         exp->Base == 1 && exp->NumberOfFunctions == 52;
}

// The test build of the heap, loaded first so that the kit's OleAut32 binds its cellar.dll import
// to it (same module name).
const TestCellar& heap() {
  static TestCellar c = [] {
    TestCellar t = load_test_cellar();
    if (!t.module || !t.live_blocks || !t.fail_at) {
      fprintf(stderr, "testheap\\cellar.dll did not load\n");
      abort();
    }
    return t;
  }();
  return c;
}

uint16_t fpu_before_load, fpu_after_load;

uint16_t fpu_control_word() {
  uint16_t cw;
  asm volatile("fnstcw %0" : "=m"(cw));
  return cw;
}

HMODULE kit() {
  static HMODULE m = [] {
    heap();
    fpu_before_load = fpu_control_word();
    HMODULE h = load_kit_dll("kit_oleaut32.dll");
    fpu_after_load = fpu_control_word();
    if (!h || !is_kit_module(h)) {
      fprintf(stderr, "kit_oleaut32.dll did not load as the kit's OleAut32 module\n");
      abort();
    }
    if (GetModuleHandleA("cellar.dll") != heap().module) {
      fprintf(stderr, "kit_oleaut32.dll is not bound to the test build of cellar.dll\n");
      abort();
    }
    return h;
  }();
  return m;
}

}  // namespace

void* oa_export(const char* name) { return reinterpret_cast<void*>(GetProcAddress(kit(), name)); }
void* oa_export(unsigned ordinal) {
  return reinterpret_cast<void*>(GetProcAddress(kit(), MAKEINTRESOURCEA(ordinal)));
}

void* system_export(const char* name) {
  static HMODULE system = LoadLibraryA("oleaut32.dll");  // a name load gives the system's module
  if (!system || system == kit()) return nullptr;
  return reinterpret_cast<void*>(GetProcAddress(system, name));
}

int heap_live_blocks() {
  kit();
  return static_cast<int>(heap().live_blocks());
}

void heap_fail_at(int k) {
  kit();
  heap().fail_at(static_cast<unsigned>(k));
}

void kit_load_fpu_words(uint16_t* before, uint16_t* after) {
  kit();
  *before = fpu_before_load;
  *after = fpu_after_load;
}
