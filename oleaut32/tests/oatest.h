// oatest.h -- OleAut32 tests: reach the kit's exports and watch the shared heap beside them.
//
// Under Wine the tests load the renamed copy kit_oleaut32.dll (a path load of OleAut32.dll would
// give Wine's own module) with cellar.dll beside it, and check that the module that answered is the
// kit's. Natively the same calls go straight to the portable logic, on a counting stand-in heap.
// This header does not include the system headers, so tests can use the library's own records.
#pragma once
#include "oleaut.h"

#include <gtest/gtest.h>

// Address of an export of the kit's OleAut32 by name or by ordinal (NULL when absent). Loads the
// module on first use and fails the test program if it is not the kit's.
void* oa_export(const char* name);
void* oa_export(unsigned ordinal);

// The same export of the system's own OLE Automation module (Wine's, under Wine), for answers
// compared side by side; NULL natively.
void* system_export(const char* name);

template <class F>
F oa_fn(const char* name) {
  return reinterpret_cast<F>(oa_export(name));
}
// OA(SysAllocString) is the kit's SysAllocString, typed as declared in oleaut.h.
#define OA(name) (oa_fn<decltype(&::name)>(#name))
#define SYSTEM_OA(name) (reinterpret_cast<decltype(&::name)>(system_export(#name)))

// The shared heap: blocks now live, and refusing the k-th allocation from now on (0: none).
int heap_live_blocks();
void heap_fail_at(int k);

#if OA_TARGET32
// The x87 control word just before and just after the kit's module was loaded.
void kit_load_fpu_words(uint16_t* before, uint16_t* after);
#endif

// Fixture for every OleAut32 test: the test must leave no block of the shared heap behind.
class OaTest : public ::testing::Test {
 protected:
  void TearDown() override {
    heap_fail_at(0);
    EXPECT_EQ(heap_live_blocks(), 0) << "blocks left in the shared heap";
  }
};

// A counting interface object: AddRef and Release (stdcall) count their calls; Release also records
// what the watched slot held at the time (so a test can see it was set to NULL first).
struct FakeUnknown {
  const IUnknownVtbl* vtbl;
  int add_refs = 0;
  int releases = 0;
  IUnknown* const* watched = nullptr;
  IUnknown* watched_at_release = nullptr;
  FakeUnknown();
  IUnknown* unk() { return reinterpret_cast<IUnknown*>(this); }
};
