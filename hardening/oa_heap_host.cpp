// oa_heap_host.cpp -- the kit's OleAut32 over the test build of cellar.dll, for the injection and
// pointer tests (written apart from them: the system headers clash with the library's records).
#include <stdio.h>
#include <stdlib.h>

#include "cellar_testing.h"
#include "kitdll.h"
#include "oa_heap_host.h"

namespace {

struct Kit {
  TestCellar heap;
  HMODULE oleaut = nullptr;
};

// The test heap is loaded first, so that OleAut32's import of cellar.dll binds to it.
const Kit& kit() {
  static Kit k = [] {
    Kit made;
    made.heap = load_test_cellar();
    if (made.heap.module) made.oleaut = load_kit_dll("kit_oleaut32.dll");
    if (!made.oleaut || !made.heap.allocations || GetModuleHandleA("cellar.dll") != made.heap.module) {
      fprintf(stderr, "kit_oleaut32.dll did not load over the test build of cellar.dll\n");
      abort();
    }
    return made;
  }();
  return k;
}

}  // namespace

void* oa_host_export(const char* name) {
  return reinterpret_cast<void*>(GetProcAddress(kit().oleaut, name));
}
unsigned oa_host_live_blocks() { return kit().heap.live_blocks(); }
unsigned oa_host_allocations() { return kit().heap.allocations(); }
void oa_host_fail_at(unsigned k) { kit().heap.fail_at(k); }
