// oatest.h -- OleAut32 tests: reach the kit's exports and watch the shared heap beside them.
//
// Under Wine the tests load the renamed copy kit_oleaut32.dll (a path load of OleAut32.dll would
// give Wine's own module) with cellar.dll beside it, and check that the module that answered is the
// kit's. Natively the same calls go straight to the portable logic, on a counting stand-in heap.
// This header does not include the system headers, so tests can use the library's own records.
#pragma once
#include "oleaut.h"

// Address of an export of the kit's OleAut32 by name or by ordinal (NULL when absent). Loads the
// module on first use and fails the test program if it is not the kit's.
void* oa_export(const char* name);
void* oa_export(unsigned ordinal);

template <class F>
F oa_fn(const char* name) {
  return reinterpret_cast<F>(oa_export(name));
}
// OA(SysAllocString) is the kit's SysAllocString, typed as declared in oleaut.h.
#define OA(name) (oa_fn<decltype(&::name)>(#name))

// The shared heap: blocks now live, and refusing the k-th allocation from now on (0: none).
int heap_live_blocks();
void heap_fail_at(int k);
