// variant_test.cpp -- VariantInit, VariantClear, VariantCopy and VariantCopyInd over the type table.
#include "oatest.h"

#include <string.h>

#include <string>

namespace {

using Variant = OaTest;

// What a record of a row holds, and so what clearing and copying must do with it.
enum class Holds { nothing, bytes, string, iface, ref, array };

// One row drives both the clear and the copy test. The two results are separate because they can
// differ: 0x1003 can't be cleared, yet it copies.
struct Row {
  VARTYPE vt;
  Holds holds;
  // Any result but S_OK also means the record must stay unchanged, byte for byte.
  HRESULT clear;  // VariantClear
  // On failure the destination must still be all zero.
  HRESULT copy;   // VariantCopy into an empty destination
};

constexpr HRESULT kBadType = DISP_E_BADVARTYPE;

// A type that could own something is tagged nothing when its pointer is to stay NULL, so
// VT_DISPATCH and VT_UNKNOWN appear twice, with an object and without. The rows with high bits
// show the masking: 0x1003 & 0x0FFF is 3, VT_I4, so the copy succeeds and still reports 0x1003.
const Row kRows[] = {
    {VT_EMPTY, Holds::nothing, S_OK, S_OK},
    {VT_NULL, Holds::nothing, S_OK, S_OK},
    {VT_I2, Holds::bytes, S_OK, S_OK},
    {VT_I4, Holds::bytes, S_OK, S_OK},
    {VT_R4, Holds::bytes, S_OK, S_OK},
    {VT_R8, Holds::bytes, S_OK, S_OK},
    {VT_CY, Holds::bytes, S_OK, S_OK},
    {VT_DATE, Holds::bytes, S_OK, S_OK},
    {VT_BSTR, Holds::string, S_OK, S_OK},
    {VT_DISPATCH, Holds::iface, S_OK, S_OK},
    {VT_ERROR, Holds::bytes, S_OK, S_OK},
    {VT_BOOL, Holds::bytes, S_OK, S_OK},
    {VT_VARIANT, Holds::nothing, kBadType, kBadType},
    {VT_UNKNOWN, Holds::iface, S_OK, S_OK},
    {VT_DECIMAL, Holds::nothing, kBadType, kBadType},
    {15, Holds::nothing, kBadType, kBadType},
    {VT_I1, Holds::bytes, S_OK, S_OK},
    {VT_UI1, Holds::bytes, S_OK, S_OK},
    {VT_UI2, Holds::bytes, S_OK, S_OK},
    {VT_UI4, Holds::bytes, S_OK, S_OK},
    {VT_DISPATCH, Holds::nothing, S_OK, S_OK},  // a NULL interface: no Release, no AddRef
    {VT_UNKNOWN, Holds::nothing, S_OK, S_OK},
    {20, Holds::nothing, kBadType, kBadType},
    {0x0FFF, Holds::nothing, kBadType, kBadType},
    // Clearing reads the whole vt, copying its low 12 bits, and the copy keeps the high bits.
    {0x1003, Holds::bytes, kBadType, S_OK},
    {0x8003, Holds::bytes, kBadType, S_OK},
    {0x1008, Holds::nothing, kBadType, S_OK},  // a NULL string as VT_BSTR
    // By reference nothing is owned: clearing releases nothing, copying shares the address.
    {VT_BYREF | VT_I4, Holds::ref, S_OK, S_OK},
    {VT_BYREF | VT_BSTR, Holds::ref, S_OK, S_OK},
    {VT_BYREF | VT_VARIANT, Holds::ref, S_OK, S_OK},
    {VT_BYREF | VT_ARRAY | VT_I4, Holds::ref, S_OK, S_OK},
    // Arrays are destroyed and copied as arrays.
    {VT_ARRAY | VT_I4, Holds::array, S_OK, S_OK},
    {VT_ARRAY | VT_BSTR, Holds::array, S_OK, S_OK},
    {VT_ARRAY | VT_VARIANT, Holds::array, S_OK, S_OK},
};

// A source record for a row, with the values it refers to.
struct Source {
  // Starts zeroed, so a row tagged nothing has NULL pointers and zero reserved words. There is no
  // destructor to free the contents: the tests do that by clearing v.
  VARIANT v = {};
  FakeUnknown object;
  // A known value, checked after clearing to show that the referenced memory was not written.
  int32_t referenced = 1234;

  explicit Source(const Row& r) {
    v.vt = r.vt;
    switch (r.holds) {
      case Holds::bytes:
        // Nonzero reserved words let the tests see whether all sixteen bytes are copied or zeroed,
        // not just vt and the data.
        v.wReserved1 = 0x1111, v.wReserved2 = 0x2222, v.wReserved3 = 0x3333;
        for (int i = 0; i < 8; ++i) v.data[i] = static_cast<uint8_t>(0xA0 + i);
        break;
      case Holds::string:
        v.bstrVal = OA(SysAllocString)(u"text");
        break;
      case Holds::iface:
        // Stored without an AddRef here, so the counts the tests check come from the calls under
        // test.
        v.punkVal = object.unk();
        break;
      case Holds::ref:
        v.byref = &referenced;
        break;
      case Holds::array: {
        SAFEARRAYBOUND b = {2, 0};
        // The element type is the vt without its flag bits: VT_ARRAY | VT_I4 is 0x2003, which
        // gives 3, VT_I4. The array has two elements from index 0.
        v.parray = OA(SafeArrayCreate)(r.vt & VT_TYPEMASK, 1, &b);
        break;
      }
      case Holds::nothing:
        break;
    }
  }
};

bool all_zero(const VARIANT& v) {
  static const VARIANT zero = {};
  return memcmp(&v, &zero, sizeof v) == 0;
}

TEST_F(Variant, InitZeroesAllSixteenBytes) {
  VARIANT v;
  // A nonzero fill, so a byte that VariantInit skips shows up.
  memset(&v, 0x5A, sizeof v);
  OA(VariantInit)(&v);
  EXPECT_TRUE(all_zero(v));
}

TEST_F(Variant, ClearOverTheTypeTable) {
  for (const Row& r : kRows) {
    SCOPED_TRACE(testing::Message() << "vt 0x" << std::hex << r.vt);
    Source s(r);
    // Lets the fake object look at the slot while Release runs. Code reached from Release must not
    // find a pointer there that is already being given up.
    s.object.watched = &s.v.punkVal;
    const VARIANT before = s.v;
    // Counted after Source has made its string or array, so a lower count later means that
    // clearing freed it.
    const int blocks = heap_live_blocks();
    ASSERT_EQ(OA(VariantClear)(&s.v), r.clear);
    // Rows that fail to clear hold plain bytes or nothing, so leaving the loop body here leaks
    // nothing.
    if (r.clear != S_OK) {
      EXPECT_EQ(memcmp(&before, &s.v, sizeof before), 0) << "a failed clear leaves the record";
      continue;
    }
    EXPECT_TRUE(all_zero(s.v));
    EXPECT_EQ(s.referenced, 1234);
    if (r.holds == Holds::string || r.holds == Holds::array) {
      EXPECT_LT(heap_live_blocks(), blocks);
    }
    if (r.holds == Holds::iface) {
      EXPECT_EQ(s.object.releases, 1);
      EXPECT_EQ(s.object.watched_at_release, nullptr) << "the slot is NULL before Release";
    }
  }
}

TEST_F(Variant, CopyOverTheTypeTable) {
  for (const Row& r : kRows) {
    SCOPED_TRACE(testing::Message() << "vt 0x" << std::hex << r.vt);
    Source s(r);
    VARIANT d = {};
    ASSERT_EQ(OA(VariantCopy)(&d, &s.v), r.copy);
    if (r.copy != S_OK) {
      EXPECT_TRUE(all_zero(d));
      continue;
    }
    EXPECT_EQ(d.vt, r.vt);
    switch (r.holds) {
      case Holds::bytes:
        EXPECT_EQ(memcmp(&d, &s.v, sizeof d), 0) << "reserved words and data copied";
        break;
      case Holds::string:
        EXPECT_NE(d.bstrVal, s.v.bstrVal);
        // Ten bytes are the four 16-bit units of the text and its terminator, (4 + 1) * 2.
        EXPECT_EQ(memcmp(d.bstrVal, u"text", 10), 0);
        break;
      case Holds::iface:
        EXPECT_EQ(d.punkVal, s.v.punkVal);
        EXPECT_EQ(s.object.add_refs, 1);
        break;
      case Holds::ref:
        EXPECT_EQ(d.byref, &s.referenced);
        break;
      case Holds::array:
        EXPECT_NE(d.parray, s.v.parray);
        EXPECT_EQ(OA(SafeArrayGetElemSize)(d.parray), OA(SafeArrayGetElemSize)(s.v.parray));
        break;
      // The source had zero reserved words and data, so the copy must be zero everywhere but in
      // vt.
      case Holds::nothing: {
        VARIANT expected = {};
        expected.vt = r.vt;
        EXPECT_EQ(memcmp(&d, &expected, sizeof d), 0);
        break;
      }
    }
    // Source and copy are cleared one after the other, which works for strings and arrays because
    // each record has its own. Rows that can't be cleared own nothing, so they are skipped.
    if (r.clear == S_OK) {
      EXPECT_EQ(OA(VariantClear)(&d), S_OK);
      EXPECT_EQ(OA(VariantClear)(&s.v), S_OK);
    }
  }
}

// The table expects 0x0FFF to be refused when copied to another record. S_OK here shows that
// identical addresses are recognised before the type is looked at.
TEST_F(Variant, CopySameRecordTouchesNothing) {
  VARIANT v = {};
  v.vt = 0x0FFF;  // foreign, and still S_OK
  v.lVal = 7;
  EXPECT_EQ(OA(VariantCopy)(&v, &v), S_OK);
  EXPECT_EQ(v.vt, 0x0FFF);
  EXPECT_EQ(v.lVal, 7);
}

TEST_F(Variant, CopyClearsTheDestinationFirst) {
  VARIANT d = {}, s = {};
  d.vt = VT_BSTR;
  d.bstrVal = OA(SysAllocString)(u"old");
  s.vt = VT_I4;
  s.lVal = 5;
  EXPECT_EQ(OA(VariantCopy)(&d, &s), S_OK);
  EXPECT_EQ(d.vt, VT_I4);
  // The old string was the one allocation of this test, so zero live blocks proves it was freed
  // and not just overwritten.
  EXPECT_EQ(heap_live_blocks(), 0);

  // A destination that cannot be cleared stops the copy; a failed copy leaves it empty.
  d.vt = VT_DECIMAL;
  EXPECT_EQ(OA(VariantCopy)(&d, &s), DISP_E_BADVARTYPE);
  EXPECT_EQ(d.vt, VT_DECIMAL);
  d.vt = VT_I4;
  s.vt = VT_DECIMAL;
  // The destination is cleared before the source type is refused, so its VT_I4 value of 5 is gone
  // too.
  EXPECT_EQ(OA(VariantCopy)(&d, &s), DISP_E_BADVARTYPE);
  EXPECT_TRUE(all_zero(d));
}

// Copies of strings keep every unit, zero units included; a NULL string copies as NULL. Each
// way of copying a VARIANT's string is tried on each string.
TEST_F(Variant, CopyOfStrings) {
  enum class Way { copy, copy_ind, change_type };
  const Way kWays[] = {Way::copy, Way::copy_ind, Way::change_type};
  // The lengths are given for texts with zero units, since construction from a bare pointer would
  // stop at the first zero: u"ab\0cd" would shrink from 5 units to 2.
  const std::u16string kTexts[] = {std::u16string(u"ab\0cd", 5), std::u16string(u"\0x", 2),
                                   std::u16string(u"abc"), std::u16string()};
  for (Way way : kWays) {
    for (const std::u16string& text : kTexts) {
      SCOPED_TRACE(testing::Message() << static_cast<int>(way) << " " << text.size());
      // The empty text stands for a NULL string, not for an allocated one of length 0.
      BSTR str = text.empty() ? nullptr : OA(SysAllocStringLen)(text.data(), text.size());
      VARIANT s = {}, ref = {}, d = {};
      s.vt = VT_BSTR;
      s.bstrVal = str;
      ref.vt = VT_BSTR | VT_BYREF;
      // Refers to the same string that s owns. Clearing s frees it, so ref is never cleared.
      ref.byref = &str;
      HRESULT hr = way == Way::copy       ? OA(VariantCopy)(&d, &s)
                   : way == Way::copy_ind ? OA(VariantCopyInd)(&d, &ref)
                                          : OA(VariantChangeType)(&d, &ref, 0, VT_BSTR);
      ASSERT_EQ(hr, S_OK);
      EXPECT_EQ(d.vt, VT_BSTR);
      if (text.empty()) {
        EXPECT_EQ(d.bstrVal, nullptr);
      } else {
        EXPECT_NE(d.bstrVal, str);
        // Asserted before the units are read, so a copy cut short at a zero unit can't cause a
        // read past its end.
        ASSERT_EQ(OA(SysStringLen)(d.bstrVal), text.size());
        EXPECT_EQ(std::u16string(d.bstrVal, text.size()), text);
      }
      OA(VariantClear)(&d);
      OA(VariantClear)(&s);
    }
  }
  VARIANT s = {}, d = {};

  // Exhaustion: E_OUTOFMEMORY and an empty destination.
  s.vt = VT_BSTR;
  s.bstrVal = OA(SysAllocString)(u"abc");
  // Set after the source string exists, so the failure hits the allocation made by the copy.
  heap_fail_at(1);
  EXPECT_EQ(OA(VariantCopy)(&d, &s), E_OUTOFMEMORY);
  EXPECT_TRUE(all_zero(d));
  OA(VariantClear)(&s);
}

TEST_F(Variant, ByReferenceCopySharesTheValue) {
  int32_t value = 1;
  VARIANT s = {}, d = {};
  s.vt = VT_BYREF | VT_I4;
  s.byref = &value;
  ASSERT_EQ(OA(VariantCopy)(&d, &s), S_OK);
  // Changed after the copy: reading 99 through d proves that the address was shared and not the
  // value 1.
  value = 99;
  EXPECT_EQ(*static_cast<int32_t*>(d.byref), 99);
}

TEST_F(Variant, ClearOfALockedArrayKeepsTheRecord) {
  SAFEARRAYBOUND b = {3, 0};
  VARIANT v = {};
  v.vt = VT_ARRAY | VT_I4;
  v.parray = OA(SafeArrayCreate)(VT_I4, 1, &b);
  OA(SafeArrayLock)(v.parray);
  EXPECT_EQ(OA(VariantClear)(&v), DISP_E_ARRAYISLOCKED);
  // The type and array must survive the failure, so the caller can unlock the array and clear the
  // record again, as done below.
  EXPECT_EQ(v.vt, VT_ARRAY | VT_I4);
  OA(SafeArrayUnlock)(v.parray);
  EXPECT_EQ(OA(VariantClear)(&v), S_OK);
  // The successful clear zeroed the record, so restoring vt alone leaves parray NULL.
  v.vt = VT_ARRAY | VT_I4;  // a NULL descriptor
  EXPECT_EQ(OA(VariantClear)(&v), E_INVALIDARG);
}

// VariantCopyInd reads through VT_BYREF: only the bytes of the type are written.
struct IndRow {
  // Without VT_BYREF, which the test adds.
  VARTYPE base;
  unsigned bytes;  // data bytes written
  HRESULT result;
};

// Strings and interfaces are left out because the test points byref at plain bytes, which would be
// taken for a pointer.
const IndRow kIndRows[] = {
    {VT_EMPTY, 0, S_OK},   {VT_NULL, 0, S_OK},    {VT_I2, 2, S_OK},     {VT_I4, 4, S_OK},
    {VT_R4, 4, S_OK},      {VT_R8, 8, S_OK},      {VT_CY, 8, S_OK},     {VT_DATE, 8, S_OK},
    {VT_ERROR, 4, S_OK},   {VT_BOOL, 2, S_OK},    {VT_I1, 1, S_OK},     {VT_UI1, 1, S_OK},
    {VT_UI2, 2, S_OK},     {VT_UI4, 4, S_OK},     {VT_VARIANT, 0, E_INVALIDARG},
    {VT_DECIMAL, 0, kBadType},  {15, 0, kBadType},          {20, 0, kBadType},
};

TEST_F(Variant, CopyIndReadsTheReferencedBytes) {
  for (const IndRow& r : kIndRows) {
    SCOPED_TRACE(testing::Message() << "base " << r.base);
    uint8_t value[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    VARIANT s = {}, d = {};
    s.vt = VT_BYREF | r.base;
    s.byref = value;
    // Marks the data while vt stays VT_EMPTY, so the destination can still be cleared and
    // unwritten bytes can be recognised.
    memset(d.data, 0xEE, 8);
    ASSERT_EQ(OA(VariantCopyInd)(&d, &s), r.result);
    if (r.result != S_OK) {
      EXPECT_EQ(d.vt, VT_EMPTY);
      EXPECT_EQ(d.data[0], 0xEE);
      continue;
    }
    EXPECT_EQ(d.vt, r.base);
    // For VT_I2 the data must read 1, 2 and then six bytes of 0xEE.
    for (unsigned i = 0; i < 8; ++i) EXPECT_EQ(d.data[i], i < r.bytes ? value[i] : 0xEE) << i;
  }
}

TEST_F(Variant, CopyIndOwnsItsStringAndReference) {
  BSTR text = OA(SysAllocString)(u"referenced");
  FakeUnknown object;
  IUnknown* unk = object.unk();
  VARIANT s = {}, d = {};
  s.vt = VT_BYREF | VT_BSTR;
  s.byref = &text;
  // Source and destination are one record, so the reference has to be read before the result
  // overwrites it.
  ASSERT_EQ(OA(VariantCopyInd)(&s, &s), S_OK);  // in place: by reference becomes by value
  EXPECT_EQ(s.vt, VT_BSTR);
  EXPECT_NE(s.bstrVal, text);
  EXPECT_EQ(memcmp(s.bstrVal, u"referenced", 22), 0);
  EXPECT_EQ(memcmp(text, u"referenced", 22), 0);
  OA(VariantClear)(&s);
  // The reference never owned this string, so clearing s freed just the copy and the original is
  // freed here.
  OA(SysFreeString)(text);

  s.vt = VT_BYREF | VT_UNKNOWN;
  s.byref = &unk;
  ASSERT_EQ(OA(VariantCopyInd)(&d, &s), S_OK);
  EXPECT_EQ(d.vt, VT_UNKNOWN);
  EXPECT_EQ(d.punkVal, unk);
  EXPECT_EQ(object.add_refs, 1);
  OA(VariantClear)(&d);
  EXPECT_EQ(object.releases, 1);
}

TEST_F(Variant, CopyIndOfArraysAndValues) {
  SAFEARRAYBOUND b = {1, 0};
  SAFEARRAY* psa = OA(SafeArrayCreate)(VT_I4, 1, &b);
  VARIANT s = {}, d = {};
  s.vt = VT_BYREF | VT_ARRAY | VT_I4;
  s.byref = &psa;
  // VariantCopy accepts this same type and shares the address; VariantCopyInd refuses to follow a
  // reference to an array.
  EXPECT_EQ(OA(VariantCopyInd)(&d, &s), E_INVALIDARG);
  EXPECT_EQ(d.vt, VT_EMPTY);
  // Without VT_BYREF it is VariantCopy: the array is copied.
  s.vt = VT_ARRAY | VT_I4;
  // From here s owns the array, and clearing s at the end destroys it. No separate destroy call
  // may follow.
  s.parray = psa;
  ASSERT_EQ(OA(VariantCopyInd)(&d, &s), S_OK);
  EXPECT_EQ(d.vt, VT_ARRAY | VT_I4);
  EXPECT_NE(d.parray, psa);
  EXPECT_EQ(OA(VariantClear)(&d), S_OK);
  EXPECT_EQ(OA(VariantClear)(&s), S_OK);
}

}  // namespace
