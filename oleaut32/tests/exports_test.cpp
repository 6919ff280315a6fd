// exports_test.cpp -- every export answers by name and by ordinal, and removes exactly its argument
// words from the stack (stdcall).
#include "oatest.h"
#include "stdcall.h"

namespace {

using Exports = OaTest;

// Storage for the pointer arguments. The loop builds a new one for each row, so a value left by
// one export can't affect the next.
struct Scratch {
  VARIANT a = {}, b = {};
  void* ptr = nullptr;
  int32_t index = 0, out = 0;
  BSTR str = nullptr;
  SAFEARRAYBOUND bound = {1, 0};
};

// `words` is both the number of stack words passed to the export and the number it has to remove
// itself.
struct Row {
  const char* name;
  unsigned ordinal;
  unsigned words;
  uint32_t result;  // EAX; ignored for functions without a result
  bool has_result;
};

// Unsigned, because they are compared with the raw EAX value.
constexpr uint32_t INVALIDARG = 0x80070057u, UNEXPECTED = 0x8000FFFFu;

// Arguments are chosen so that every call is harmless: a NULL descriptor, empty VARIANTs, NULL text
// and NULL outputs. (The operator entry points have their own table in text_test.cpp.)
const Row kRows[] = {
    {"SafeArrayGetElemSize", 1, 1, 0, true},        {"SafeArrayPtrOfIndex", 2, 3, INVALIDARG, true},
    {"SafeArrayPutElement", 3, 3, INVALIDARG, true}, {"SafeArrayGetElement", 4, 3, INVALIDARG, true},
    {"SafeArrayUnlock", 5, 1, INVALIDARG, true},     {"SafeArrayLock", 6, 1, INVALIDARG, true},
    {"SafeArrayUnaccessData", 7, 1, INVALIDARG, true}, {"SafeArrayAccessData", 8, 2, INVALIDARG, true},
    {"SafeArrayGetDim", 9, 1, 0, true},              {"SafeArrayGetUBound", 10, 3, INVALIDARG, true},
    {"SafeArrayGetLBound", 11, 3, INVALIDARG, true}, {"SafeArrayCopyData", 12, 2, INVALIDARG, true},
    {"SafeArrayCopy", 13, 2, INVALIDARG, true},      {"SafeArrayRedim", 14, 2, INVALIDARG, true},
    {"SafeArrayDestroyData", 15, 1, INVALIDARG, true}, {"SafeArrayDestroyDescriptor", 16, 1, INVALIDARG, true},
    {"SafeArrayDestroy", 17, 1, INVALIDARG, true},   {"SafeArrayAllocData", 18, 1, UNEXPECTED, true},
    {"SafeArrayAllocDescriptor", 19, 2, 0, true},    {"SafeArrayCreate", 20, 3, 0, true},
    {"VarBstrFromBool", 21, 4, INVALIDARG, true},    {"VarBstrFromDate", 22, 5, INVALIDARG, true},
    {"VarBstrFromCy", 23, 5, INVALIDARG, true},      {"VarBoolFromStr", 24, 4, INVALIDARG, true},
    {"VarCyFromStr", 25, 4, INVALIDARG, true},       {"VarDateFromStr", 26, 4, INVALIDARG, true},
    {"VarR8FromStr", 27, 4, INVALIDARG, true},       {"VarI4FromStr", 28, 4, INVALIDARG, true},
    {"VariantChangeTypeEx", 41, 5, 0, true},         {"VariantChangeType", 42, 4, 0, true},
    {"VariantCopyInd", 43, 2, 0, true},              {"VariantCopy", 44, 2, 0, true},
    {"VariantClear", 45, 1, 0, true},                {"VariantInit", 46, 1, 0, false},
    {"SysStringLen", 47, 1, 0, true},                {"SysFreeString", 48, 1, 0, false},
    {"SysReAllocStringLen", 49, 3, 0xFFFFFFFFu, true}, {"SysAllocStringLen", 50, 2, 0, true},
    {"SysAllocString", 51, 1, 0, true},
};

// Narrows an address to one stack word, which loses nothing only where pointers are 32 bits wide.
uint32_t word(const void* p) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p)); }

TEST_F(Exports, ByNameAndOrdinalWithStdcall) {
  for (const Row& r : kRows) {
    SCOPED_TRACE(r.name);
    const void* fn = oa_export(r.name);
    ASSERT_NE(fn, nullptr);
    EXPECT_EQ(fn, oa_export(r.ordinal));
    Scratch s;
    // Five is the largest `words` value in kRows, so a row with more would need a longer array.
    // Slots not set below stay 0 and pass as NULL, length 0 or VT_EMPTY.
    uint32_t args[5] = {0, 0, 0, 0, 0};
    const std::string name = r.name;
    // VariantInit and VariantClear take one word, so args[1] is set for them but not passed.
    if (name.rfind("Variant", 0) == 0) {
      args[0] = word(&s.a), args[1] = word(&s.b);
    } else if (name == "SafeArrayAllocDescriptor") {
      args[0] = 1, args[1] = word(&s.ptr);
    } else if (name == "SafeArrayRedim") {
      // args[0] stays 0: the bound is valid, and the NULL descriptor alone leads to INVALIDARG.
      args[1] = word(&s.bound);
    } else if (name == "SysReAllocStringLen") {
      args[0] = word(&s.str);
    } else if (r.words >= 2 && name.rfind("SafeArray", 0) == 0) {
      // NULL descriptor; any address an export writes to or reads from is a scratch word.
      args[1] = r.words == 3 ? word(&s.index) : word(&s.ptr);
      // SafeArrayCreate also comes through here. Its first word, the element type, stays 0
      // (VT_EMPTY), and the row expects NULL for it.
      if (r.words == 3) args[2] = word(&s.ptr);
    }
    // Starts at a value that fails the check below, so a count that was not stored can't pass for
    // 0.
    int32_t left = -1;
    const uint32_t eax = kit_call_stdcall(fn, args, r.words, &left);
    EXPECT_EQ(left, 0) << "argument words left on the stack";
    // VariantInit and SysFreeString return nothing, so EAX may hold anything after them.
    if (r.has_result) {
      EXPECT_EQ(eax, r.result);
    }
    // This call succeeds and hands over a descriptor, which must be freed or the fixture's check
    // for live blocks fails.
    if (name == "SafeArrayAllocDescriptor") OA(SafeArrayDestroyDescriptor)(static_cast<SAFEARRAY*>(s.ptr));
  }
}

}  // namespace
