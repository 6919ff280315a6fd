// safearray_test.cpp -- safe arrays: creation, bounds and indexing, locks, redim, copy, copy-data,
// and the four element kinds (with a counting interface object).
#include "oatest.h"

#include <string.h>

#include <string>
#include <vector>

namespace {

using SafeArray = OaTest;

// The rows for strings and interface pointers use it, so the table also holds where pointers take
// 8 bytes.
constexpr uint32_t P = sizeof(void*);  // 4 on the target

// The caller owns the result and has to destroy it, or the fixture reports the blocks left behind.
SAFEARRAY* create1(VARTYPE vt, uint32_t count, int32_t lbound = 0) {
  SAFEARRAYBOUND b = {count, lbound};
  return OA(SafeArrayCreate)(vt, 1, &b);
}

// Direct view of the data by position, not by index, with no lock or bounds check. With a lower
// bound of -2, position 0 is the element at index -2.
int32_t* i4_data(SAFEARRAY* psa) { return static_cast<int32_t*>(psa->pvData); }

// A failed ASSERT returns from this helper only; the calling test runs on.
void put_i4(SAFEARRAY* psa, int32_t index, int32_t value) {
  ASSERT_EQ(OA(SafeArrayPutElement)(psa, &index, &value), S_OK);
}

// The array keeps its own copy, so the temporary string is freed here once it has been stored.
void put_string(SAFEARRAY* psa, int32_t index, const OLECHAR* text) {
  BSTR s = OA(SysAllocString)(text);
  ASSERT_EQ(OA(SafeArrayPutElement)(psa, &index, s), S_OK);
  OA(SysFreeString)(s);
}

// Checks the length before the bytes, and answers false for a NULL string without measuring it.
// `expected` ends at its first zero unit, so strings with a zero inside need another comparison.
bool text_is(BSTR s, const char16_t* expected) {
  size_t n = 0;
  while (expected[n]) ++n;
  return s && OA(SysStringLen)(s) == n && memcmp(s, expected, 2 * n) == 0;
}

// `vt` is 32 bits wide so that the table can hold 0x10003, whose low 16 bits alone would read as
// VT_I4.
struct CreateRow {
  uint32_t vt;
  uint32_t size;  // 0: not creatable
  uint16_t features;
};

// Types 0 to 22 appear without a gap, followed by values outside that range. The kinds that own
// something (strings, interfaces, variants) are the ones with a feature flag.
const CreateRow kCreateRows[] = {
    {VT_EMPTY, 0, 0},        {VT_NULL, 0, 0},       {VT_I2, 2, 0},          {VT_I4, 4, 0},
    {VT_R4, 4, 0},           {VT_R8, 8, 0},         {VT_CY, 8, 0},          {VT_DATE, 8, 0},
    {VT_BSTR, P, FADF_BSTR}, {VT_DISPATCH, P, FADF_DISPATCH},               {VT_ERROR, 4, 0},
    {VT_BOOL, 2, 0},         {VT_VARIANT, 16, FADF_VARIANT},               {VT_UNKNOWN, P, FADF_UNKNOWN},
    {VT_DECIMAL, 0, 0},      {15, 0, 0},            {VT_I1, 1, 0},          {VT_UI1, 1, 0},
    {VT_UI2, 2, 0},          {VT_UI4, 4, 0},        {20, 0, 0},             {21, 0, 0},
    {22, 0, 0},              {0xFFF, 0, 0},         {VT_ARRAY | VT_I4, 0, 0}, {0x10003, 0, 0},
};

TEST_F(SafeArray, CreateOverTheElementTypes) {
  for (const CreateRow& r : kCreateRows) {
    SCOPED_TRACE(testing::Message() << "vt " << r.vt);
    SAFEARRAYBOUND b = {3, -1};
    SAFEARRAY* psa = OA(SafeArrayCreate)(r.vt, 1, &b);
    // A refused type must also leave no descriptor behind, which the fixture's block count checks
    // after the loop.
    if (r.size == 0) {
      EXPECT_EQ(psa, nullptr);
      continue;
    }
    ASSERT_NE(psa, nullptr);
    EXPECT_EQ(psa->cDims, 1);
    EXPECT_EQ(psa->fFeatures, r.features);
    EXPECT_EQ(psa->cbElements, r.size);
    EXPECT_EQ(OA(SafeArrayGetElemSize)(psa), r.size);
    EXPECT_EQ(psa->cLocks, 0);
    ASSERT_NE(psa->pvData, nullptr);
    // Zeroed slots matter for the owning kinds: they read as NULL strings, NULL interfaces or
    // VT_EMPTY, so an array can be destroyed before anything is stored in it.
    std::vector<uint8_t> zero(3 * r.size, 0);
    EXPECT_EQ(memcmp(psa->pvData, zero.data(), zero.size()), 0) << "zero-filled data";
    EXPECT_EQ(OA(SafeArrayDestroy)(psa), S_OK);
  }
}

// Bounds are stored in reverse order; dimension numbers and index arrays count in creation order,
// and the first index varies fastest.
TEST_F(SafeArray, BoundsAndIndexing) {
  // The first dimension runs from 0 to 2 and the second from 1 to 4, 12 elements in all.
  const SAFEARRAYBOUND b[2] = {{3, 0}, {4, 1}};
  SAFEARRAY* psa = OA(SafeArrayCreate)(VT_I4, 2, b);
  ASSERT_NE(psa, nullptr);
  EXPECT_EQ(OA(SafeArrayGetDim)(psa), 2u);
  EXPECT_EQ(psa->rgsabound[0].cElements, 4u);
  EXPECT_EQ(psa->rgsabound[0].lLbound, 1);
  EXPECT_EQ(psa->rgsabound[1].cElements, 3u);
  EXPECT_EQ(psa->rgsabound[1].lLbound, 0);

  // Dimension numbers start at 1, so for two dimensions both 0 and 3 are out of range.
  struct BoundRow {
    uint32_t dim;
    HRESULT hr;
    int32_t lower, upper;
  } rows[] = {{1, S_OK, 0, 2}, {2, S_OK, 1, 4}, {0, DISP_E_BADINDEX, 0, 0}, {3, DISP_E_BADINDEX, 0, 0}};
  for (const BoundRow& r : rows) {
    // -99 is none of the expected bounds, so a call that reports success without writing its
    // output is noticed.
    int32_t lo = -99, hi = -99;
    EXPECT_EQ(OA(SafeArrayGetLBound)(psa, r.dim, &lo), r.hr);
    EXPECT_EQ(OA(SafeArrayGetUBound)(psa, r.dim, &hi), r.hr);
    if (r.hr == S_OK) {
      EXPECT_EQ(lo, r.lower);
      EXPECT_EQ(hi, r.upper);
    }
  }

  // The position is idx[0] + 3 * (idx[1] - 1): {2, 3} gives 2 + 3 * 2 = 8, and {2, 4} gives 11,
  // the last element. The failing rows step just past one end of one dimension.
  struct IndexRow {
    int32_t idx[2];
    int position;  // -1: DISP_E_BADINDEX
  } index_rows[] = {{{0, 1}, 0}, {{2, 1}, 2}, {{1, 2}, 4}, {{2, 3}, 8}, {{2, 4}, 11},
                    {{3, 1}, -1}, {{0, 5}, -1}, {{0, 0}, -1}, {{-1, 1}, -1}};
  for (const IndexRow& r : index_rows) {
    SCOPED_TRACE(testing::Message() << r.idx[0] << "," << r.idx[1]);
    // Starts as a non-NULL address, so the NULL check below proves that a refused index clears the
    // output.
    void* p = &psa;
    if (r.position < 0) {
      EXPECT_EQ(OA(SafeArrayPtrOfIndex)(psa, r.idx, &p), DISP_E_BADINDEX);
      EXPECT_EQ(p, nullptr);
      int32_t v = 0;
      EXPECT_EQ(OA(SafeArrayPutElement)(psa, r.idx, &v), DISP_E_BADINDEX);
      EXPECT_EQ(OA(SafeArrayGetElement)(psa, r.idx, &v), DISP_E_BADINDEX);
      continue;
    }
    ASSERT_EQ(OA(SafeArrayPtrOfIndex)(psa, r.idx, &p), S_OK);
    EXPECT_EQ(p, i4_data(psa) + r.position);
    // Each position gets its own value, 1008 for position 8, so a write to the wrong slot shows up
    // in the direct read that follows.
    int32_t v = 1000 + r.position, back = 0;
    ASSERT_EQ(OA(SafeArrayPutElement)(psa, r.idx, &v), S_OK);
    EXPECT_EQ(i4_data(psa)[r.position], v);
    ASSERT_EQ(OA(SafeArrayGetElement)(psa, r.idx, &back), S_OK);
    EXPECT_EQ(back, v);
  }
  EXPECT_EQ(psa->cLocks, 0) << "element access gives its lock back";
  EXPECT_EQ(OA(SafeArrayDestroy)(psa), S_OK);
}

// Three dimensions: dimension numbers and indices in creation order, the first index fastest;
// resizing the last dimension and copying keep every element at its indices.
TEST_F(SafeArray, ThreeDimensionsInCreationOrder) {
  // 2 * 3 * 4 = 24 elements, with a different lower bound in each dimension so that mixed-up
  // bounds give wrong positions.
  const SAFEARRAYBOUND b[3] = {{2, 0}, {3, 10}, {4, -1}};
  SAFEARRAY* psa = OA(SafeArrayCreate)(VT_I4, 3, b);
  ASSERT_NE(psa, nullptr);
  // Every element holds its own position, so a value read through indices tells which slot they
  // led to.
  for (int i = 0; i < 24; ++i) i4_data(psa)[i] = i;
  struct Position {
    int32_t idx[3];
    int position;  // -1: DISP_E_BADINDEX
  };
  // The position is idx[0] + 2 * (idx[1] - 10) + 6 * (idx[2] + 1). For {1, 11, 2} that is 1 + 2 +
  // 18 = 21. The last three rows each exceed the upper bound of a different dimension.
  const Position kPositions[] = {{{0, 10, -1}, 0}, {{1, 10, 0}, 7},    {{1, 11, 2}, 21},
                                 {{1, 12, 2}, 23}, {{2, 10, -1}, -1}, {{0, 13, 0}, -1},
                                 {{0, 10, 3}, -1}};
  // Reads one element and compares it with its position. `shift` moves the third index only,
  // because a redim can change no other dimension.
  auto check = [&](SAFEARRAY* a, const Position& p, int32_t shift) {
    SCOPED_TRACE(testing::Message() << p.idx[0] << "," << p.idx[1] << "," << p.idx[2] + shift);
    const int32_t idx[3] = {p.idx[0], p.idx[1], p.idx[2] + shift};
    int32_t v = -7;
    EXPECT_EQ(OA(SafeArrayGetElement)(a, idx, &v), p.position < 0 ? DISP_E_BADINDEX : S_OK);
    if (p.position >= 0) {
      EXPECT_EQ(v, p.position);
    }
  };
  for (const Position& p : kPositions) check(psa, p, 0);
  const int32_t kLower[] = {0, 10, -1}, kUpper[] = {1, 12, 2};
  for (uint32_t d = 1; d <= 3; ++d) {
    int32_t lo = 0, hi = 0;
    EXPECT_EQ(OA(SafeArrayGetLBound)(psa, d, &lo), S_OK);
    EXPECT_EQ(OA(SafeArrayGetUBound)(psa, d, &hi), S_OK);
    EXPECT_EQ(lo, kLower[d - 1]) << d;
    EXPECT_EQ(hi, kUpper[d - 1]) << d;
  }
  // The count stays 4, so no element moves, but the last index of each row grows by 3 - (-1) = 4,
  // the shift used below. {1, 11, 2} becomes {1, 11, 6}, still at position 21, and the bad index 3
  // becomes 7, still one past the end.
  SAFEARRAYBOUND nb = {4, 3};  // the last dimension now runs from 3
  ASSERT_EQ(OA(SafeArrayRedim)(psa, &nb), S_OK);
  SAFEARRAY* copy = nullptr;
  // Copied after the resize, so the copy has to carry the new lower bound too.
  ASSERT_EQ(OA(SafeArrayCopy)(psa, &copy), S_OK);
  for (SAFEARRAY* a : {psa, copy})
    for (const Position& p : kPositions) check(a, p, 4);
  EXPECT_EQ(OA(SafeArrayDestroy)(copy), S_OK);
  EXPECT_EQ(OA(SafeArrayDestroy)(psa), S_OK);
}

// Copies of string elements keep the whole string, zero units included.
TEST_F(SafeArray, StringElementsKeepTheirLength) {
  // The explicit length is needed: without it the string would end at the zero unit, after "ab".
  const std::u16string text(u"ab\0cd", 5);
  SAFEARRAY* psa = create1(VT_BSTR, 2);
  BSTR s = OA(SysAllocStringLen)(text.data(), 5);
  int32_t i = 1;
  ASSERT_EQ(OA(SafeArrayPutElement)(psa, &i, s), S_OK);
  BSTR got = nullptr;
  ASSERT_EQ(OA(SafeArrayGetElement)(psa, &i, &got), S_OK);
  SAFEARRAY* copy = nullptr;
  ASSERT_EQ(OA(SafeArrayCopy)(psa, &copy), S_OK);
  // CopyData writes into an existing array of the same shape, so the target is made with the same
  // type and count.
  SAFEARRAY* target = create1(VT_BSTR, 2);
  ASSERT_EQ(OA(SafeArrayCopyData)(psa, target), S_OK);
  // One string reached by four routes: stored by put, handed out by get, and copied by each of the
  // two array copies.
  for (BSTR b : {static_cast<BSTR*>(psa->pvData)[1], got, static_cast<BSTR*>(copy->pvData)[1],
                 static_cast<BSTR*>(target->pvData)[1]}) {
    ASSERT_EQ(OA(SysStringLen)(b), 5u);
    EXPECT_EQ(std::u16string(b, 5), text);
  }
  // Both strings belong to the test: put stored a copy of `s`, and get made `got` for the caller.
  OA(SysFreeString)(s);
  OA(SysFreeString)(got);
  EXPECT_EQ(OA(SafeArrayDestroy)(target), S_OK);
  EXPECT_EQ(OA(SafeArrayDestroy)(copy), S_OK);
  EXPECT_EQ(OA(SafeArrayDestroy)(psa), S_OK);
}

// One-dimensional plain arrays: indices at and beyond both ends, a bound whose range runs up to the
// largest index (an index far below it must not wrap into range), and every element size.
TEST_F(SafeArray, VectorElementsAtTheirBounds) {
  // The position is index - lower. With lower bound 0x7FFFFFFE and 4 elements, the index INT32_MIN
  // lies far below the range, yet the difference in 32 bits wraps to 2, which is less than 4. A
  // check of that difference alone would accept it. INT32_MIN + 1 wraps to 3 in the same way.
  struct Row {
    VARTYPE vt;
    int32_t lower;
    uint32_t count;
    int32_t index;
    int position;  // -1: DISP_E_BADINDEX
  } rows[] = {{VT_I4, -2, 5, -3, -1},          {VT_I4, -2, 5, -2, 0},
              {VT_I4, -2, 5, 2, 4},            {VT_I4, -2, 5, 3, -1},
              {VT_I4, 0x7FFFFFFE, 4, 0x7FFFFFFF, 1}, {VT_I4, 0x7FFFFFFE, 4, INT32_MIN, -1},
              {VT_I4, 0x7FFFFFFE, 4, INT32_MIN + 1, -1}, {VT_UI1, 1, 3, 3, 2},
              {VT_I2, 0, 3, 1, 1},             {VT_R8, 10, 2, 11, 1},
              {VT_UI1, 0, 0, 0, -1}};
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << "vt " << r.vt << ", index " << r.index);
    // Even the last row, with no elements, gives a descriptor; only access to its elements is
    // refused.
    SAFEARRAY* psa = create1(r.vt, r.count, r.lower);
    ASSERT_NE(psa, nullptr);
    // Eight different bytes cover the largest element here, VT_R8, and reveal a copy that is too
    // short or shifted.
    const uint8_t value[8] = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88};
    uint8_t back[8] = {};
    int32_t i = r.index;
    const HRESULT expect = r.position < 0 ? DISP_E_BADINDEX : S_OK;
    EXPECT_EQ(OA(SafeArrayPutElement)(psa, &i, const_cast<uint8_t*>(value)), expect);
    EXPECT_EQ(OA(SafeArrayGetElement)(psa, &i, back), expect);
    if (r.position >= 0) {
      const uint32_t size = psa->cbElements;
      EXPECT_EQ(memcmp(static_cast<uint8_t*>(psa->pvData) + r.position * size, value, size), 0);
      EXPECT_EQ(memcmp(back, value, size), 0);
      // For a 2-byte element, back[2] must still hold its initial 0. An 8-byte element fills the
      // buffer and has no byte after it, so its last byte is checked instead.
      EXPECT_EQ(back[size < 8 ? size : 7], size < 8 ? 0 : 0x88) << "no byte past the element";
    }
    EXPECT_EQ(OA(SafeArrayDestroy)(psa), S_OK);
  }
}

// No dimensions and a dimension with no elements are different cases: the first holds one element
// and has a data block, the second holds none and has no block.
TEST_F(SafeArray, NoDimensionsAndEmptyDimensions) {
  SAFEARRAY* scalar = OA(SafeArrayCreate)(VT_I4, 0, nullptr);  // one element, no bounds
  ASSERT_NE(scalar, nullptr);
  EXPECT_EQ(OA(SafeArrayGetDim)(scalar), 0u);
  void* p = nullptr;
  // With no dimensions there are no indices to read, so a NULL index array is accepted.
  EXPECT_EQ(OA(SafeArrayPtrOfIndex)(scalar, nullptr, &p), S_OK);
  EXPECT_EQ(p, scalar->pvData);
  EXPECT_NE(p, nullptr);
  EXPECT_EQ(OA(SafeArrayDestroy)(scalar), S_OK);

  SAFEARRAY* none = create1(VT_I4, 0);
  ASSERT_NE(none, nullptr);
  EXPECT_EQ(none->pvData, nullptr);
  int32_t i = 0;
  EXPECT_EQ(OA(SafeArrayPtrOfIndex)(none, &i, &p), DISP_E_BADINDEX);
  EXPECT_EQ(OA(SafeArrayDestroy)(none), S_OK);
}

TEST_F(SafeArray, NullDescriptor) {
  // Points at itself only to be non-NULL, so that the later checks can tell whether a failing call
  // cleared it.
  void* p = &p;
  int32_t i = 0;
  SAFEARRAYBOUND b = {1, 0};
  SAFEARRAY* out = nullptr;
  // These two return a plain number, not an HRESULT, so 0 is their answer for a NULL descriptor.
  EXPECT_EQ(OA(SafeArrayGetDim)(nullptr), 0u);
  EXPECT_EQ(OA(SafeArrayGetElemSize)(nullptr), 0u);
  EXPECT_EQ(OA(SafeArrayLock)(nullptr), E_INVALIDARG);
  EXPECT_EQ(OA(SafeArrayUnlock)(nullptr), E_INVALIDARG);
  EXPECT_EQ(OA(SafeArrayAccessData)(nullptr, &p), E_INVALIDARG);
  EXPECT_EQ(p, nullptr);
  EXPECT_EQ(OA(SafeArrayUnaccessData)(nullptr), E_INVALIDARG);
  EXPECT_EQ(OA(SafeArrayGetLBound)(nullptr, 1, &i), E_INVALIDARG);
  EXPECT_EQ(OA(SafeArrayGetUBound)(nullptr, 1, &i), E_INVALIDARG);
  p = &p;
  EXPECT_EQ(OA(SafeArrayPtrOfIndex)(nullptr, &i, &p), E_INVALIDARG);
  EXPECT_EQ(p, nullptr);
  EXPECT_EQ(OA(SafeArrayGetElement)(nullptr, &i, &i), E_INVALIDARG);
  EXPECT_EQ(OA(SafeArrayPutElement)(nullptr, &i, &i), E_INVALIDARG);
  EXPECT_EQ(OA(SafeArrayDestroy)(nullptr), E_INVALIDARG);
  EXPECT_EQ(OA(SafeArrayDestroyData)(nullptr), E_INVALIDARG);
  EXPECT_EQ(OA(SafeArrayDestroyDescriptor)(nullptr), E_INVALIDARG);
  // Allocating data is the exception: NULL gives E_UNEXPECTED here, where the other HRESULT calls
  // in this test give E_INVALIDARG.
  EXPECT_EQ(OA(SafeArrayAllocData)(nullptr), E_UNEXPECTED);
  EXPECT_EQ(OA(SafeArrayRedim)(nullptr, &b), E_INVALIDARG);
  EXPECT_EQ(OA(SafeArrayCopy)(nullptr, &out), E_INVALIDARG);
  EXPECT_EQ(OA(SafeArrayCopyData)(nullptr, nullptr), E_INVALIDARG);
  // A real array is paired with NULL on either side, to check that a refused copy leaves no lock
  // on the valid one.
  SAFEARRAY* psa = create1(VT_I4, 1);
  EXPECT_EQ(OA(SafeArrayCopyData)(psa, nullptr), E_INVALIDARG);
  EXPECT_EQ(OA(SafeArrayCopyData)(nullptr, psa), E_INVALIDARG);
  EXPECT_EQ(psa->cLocks, 0);
  OA(SafeArrayDestroy)(psa);
}

TEST_F(SafeArray, LocksGuardDestruction) {
  SAFEARRAY* psa = create1(VT_I4, 2);
  EXPECT_EQ(OA(SafeArrayUnlock)(psa), S_OK);  // unlocked stays at 0
  EXPECT_EQ(psa->cLocks, 0);
  void* data = nullptr;
  // AccessData takes a lock as well as returning the block, so the Lock call below raises the
  // count to 2.
  EXPECT_EQ(OA(SafeArrayAccessData)(psa, &data), S_OK);
  EXPECT_EQ(data, psa->pvData);
  EXPECT_EQ(OA(SafeArrayLock)(psa), S_OK);
  EXPECT_EQ(psa->cLocks, 2);
  EXPECT_EQ(OA(SafeArrayDestroy)(psa), DISP_E_ARRAYISLOCKED);
  EXPECT_EQ(OA(SafeArrayDestroyData)(psa), DISP_E_ARRAYISLOCKED);
  EXPECT_EQ(OA(SafeArrayDestroyDescriptor)(psa), DISP_E_ARRAYISLOCKED);
  // Gives back one lock of the two. The array stays locked until the count reaches 0, so the next
  // Destroy is refused as well.
  EXPECT_EQ(OA(SafeArrayUnaccessData)(psa), S_OK);
  EXPECT_EQ(OA(SafeArrayDestroy)(psa), DISP_E_ARRAYISLOCKED);
  EXPECT_EQ(OA(SafeArrayUnlock)(psa), S_OK);
  EXPECT_EQ(OA(SafeArrayDestroy)(psa), S_OK);
}

// A descriptor made by hand: only cDims set, so the data block of 0 x 0 elements is NULL until
// the caller fills the bounds and element size in.
TEST_F(SafeArray, DescriptorFilledByTheCaller) {
  SAFEARRAY* psa = nullptr;
  ASSERT_EQ(OA(SafeArrayAllocDescriptor)(2, &psa), S_OK);
  ASSERT_NE(psa, nullptr);
  EXPECT_EQ(psa->cDims, 2);
  EXPECT_EQ(OA(SafeArrayGetDim)(psa), 2u);
  EXPECT_EQ(psa->cbElements, 0u);
  EXPECT_EQ(psa->rgsabound[1].cElements, 0u);
  // With an element size of 0 the block would have 0 bytes, which counts as success without an
  // allocation.
  EXPECT_EQ(OA(SafeArrayAllocData)(psa), S_OK);
  EXPECT_EQ(psa->pvData, nullptr);
  psa->cDims = 2;
  psa->cbElements = 2;
  // The caller writes the entries in stored order: entry 0 is the last dimension (0 to 1) and
  // entry 1 the first (5 to 7), so six elements of 2 bytes.
  psa->rgsabound[0] = {2, 0};
  psa->rgsabound[1] = {3, 5};
  SAFEARRAY* copy = nullptr;  // a descriptor without data copies as one with zeroed data
  ASSERT_EQ(OA(SafeArrayCopy)(psa, &copy), S_OK);
  ASSERT_NE(copy->pvData, nullptr);
  // Slot 5 is the last of the 2 * 3 elements, so reading 0 there shows that the zero fill reaches
  // the end of the block.
  EXPECT_EQ(static_cast<uint16_t*>(copy->pvData)[5], 0);
  EXPECT_EQ(OA(SafeArrayDestroy)(copy), S_OK);
  psa->cbElements = 2;
  psa->rgsabound[0] = {2, 0};
  psa->rgsabound[1] = {3, 5};
  ASSERT_EQ(OA(SafeArrayAllocData)(psa), S_OK);
  ASSERT_NE(psa->pvData, nullptr);
  const int32_t idx[2] = {7, 1};  // the first index belongs to the last entry
  void* p = nullptr;
  EXPECT_EQ(OA(SafeArrayPtrOfIndex)(psa, idx, &p), S_OK);
  // (7 - 5) + 3 * (1 - 0) = 5 elements of 2 bytes, so the address is 10 bytes into the block.
  EXPECT_EQ(p, static_cast<uint8_t*>(psa->pvData) + 2 * 5);
  // Data goes before the descriptor, which holds the pointer needed to free the block.
  EXPECT_EQ(OA(SafeArrayDestroyData)(psa), S_OK);
  EXPECT_EQ(psa->pvData, nullptr);
  EXPECT_EQ(OA(SafeArrayDestroyDescriptor)(psa), S_OK);
}

// The caller sets the element size and the bounds; the block then holds every element.
TEST_F(SafeArray, DataForADescriptorFilledByTheCaller) {
  // 0xFFFF is the largest count that fits the 16-bit cDims. 0x10000 would be cut to 0 there, so it
  // has to be refused and not stored.
  struct Row {
    uint32_t dims;
    HRESULT hr;
  } rows[] = {{1, S_OK}, {3, S_OK}, {0xFFFF, S_OK}, {0x10000, E_INVALIDARG}, {0xFFFFFFFFu, E_INVALIDARG}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.dims);
    // Holds its own address as a marker, so the failing rows can show that the output was not
    // written, not even with NULL.
    SAFEARRAY* psa = reinterpret_cast<SAFEARRAY*>(&psa);
    ASSERT_EQ(OA(SafeArrayAllocDescriptor)(r.dims, &psa), r.hr);
    if (r.hr != S_OK) {
      EXPECT_EQ(psa, reinterpret_cast<SAFEARRAY*>(&psa));  // untouched
      continue;
    }
    EXPECT_EQ(OA(SafeArrayGetDim)(psa), r.dims);
    psa->cbElements = 4;
    // Every dimension gets one element before entry 0 is raised to 3, so the block stays at 3 * 4
    // = 12 bytes even with 65535 dimensions.
    for (uint32_t d = 0; d < r.dims; ++d) psa->rgsabound[d] = {1, 0};
    psa->rgsabound[0] = {3, 0};
    ASSERT_EQ(OA(SafeArrayAllocData)(psa), S_OK);
    std::vector<int32_t> idx(r.dims, 0);
    // The other indices are 0 in dimensions of one element, so the position is simply 2, as the
    // direct read below confirms.
    idx[r.dims - 1] = 2;  // the last index pairs with entry 0
    int32_t v = 77, back = 0;
    EXPECT_EQ(OA(SafeArrayPutElement)(psa, idx.data(), &v), S_OK);
    EXPECT_EQ(OA(SafeArrayGetElement)(psa, idx.data(), &back), S_OK);
    EXPECT_EQ(back, 77);
    EXPECT_EQ(i4_data(psa)[2], 77);
    EXPECT_EQ(OA(SafeArrayDestroy)(psa), S_OK);
  }
}

// An element kind whose records do not fit cbElements is handled as bytes: nothing reaches past
// the slots of the data block.
TEST_F(SafeArray, KindThatDoesNotFitItsSlotsIsBytes) {
  SAFEARRAY* psa = nullptr;
  ASSERT_EQ(OA(SafeArrayAllocDescriptor)(1, &psa), S_OK);
  psa->cDims = 1;
  // The flag promises 16-byte VARIANTs, but two slots of 4 bytes make a block of 8, smaller than a
  // single VARIANT.
  psa->fFeatures = FADF_VARIANT;
  psa->cbElements = 4;
  psa->rgsabound[0] = {2, 0};
  ASSERT_EQ(OA(SafeArrayAllocData)(psa), S_OK);
  // Read as a VARIANT, this pattern would give the type 0x7777. Both get and destroy succeed below
  // because the slots are treated as plain bytes.
  memset(psa->pvData, 0x77, 8);
  int32_t i = 1, v = 0;
  EXPECT_EQ(OA(SafeArrayGetElement)(psa, &i, &v), S_OK);
  EXPECT_EQ(v, 0x77777777);
  EXPECT_EQ(OA(SafeArrayDestroy)(psa), S_OK);
}

TEST_F(SafeArray, FixedSizeDataIsNotTheArrays) {
  // The data block is this local array. The strings in it come from the heap, but the block does
  // not and must never be passed to the heap's free.
  BSTR strings[2] = {OA(SysAllocString)(u"a"), OA(SysAllocString)(u"b")};
  SAFEARRAY* psa = nullptr;
  ASSERT_EQ(OA(SafeArrayAllocDescriptor)(1, &psa), S_OK);
  psa->cDims = 1;
  // FADF_FIXEDSIZE tells the library that it may release the elements but may not resize or free
  // the block.
  psa->fFeatures = FADF_BSTR | FADF_FIXEDSIZE;
  psa->cbElements = sizeof(BSTR);
  psa->rgsabound[0] = {2, 0};
  psa->pvData = strings;
  SAFEARRAY* copy = nullptr;  // the copy owns its block: resizable, and freed when destroyed
  ASSERT_EQ(OA(SafeArrayCopy)(psa, &copy), S_OK);
  // The copy's block comes from the heap, so FADF_FIXEDSIZE must not be carried over; otherwise
  // the redim below would fail and destroying the copy would leave its block behind.
  EXPECT_EQ(copy->fFeatures, FADF_BSTR);
  EXPECT_TRUE(text_is(static_cast<BSTR*>(copy->pvData)[1], u"b"));
  SAFEARRAYBOUND nb = {3, 0};
  EXPECT_EQ(OA(SafeArrayRedim)(copy, &nb), S_OK);
  EXPECT_EQ(OA(SafeArrayDestroy)(copy), S_OK);
  nb = {1, 0};
  EXPECT_EQ(OA(SafeArrayRedim)(psa, &nb), E_INVALIDARG);
  // Frees both strings and sets their slots to NULL, which is why the test does not free them
  // itself.
  EXPECT_EQ(OA(SafeArrayDestroyData)(psa), S_OK);  // elements released, block kept
  EXPECT_EQ(psa->pvData, strings);
  EXPECT_EQ(strings[0], nullptr);
  EXPECT_EQ(strings[1], nullptr);
  EXPECT_EQ(OA(SafeArrayDestroyDescriptor)(psa), S_OK);
}

TEST_F(SafeArray, RedimOneDimension) {
  SAFEARRAY* psa = create1(VT_I4, 5);
  for (int i = 0; i < 5; ++i) put_i4(psa, i, 10 + i);
  SAFEARRAYBOUND nb = {3, 0};
  ASSERT_EQ(OA(SafeArrayRedim)(psa, &nb), S_OK);
  EXPECT_EQ(psa->rgsabound[0].cElements, 3u);
  EXPECT_EQ(i4_data(psa)[0], 10);
  EXPECT_EQ(i4_data(psa)[2], 12);
  // Growing back to 5 must not bring back the old 13 and 14: elements 3 and 4 read as 0.
  nb = {5, 0};
  ASSERT_EQ(OA(SafeArrayRedim)(psa, &nb), S_OK);
  EXPECT_EQ(i4_data(psa)[2], 12);
  EXPECT_EQ(i4_data(psa)[3], 0);
  EXPECT_EQ(i4_data(psa)[4], 0);
  // Remembered to show that changing the lower bound with the same count keeps the block where it
  // is.
  void* data = psa->pvData;
  nb = {5, -2};  // the bound alone changes
  ASSERT_EQ(OA(SafeArrayRedim)(psa, &nb), S_OK);
  EXPECT_EQ(psa->pvData, data);
  EXPECT_EQ(psa->rgsabound[0].lLbound, -2);
  EXPECT_EQ(psa->cLocks, 0);
  // Shrinking to no elements frees the block, but the descriptor stays valid and can grow again.
  nb = {0, 0};
  ASSERT_EQ(OA(SafeArrayRedim)(psa, &nb), S_OK);
  EXPECT_EQ(psa->pvData, nullptr);
  nb = {2, 0};
  ASSERT_EQ(OA(SafeArrayRedim)(psa, &nb), S_OK);  // a NULL block simply gets the new one
  EXPECT_EQ(i4_data(psa)[1], 0);
  EXPECT_EQ(OA(SafeArrayDestroy)(psa), S_OK);
}

// Entry 0, the caller's last dimension, is the slowest: resizing it keeps every existing element
// at its indices.
TEST_F(SafeArray, RedimKeepsIndicesOfTheOtherDimensions) {
  const SAFEARRAYBOUND b[2] = {{3, 0}, {2, 0}};  // entry 0 = (2, 0), entry 1 = (3, 0)
  SAFEARRAY* psa = OA(SafeArrayCreate)(VT_I4, 2, b);
  for (int32_t i = 0; i < 2; ++i)
    for (int32_t j = 0; j < 3; ++j) {
      const int32_t idx[2] = {j, i};
      // The value encodes both indices: {2, 1} holds 12. An element that moved to other indices
      // would read back wrong.
      int32_t v = 10 * i + j;
      OA(SafeArrayPutElement)(psa, idx, &v);
    }
  // Applies to the caller's second dimension, which grows from 2 to 3, so its upper bound becomes
  // 2. The first dimension keeps its three elements.
  SAFEARRAYBOUND nb = {3, 0};
  ASSERT_EQ(OA(SafeArrayRedim)(psa, &nb), S_OK);
  int32_t upper = 0;
  EXPECT_EQ(OA(SafeArrayGetUBound)(psa, 2, &upper), S_OK);
  EXPECT_EQ(upper, 2);
  for (int32_t i = 0; i < 3; ++i)
    for (int32_t j = 0; j < 3; ++j) {
      const int32_t idx[2] = {j, i};
      int32_t v = -1;
      ASSERT_EQ(OA(SafeArrayGetElement)(psa, idx, &v), S_OK);
      // i = 2 exists only since the resize, so its three elements must read as 0.
      EXPECT_EQ(v, i < 2 ? 10 * i + j : 0);
    }
  EXPECT_EQ(OA(SafeArrayDestroy)(psa), S_OK);
}

// A locked array keeps its block and bounds: its holder may be using the data.
TEST_F(SafeArray, RedimOfALockedArrayChangesNothing) {
  // One row for each kind of change: grow, shrink, move the lower bound, and drop all elements.
  struct Row {
    SAFEARRAYBOUND bound;
  } rows[] = {{{8, 0}}, {{2, 0}}, {{4, -1}}, {{0, 0}}};
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.bound.cElements << "," << r.bound.lLbound);
    // Each row needs a new array, because the last step of the loop really resizes it.
    SAFEARRAY* psa = create1(VT_BSTR, 4);
    put_string(psa, 3, u"kept");
    void* data = nullptr;
    ASSERT_EQ(OA(SafeArrayAccessData)(psa, &data), S_OK);
    // Counted with the lock held: descriptor, data and one string. The same number afterwards
    // shows that the refused call neither allocated nor freed.
    const int live = heap_live_blocks();
    SAFEARRAYBOUND nb = r.bound;
    EXPECT_EQ(OA(SafeArrayRedim)(psa, &nb), DISP_E_ARRAYISLOCKED);
    EXPECT_EQ(psa->pvData, data);
    EXPECT_EQ(psa->rgsabound[0].cElements, 4u);
    EXPECT_EQ(psa->rgsabound[0].lLbound, 0);
    EXPECT_EQ(psa->cLocks, 1);
    EXPECT_EQ(heap_live_blocks(), live);
    EXPECT_TRUE(text_is(static_cast<BSTR*>(data)[3], u"kept"));
    EXPECT_EQ(OA(SafeArrayUnaccessData)(psa), S_OK);
    // The same request now succeeds, which shows that the lock was the reason for the refusal.
    EXPECT_EQ(OA(SafeArrayRedim)(psa, &nb), S_OK);  // unlocked, it resizes
    EXPECT_EQ(psa->rgsabound[0].cElements, r.bound.cElements);
    EXPECT_EQ(OA(SafeArrayDestroy)(psa), S_OK);
  }
}

TEST_F(SafeArray, RedimReleasesRemovedElements) {
  SAFEARRAY* psa = create1(VT_BSTR, 4);
  for (int i = 0; i < 4; ++i) put_string(psa, i, u"s");
  // The descriptor and the data block, plus one block for each of the four strings.
  EXPECT_EQ(heap_live_blocks(), 2 + 4);
  SAFEARRAYBOUND nb = {1, 0};
  ASSERT_EQ(OA(SafeArrayRedim)(psa, &nb), S_OK);
  EXPECT_EQ(heap_live_blocks(), 2 + 1);
  EXPECT_EQ(OA(SafeArrayDestroy)(psa), S_OK);

  // A variant element that cannot be cleared stops the shrink: neither block nor bound changes.
  psa = create1(VT_VARIANT, 3);
  VARIANT* v = static_cast<VARIANT*>(psa->pvData);
  // Index 1 lies in the part to be cut off, indices 1 and 2, so the shrink has to clear it and
  // fails.
  v[1].vt = VT_DECIMAL;
  void* data = psa->pvData;
  nb = {1, 0};
  EXPECT_EQ(OA(SafeArrayRedim)(psa, &nb), DISP_E_BADVARTYPE);
  EXPECT_EQ(psa->pvData, data);
  EXPECT_EQ(psa->rgsabound[0].cElements, 3u);
  EXPECT_EQ(psa->cLocks, 0);
  // Made clearable again, since destroying the array has to clear this element too.
  v[1].vt = VT_EMPTY;
  EXPECT_EQ(OA(SafeArrayDestroy)(psa), S_OK);
}

// Growing without memory changes nothing; shrinking needs no memory.
TEST_F(SafeArray, RedimWithoutMemory) {
  SAFEARRAY* psa = create1(VT_BSTR, 2);
  put_string(psa, 0, u"x");
  put_string(psa, 1, u"y");
  SAFEARRAYBOUND nb = {3, 0};
  // Refuses the very next allocation, the larger block. It has to be obtained before the bound or
  // the elements change, so that failure leaves the array as it was.
  heap_fail_at(1);
  EXPECT_EQ(OA(SafeArrayRedim)(psa, &nb), E_OUTOFMEMORY);
  EXPECT_EQ(psa->rgsabound[0].cElements, 2u);
  EXPECT_TRUE(text_is(static_cast<BSTR*>(psa->pvData)[1], u"y"));
  EXPECT_EQ(psa->cLocks, 0);
  nb = {1, 0};
  // Set again because the growth used up the first refusal. The shrink must succeed even if the
  // heap refuses to resize the block.
  heap_fail_at(1);
  EXPECT_EQ(OA(SafeArrayRedim)(psa, &nb), S_OK);
  EXPECT_EQ(psa->rgsabound[0].cElements, 1u);
  EXPECT_TRUE(text_is(static_cast<BSTR*>(psa->pvData)[0], u"x"));
  // The descriptor, the data block and "x"; the string "y" was released by the shrink.
  EXPECT_EQ(heap_live_blocks(), 3);
  EXPECT_EQ(OA(SafeArrayDestroy)(psa), S_OK);

  // A size that no block can hold, even where its byte count passes 2^63, is exhaustion.
  SAFEARRAY* wide = nullptr;
  ASSERT_EQ(OA(SafeArrayAllocDescriptor)(2, &wide), S_OK);
  wide->cDims = 2;
  wide->cbElements = 16;
  wide->rgsabound[0] = {1, 0};
  // With 16-byte elements, one step of entry 0 takes 2^31 * 16 = 2^35 bytes. A count of 2 needs
  // 2^36, whose low 32 bits are 0 and would look like an empty array in 32-bit arithmetic. A count
  // of 0xFFFFFFFF comes close to 2^67, beyond 64 bits.
  wide->rgsabound[1] = {0x80000000u, 0};
  for (uint32_t count : {0x00000002u, 0xFFFFFFFFu}) {
    nb = {count, 3};
    EXPECT_EQ(OA(SafeArrayRedim)(wide, &nb), E_OUTOFMEMORY) << count;
    EXPECT_EQ(wide->rgsabound[0].cElements, 1u);
    EXPECT_EQ(wide->rgsabound[0].lLbound, 0);
    EXPECT_EQ(wide->pvData, nullptr);
  }
  // No resize succeeded, so there is no data block and freeing the descriptor is enough.
  EXPECT_EQ(OA(SafeArrayDestroyDescriptor)(wide), S_OK);
}

// Strings: elements own copies of the whole string, zero units included.
TEST_F(SafeArray, StringElements) {
  // The lower bound is 1, so index 1 is slot 0 and index 2 is slot 1.
  SAFEARRAY* psa = create1(VT_BSTR, 2, 1);
  BSTR mine = OA(SysAllocString)(u"mine");
  int32_t i = 1;
  ASSERT_EQ(OA(SafeArrayPutElement)(psa, &i, mine), S_OK);
  BSTR* slots = static_cast<BSTR*>(psa->pvData);
  // A different address shows that the array stored a copy and did not take over the caller's
  // string.
  EXPECT_NE(slots[0], mine);
  EXPECT_TRUE(text_is(slots[0], u"mine"));
  // The source is the very string that the put replaces. It has to be copied before the old one is
  // freed, or the copy would read freed memory.
  ASSERT_EQ(OA(SafeArrayPutElement)(psa, &i, slots[0]), S_OK);  // its own string put back
  EXPECT_TRUE(text_is(slots[0], u"mine"));
  BSTR got = nullptr;
  ASSERT_EQ(OA(SafeArrayGetElement)(psa, &i, &got), S_OK);
  // Get also returns a new string, which the caller must free.
  EXPECT_NE(got, slots[0]);
  EXPECT_TRUE(text_is(got, u"mine"));
  BSTR zero_first = OA(SysAllocStringLen)(u"\0x", 2);  // a zero unit is part of the string
  ASSERT_EQ(OA(SafeArrayPutElement)(psa, &i, zero_first), S_OK);
  ASSERT_EQ(OA(SysStringLen)(slots[0]), 2u);
  // Compares 4 bytes, which is two units. text_is would not do here, because it would measure the
  // expected text as empty.
  EXPECT_EQ(memcmp(slots[0], u"\0x", 4), 0);
  EXPECT_EQ(heap_live_blocks(), 2 + 4);  // descriptor, data, mine, got, zero_first and its copy
  OA(SysFreeString)(mine);
  OA(SysFreeString)(got);
  OA(SysFreeString)(zero_first);
  put_string(psa, 2, u"last");
  EXPECT_EQ(OA(SafeArrayDestroy)(psa), S_OK);
}

TEST_F(SafeArray, InterfaceElements) {
  FakeUnknown a, b;
  SAFEARRAY* psa = create1(VT_UNKNOWN, 2);
  IUnknown** slots = static_cast<IUnknown**>(psa->pvData);
  int32_t i = 0;
  ASSERT_EQ(OA(SafeArrayPutElement)(psa, &i, a.unk()), S_OK);
  EXPECT_EQ(a.add_refs, 1);
  // Goes to the same slot, so storing `b` also ends the array's reference to `a`.
  ASSERT_EQ(OA(SafeArrayPutElement)(psa, &i, b.unk()), S_OK);  // the previous one is released
  EXPECT_EQ(b.add_refs, 1);
  EXPECT_EQ(a.releases, 1);
  // Storing NULL releases what the slot held and leaves it empty, with no AddRef to make.
  ASSERT_EQ(OA(SafeArrayPutElement)(psa, &i, nullptr), S_OK);
  EXPECT_EQ(b.releases, 1);
  EXPECT_EQ(slots[0], nullptr);
  i = 1;
  ASSERT_EQ(OA(SafeArrayPutElement)(psa, &i, a.unk()), S_OK);
  IUnknown* got = nullptr;
  ASSERT_EQ(OA(SafeArrayGetElement)(psa, &i, &got), S_OK);
  EXPECT_EQ(got, a.unk());
  // Two puts of `a` and one get, which adds a reference for the caller.
  EXPECT_EQ(a.add_refs, 3);

  SAFEARRAY* copy = nullptr;
  ASSERT_EQ(OA(SafeArrayCopy)(psa, &copy), S_OK);
  EXPECT_EQ(a.add_refs, 4);
  EXPECT_EQ(OA(SafeArrayDestroy)(copy), S_OK);
  // Set only after the copy is gone, so the value recorded comes from the Release made by this
  // array. The slot is still readable then, because elements are released before the block is
  // freed.
  a.watched = &slots[1];
  EXPECT_EQ(OA(SafeArrayDestroy)(psa), S_OK);
  // The first release came from replacing `a` in slot 0. The reference behind `got` is never given
  // back, which costs nothing here because the object only counts calls.
  EXPECT_EQ(a.releases, 1 + 2);  // the copy's and the array's; `got` is the test's
  EXPECT_EQ(a.watched_at_release, nullptr) << "the slot is NULL before Release";
}

TEST_F(SafeArray, VariantElements) {
  SAFEARRAY* psa = create1(VT_VARIANT, 2);
  VARIANT v = {};
  v.vt = VT_BSTR;
  v.bstrVal = OA(SysAllocString)(u"in a variant");
  int32_t i = 0;
  ASSERT_EQ(OA(SafeArrayPutElement)(psa, &i, &v), S_OK);
  // Clears the original at once, so the text read back below can only come from the array's own
  // copy.
  OA(VariantClear)(&v);
  // Get copies into pv without reading or releasing what it held.
  VARIANT got;
  memset(&got, 0xCC, sizeof got);
  // Together with the 0xCC fill this looks like a string at a wild address, so an attempt to free
  // the old content would not go unnoticed.
  got.vt = VT_BSTR;
  ASSERT_EQ(OA(SafeArrayGetElement)(psa, &i, &got), S_OK);
  EXPECT_EQ(got.vt, VT_BSTR);
  EXPECT_TRUE(text_is(got.bstrVal, u"in a variant"));
  OA(VariantClear)(&got);
  // An element that cannot be copied: the failure is the result.
  v.vt = VT_DECIMAL;
  i = 1;
  EXPECT_EQ(OA(SafeArrayPutElement)(psa, &i, &v), DISP_E_BADVARTYPE);
  // The lock taken for the put must be given back on the failing path too.
  EXPECT_EQ(psa->cLocks, 0);
  // A nested array is copied with its elements.
  SAFEARRAY* inner = create1(VT_BSTR, 1);
  put_string(inner, 0, u"deep");
  v.vt = VT_ARRAY | VT_BSTR;
  // The variant now owns `inner`. Clearing it below destroys that array, so the test must not
  // destroy it again.
  v.parray = inner;
  ASSERT_EQ(OA(SafeArrayPutElement)(psa, &i, &v), S_OK);
  OA(VariantClear)(&v);
  SAFEARRAY* copy = nullptr;
  ASSERT_EQ(OA(SafeArrayCopy)(psa, &copy), S_OK);
  VARIANT* cv = static_cast<VARIANT*>(copy->pvData);
  EXPECT_TRUE(text_is(cv[0].bstrVal, u"in a variant"));
  ASSERT_EQ(cv[1].vt, VT_ARRAY | VT_BSTR);
  // Follows the copy's own nested array down to its string, to show that copying goes through both
  // levels.
  EXPECT_TRUE(text_is(static_cast<BSTR*>(cv[1].parray->pvData)[0], u"deep"));
  EXPECT_EQ(OA(SafeArrayDestroy)(copy), S_OK);
  EXPECT_EQ(OA(SafeArrayDestroy)(psa), S_OK);
}

TEST_F(SafeArray, CopyKeepsShapeFeaturesAndValues) {
  // Six elements of 2 bytes: the first dimension runs from -1 to 0, the second from 4 to 6.
  const SAFEARRAYBOUND b[2] = {{2, -1}, {3, 4}};
  SAFEARRAY* psa = OA(SafeArrayCreate)(VT_I2, 2, b);
  for (int k = 0; k < 6; ++k) static_cast<int16_t*>(psa->pvData)[k] = static_cast<int16_t>(k * 7);
  psa->fFeatures |= 0x0001;  // a bit with no effect is carried along
  // A locked source can still be copied. The checks below show that it keeps its one lock and that
  // the copy starts unlocked.
  OA(SafeArrayLock)(psa);
  SAFEARRAY* copy = nullptr;
  ASSERT_EQ(OA(SafeArrayCopy)(psa, &copy), S_OK);
  EXPECT_EQ(psa->cLocks, 1);
  EXPECT_EQ(copy->cLocks, 0);
  EXPECT_EQ(copy->cDims, 2);
  EXPECT_EQ(copy->fFeatures, psa->fFeatures);
  EXPECT_EQ(copy->cbElements, 2u);
  // 16 bytes are the two bounds of 8 bytes each; the 12 bytes compared below are the six elements.
  EXPECT_EQ(memcmp(copy->rgsabound, psa->rgsabound, 16), 0);
  EXPECT_NE(copy->pvData, psa->pvData);
  EXPECT_EQ(memcmp(copy->pvData, psa->pvData, 12), 0);
  OA(SafeArrayUnlock)(psa);
  EXPECT_EQ(OA(SafeArrayDestroy)(copy), S_OK);
  EXPECT_EQ(OA(SafeArrayDestroy)(psa), S_OK);
}

// Every allocation of a copy in turn refused: E_OUTOFMEMORY, *ppsaOut NULL (untouched when the
// descriptor itself could not be made), the source unlocked and nothing left behind.
TEST_F(SafeArray, CopyWithoutMemoryLeavesNothing) {
  SAFEARRAY* psa = create1(VT_BSTR, 3);
  for (int i = 0; i < 3; ++i) put_string(psa, i, u"abc");
  // Five blocks: descriptor, data and three strings. Each round has to end with this number,
  // whether the copy failed or was made and destroyed.
  const int blocks = heap_live_blocks();
  bool done = false;
  // Refuses the first allocation, then the second, and so on until a copy gets through. The limit
  // of 10 ends the loop if none does.
  for (int k = 1; !done && k < 10; ++k) {
    SCOPED_TRACE(testing::Message() << "allocation " << k << " refused");
    // A known non-NULL value, so an output left untouched can be told from one set to NULL.
    SAFEARRAY* copy = psa;
    heap_fail_at(k);
    HRESULT hr = OA(SafeArrayCopy)(psa, &copy);
    // Switched off before the checks: in the last round the copy makes only five allocations, so
    // the refusal set for the sixth is still pending.
    heap_fail_at(0);
    EXPECT_EQ(psa->cLocks, 0);
    if (hr == S_OK) {
      done = true;
      EXPECT_EQ(k, 1 + 1 + 3 + 1) << "descriptor, data, three strings, then success";
      OA(SafeArrayDestroy)(copy);
    } else {
      EXPECT_EQ(hr, E_OUTOFMEMORY);
      EXPECT_EQ(copy, k == 1 ? psa : nullptr);
    }
    EXPECT_EQ(heap_live_blocks(), blocks);
  }
  EXPECT_TRUE(done);
  OA(SafeArrayDestroy)(psa);
}

TEST_F(SafeArray, CopyDataNeedsTheSameShape) {
  SAFEARRAY* src = create1(VT_BSTR, 2);
  put_string(src, 0, u"new0");
  put_string(src, 1, u"new1");
  SAFEARRAY* dst = create1(VT_BSTR, 2);
  put_string(dst, 0, u"old");
  // Each of these three differs from the source in one respect only: lower bound, count or element
  // type.
  SAFEARRAY* other_lbound = create1(VT_BSTR, 2, 1);
  SAFEARRAY* other_count = create1(VT_BSTR, 3);
  SAFEARRAY* other_type = create1(VT_I4, 2);
  for (SAFEARRAY* t : {other_lbound, other_count, other_type}) {
    EXPECT_EQ(OA(SafeArrayCopyData)(src, t), E_INVALIDARG);
    EXPECT_EQ(t->cLocks, 0);
    OA(SafeArrayDestroy)(t);
  }
  EXPECT_EQ(src->cLocks, 0);
  ASSERT_EQ(OA(SafeArrayCopyData)(src, dst), S_OK);
  BSTR* slots = static_cast<BSTR*>(dst->pvData);
  EXPECT_TRUE(text_is(slots[0], u"new0"));
  EXPECT_TRUE(text_is(slots[1], u"new1"));
  // Two arrays, each with a descriptor, a data block and two strings.
  EXPECT_EQ(heap_live_blocks(), 2 * (2 + 2));  // the old string was released
  EXPECT_EQ(OA(SafeArrayDestroy)(dst), S_OK);

  SAFEARRAY* isrc = create1(VT_I4, 3);
  SAFEARRAY* idst = create1(VT_I4, 3);
  // The source gets 1, 6 and 11 and the target -1 throughout, so an element that was not copied
  // stands out.
  for (int i = 0; i < 3; ++i) put_i4(isrc, i, 5 * i + 1), put_i4(idst, i, -1);
  ASSERT_EQ(OA(SafeArrayCopyData)(isrc, idst), S_OK);
  EXPECT_EQ(memcmp(isrc->pvData, idst->pvData, 12), 0);
  OA(SafeArrayDestroy)(isrc);
  OA(SafeArrayDestroy)(idst);

  // An array copied onto itself keeps its elements (they are not released before the copy).
  ASSERT_EQ(OA(SafeArrayCopyData)(src, src), S_OK);
  slots = static_cast<BSTR*>(src->pvData);
  EXPECT_TRUE(text_is(slots[0], u"new0"));
  EXPECT_TRUE(text_is(slots[1], u"new1"));
  // One array is both source and target here, so any lock taken in either role must have been
  // given back.
  EXPECT_EQ(src->cLocks, 0);
  // The same self-copy with plain integers, which own nothing and must simply keep their values.
  SAFEARRAY* self = create1(VT_I4, 2);
  put_i4(self, 0, 7), put_i4(self, 1, 8);
  ASSERT_EQ(OA(SafeArrayCopyData)(self, self), S_OK);
  EXPECT_EQ(i4_data(self)[0], 7);
  EXPECT_EQ(i4_data(self)[1], 8);
  OA(SafeArrayDestroy)(self);
  EXPECT_EQ(OA(SafeArrayDestroy)(src), S_OK);
}

// Destroying releases elements; a variant element that cannot be cleared keeps the data block.
TEST_F(SafeArray, DestroyDataKeepsTheBlockWhenAnElementFails) {
  SAFEARRAY* psa = create1(VT_VARIANT, 2);
  VARIANT* v = static_cast<VARIANT*>(psa->pvData);
  v[0].vt = VT_BSTR;
  v[0].bstrVal = OA(SysAllocString)(u"cleared");
  // The bad type sits in the second slot, so the first element is already cleared when the failure
  // occurs.
  v[1].vt = 0x0FFF;
  EXPECT_EQ(OA(SafeArrayDestroy)(psa), DISP_E_BADVARTYPE);
  EXPECT_EQ(psa->pvData, v);
  EXPECT_EQ(v[0].vt, VT_EMPTY) << "elements already cleared stay cleared";
  // The failed call kept the block, so `v` is still valid and the element can be repaired. The
  // second Destroy then frees everything, passing over the first element, which is already empty.
  v[1].vt = VT_EMPTY;
  EXPECT_EQ(OA(SafeArrayDestroy)(psa), S_OK);
}

}  // namespace
