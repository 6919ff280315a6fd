// convert_test.cpp -- VariantChangeTypeEx as one source x target table, then the paths around it:
// references, conversion in place, the byte-array paths, arrays, exhausted heap.
#include "oatest.h"

#include <math.h>
#include <string.h>

#include <string>

namespace {

using Convert = OaTest;

// A source value: its type and one of an integer (also the raw currency), a real or a text.
struct Src {
  VARTYPE vt;
  int64_t i;
  double r;
  const char16_t* s;
};
Src I1(int v) { return {VT_I1, v, 0, nullptr}; }
Src UI1(int v) { return {VT_UI1, v, 0, nullptr}; }
Src I2(int v) { return {VT_I2, v, 0, nullptr}; }
Src UI2(int v) { return {VT_UI2, v, 0, nullptr}; }
Src I4(int64_t v) { return {VT_I4, v, 0, nullptr}; }
Src UI4(int64_t v) { return {VT_UI4, v, 0, nullptr}; }
Src BOOL(int v) { return {VT_BOOL, v, 0, nullptr}; }
Src CYRAW(int64_t raw) { return {VT_CY, raw, 0, nullptr}; }
Src R4(double v) { return {VT_R4, 0, v, nullptr}; }
Src R8(double v) { return {VT_R8, 0, v, nullptr}; }
Src DT(double v) { return {VT_DATE, 0, v, nullptr}; }
Src STR(const char16_t* s) { return {VT_BSTR, 0, 0, s}; }
Src OF(VARTYPE vt) { return {vt, 0, 0, nullptr}; }  // a record with zero data

VARIANT make(const Src& s) {
  VARIANT v;
  memset(&v, 0, sizeof v);
  v.vt = s.vt;
  switch (s.vt) {
    case VT_I1: case VT_UI1: v.bVal = (uint8_t)s.i; break;
    case VT_I2: case VT_UI2: case VT_BOOL: v.uiVal = (uint16_t)s.i; break;
    case VT_I4: case VT_UI4: case VT_ERROR: v.ulVal = (uint32_t)s.i; break;
    case VT_CY: v.cyVal.int64 = s.i; break;
    case VT_R4: v.fltVal = (float)s.r; break;
    case VT_R8: case VT_DATE: v.dblVal = s.r; break;
    case VT_BSTR: v.bstrVal = OA(SysAllocString)(s.s); break;
  }
  return v;
}

// The expected value on success: integer targets compare i, reals r (NaN matches NaN), strings s.
struct Want {
  int64_t i;
  double r;
  const char* s;
};
Want INT(int64_t v) { return {v, 0, nullptr}; }
Want REAL(double v) { return {0, v, nullptr}; }
Want TEXT(const char* s) { return {0, 0, s}; }
const Want NONE = {0, 0, nullptr};

struct Row {
  Src src;
  VARTYPE target;
  HRESULT hr;
  Want want;
};

const HRESULT MISMATCH = DISP_E_TYPEMISMATCH, OVERFLOW_ = DISP_E_OVERFLOW, BADARG = E_INVALIDARG,
              BADVT = DISP_E_BADVARTYPE;
const double kNaN = NAN, kInf = INFINITY;

const Row kRows[] = {
    // VT_EMPTY, VT_NULL and the types that convert to nothing.
    {OF(VT_EMPTY), VT_BSTR, S_OK, TEXT("")},
    {OF(VT_EMPTY), VT_I4, S_OK, INT(0)},
    {OF(VT_EMPTY), VT_BOOL, S_OK, INT(0)},
    {OF(VT_EMPTY), VT_NULL, S_OK, NONE},
    {OF(VT_EMPTY), VT_DISPATCH, MISMATCH, NONE},
    {OF(VT_NULL), VT_NULL, S_OK, NONE},
    {OF(VT_NULL), VT_EMPTY, MISMATCH, NONE},
    {OF(VT_NULL), VT_I4, MISMATCH, NONE},
    {OF(VT_UNKNOWN), VT_EMPTY, S_OK, NONE},
    {OF(VT_UNKNOWN), VT_I4, MISMATCH, NONE},
    {OF(VT_DISPATCH), VT_EMPTY, MISMATCH, NONE},
    {OF(VT_ERROR), VT_I4, MISMATCH, NONE},
    {I4(5), VT_EMPTY, S_OK, NONE},
    {STR(u"x"), VT_NULL, S_OK, NONE},
    {I4(5), VT_ERROR, MISMATCH, NONE},
    {I4(5), VT_UNKNOWN, MISMATCH, NONE},
    {I4(5), VT_DECIMAL, MISMATCH, NONE},
    {I4(5), 20, MISMATCH, NONE},
    {I4(5), VT_BYREF | VT_I2, MISMATCH, NONE},
    // Integers between themselves: exact or DISP_E_OVERFLOW.
    {I4(70000), VT_I2, OVERFLOW_, NONE},
    {I4(-1), VT_UI4, OVERFLOW_, NONE},
    {I4(-32768), VT_I2, S_OK, INT(-32768)},
    {I1(-1), VT_I4, S_OK, INT(-1)},
    {I1(-1), VT_UI1, OVERFLOW_, NONE},
    {UI1(255), VT_I1, OVERFLOW_, NONE},
    {UI2(65535), VT_I2, OVERFLOW_, NONE},
    {UI4(4294967295), VT_I4, OVERFLOW_, NONE},
    {UI4(4294967295), VT_R8, S_OK, REAL(4294967295.0)},
    {I4(16777217), VT_R4, S_OK, REAL(16777216.0)},
    {I4(-7), VT_CY, S_OK, INT(-70000)},
    {I2(-1), VT_BOOL, S_OK, INT(-1)},
    {UI1(0), VT_BOOL, S_OK, INT(0)},
    // VT_BOOL: the stored bits, no range check.
    {BOOL(-1), VT_UI1, S_OK, INT(255)},
    {BOOL(-1), VT_I1, S_OK, INT(-1)},
    {BOOL(-1), VT_UI2, S_OK, INT(65535)},
    {BOOL(-1), VT_UI4, S_OK, INT(4294967295)},
    {BOOL(-1), VT_I4, S_OK, INT(-1)},
    {BOOL(-1), VT_R8, S_OK, REAL(-1)},
    {BOOL(-1), VT_R4, S_OK, REAL(-1)},
    {BOOL(-1), VT_CY, S_OK, INT(-10000)},
    {BOOL(-1), VT_DATE, S_OK, REAL(-1)},
    {BOOL(0), VT_CY, S_OK, INT(0)},
    // Reals to integers: round to nearest, ties to even, then the range check.
    {R8(2.5), VT_I4, S_OK, INT(2)},
    {R8(3.5), VT_I4, S_OK, INT(4)},
    {R8(-0.5), VT_I4, S_OK, INT(0)},
    {R8(-2.5), VT_I2, S_OK, INT(-2)},
    {R8(32767.4), VT_I2, S_OK, INT(32767)},
    {R8(32767.5), VT_I2, OVERFLOW_, NONE},
    {R8(255.5), VT_UI1, OVERFLOW_, NONE},
    {R8(-0.4), VT_UI1, S_OK, INT(0)},
    {R8(4294967295.4), VT_UI4, S_OK, INT(4294967295)},
    {R8(1e10), VT_I4, OVERFLOW_, NONE},
    {R8(9.2e18), VT_I4, OVERFLOW_, NONE},
    {R8(1e19), VT_I4, BADARG, NONE},
    {R8(-9223372036854775808.0), VT_I4, BADARG, NONE},
    {R8(kNaN), VT_I4, BADARG, NONE},
    {R8(kInf), VT_UI1, BADARG, NONE},
    {R4(2.5), VT_I2, S_OK, INT(2)},
    {DT(1.5), VT_I4, S_OK, INT(2)},
    // Reals to reals.
    {R8(1e300), VT_R4, OVERFLOW_, NONE},
    {R8(3.4028235e38), VT_R4, S_OK, REAL(3.4028234663852886e38)},
    {R8(kInf), VT_R4, S_OK, REAL(kInf)},
    {R8(kNaN), VT_R4, S_OK, REAL(kNaN)},
    {R8(0.1), VT_R4, S_OK, REAL(0.100000001490116119384765625)},
    {R8(1e-50), VT_R4, S_OK, REAL(0)},
    {R4(0.1), VT_R8, S_OK, REAL(0.100000001490116119384765625)},
    {DT(2.25), VT_R8, S_OK, REAL(2.25)},
    // To VT_CY: value x 10000 rounded; out of range is DISP_E_OVERFLOW.
    {R8(9e14), VT_CY, S_OK, INT(9000000000000000000)},
    {R8(1e15), VT_CY, OVERFLOW_, NONE},
    {R8(-1e15), VT_CY, OVERFLOW_, NONE},
    {R8(1.23456), VT_CY, S_OK, INT(12346)},
    {R8(-1.23456), VT_CY, S_OK, INT(-12346)},
    {R8(kInf), VT_CY, OVERFLOW_, NONE},
    {R8(kNaN), VT_CY, BADARG, NONE},
    {R4(0.5), VT_CY, S_OK, INT(5000)},
    // From VT_CY.
    {CYRAW(25000), VT_I4, S_OK, INT(2)},
    {CYRAW(35000), VT_I4, S_OK, INT(4)},
    {CYRAW(-25000), VT_I4, S_OK, INT(-2)},
    {CYRAW(-5000), VT_I4, S_OK, INT(0)},
    {CYRAW(-15000), VT_I4, S_OK, INT(-2)},
    {CYRAW(327675000), VT_I2, OVERFLOW_, NONE},
    {CYRAW(12345), VT_R8, S_OK, REAL(1.2345)},
    {CYRAW(12345), VT_R4, S_OK, REAL(1.2345000505447388)},
    {CYRAW(1), VT_BOOL, S_OK, INT(-1)},
    {CYRAW(0), VT_BOOL, S_OK, INT(0)},
    {CYRAW(-6574340000), VT_DATE, S_OK, REAL(-657434)},
    {CYRAW(-6574340001), VT_DATE, OVERFLOW_, NONE},
    {CYRAW(29584660000), VT_DATE, OVERFLOW_, NONE},
    {CYRAW(15000), VT_DATE, S_OK, REAL(1.5)},
    // To VT_DATE: -657434 <= v < 2958466 where checked; beyond is DISP_E_OVERFLOW.
    {R8(3000000.0), VT_DATE, OVERFLOW_, NONE},
    {R8(-657434.0), VT_DATE, S_OK, REAL(-657434)},
    {R8(-657434.5), VT_DATE, OVERFLOW_, NONE},
    {R8(2958465.99), VT_DATE, S_OK, REAL(2958465.99)},
    {R8(kNaN), VT_DATE, BADARG, NONE},
    {R8(kInf), VT_DATE, OVERFLOW_, NONE},
    {UI4(3000000), VT_DATE, S_OK, REAL(3000000)},
    {I4(3000000), VT_DATE, OVERFLOW_, NONE},
    {I4(-657435), VT_DATE, OVERFLOW_, NONE},
    {UI2(65535), VT_DATE, S_OK, REAL(65535)},
    {I2(-32768), VT_DATE, S_OK, REAL(-32768)},
    // To VT_BOOL.
    {R8(0.0), VT_BOOL, S_OK, INT(0)},
    {R8(-0.0), VT_BOOL, S_OK, INT(0)},
    {R8(1e-300), VT_BOOL, S_OK, INT(-1)},
    {R8(kInf), VT_BOOL, S_OK, INT(-1)},
    {R8(kNaN), VT_BOOL, BADARG, NONE},
    // To VT_BSTR.
    {I4(-42), VT_BSTR, S_OK, TEXT("-42")},
    {UI4(4294967295), VT_BSTR, S_OK, TEXT("4294967295")},
    {I1(-128), VT_BSTR, S_OK, TEXT("-128")},
    {BOOL(-1), VT_BSTR, S_OK, TEXT("-1")},
    {BOOL(1), VT_BSTR, S_OK, TEXT("-1")},
    {BOOL(0), VT_BSTR, S_OK, TEXT("0")},
    {R8(1234.5), VT_BSTR, S_OK, TEXT("1234.5")},
    {R8(0.0001), VT_BSTR, S_OK, TEXT("0.0001")},
    {R8(0.00001), VT_BSTR, S_OK, TEXT("1E-5")},
    {R8(1e15), VT_BSTR, S_OK, TEXT("1E15")},
    {R8(123456789012345.0), VT_BSTR, S_OK, TEXT("123456789012345")},
    {R8(1.0 / 3), VT_BSTR, S_OK, TEXT("0.333333333333333")},
    {R8(-2.0 / 3), VT_BSTR, S_OK, TEXT("-0.666666666666667")},
    {R8(123456789012345678.0), VT_BSTR, S_OK, TEXT("1.23456789012346E17")},
    {R8(-1.5e-300), VT_BSTR, S_OK, TEXT("-1.5E-300")},
    {R8(0.0), VT_BSTR, S_OK, TEXT("0")},
    {R8(kNaN), VT_BSTR, S_OK, TEXT("NAN")},
    {R8(-kInf), VT_BSTR, S_OK, TEXT("-INF")},
    {R4(0.1), VT_BSTR, S_OK, TEXT("0.100000001490116")},
    {CYRAW(123450000), VT_BSTR, S_OK, TEXT("12345")},
    {CYRAW(-1), VT_BSTR, S_OK, TEXT("-0.0001")},
    {CYRAW(125000), VT_BSTR, S_OK, TEXT("12.5")},
    {DT(0.75), VT_BSTR, S_OK, TEXT("6:00:00 pm")},
    {DT(1.75), VT_BSTR, S_OK, TEXT("12/31/99 6:00:00 pm")},
    {DT(0.0), VT_BSTR, S_OK, TEXT("12:00:00 am")},
    {DT(-0.5), VT_BSTR, S_OK, TEXT("12:00:00 pm")},
    {DT(37623.0), VT_BSTR, S_OK, TEXT("1/2/03")},
    {DT(3000000.0), VT_BSTR, BADARG, NONE},
    // From VT_BSTR: the parsers; rejected text is DISP_E_TYPEMISMATCH, a number beyond the target
    // DISP_E_OVERFLOW.
    {STR(u"12345678901"), VT_I4, OVERFLOW_, NONE},
    {STR(u"-2147483649"), VT_I2, OVERFLOW_, NONE},
    {STR(u"12x4"), VT_I4, MISMATCH, NONE},
    {STR(u"40000"), VT_I2, OVERFLOW_, NONE},
    {STR(u"-129"), VT_I1, OVERFLOW_, NONE},
    {STR(u"$FF"), VT_UI1, S_OK, INT(255)},
    {STR(u"$FFFFFFFF"), VT_I4, S_OK, INT(-1)},
    {STR(u"$FFFFFFFF"), VT_UI2, OVERFLOW_, NONE},
    {STR(u"abc"), VT_R8, MISMATCH, NONE},
    {STR(u"4294967295"), VT_UI4, S_OK, INT(4294967295)},
    {STR(u"$FFFFFFFF"), VT_UI4, S_OK, INT(4294967295)},
    {STR(u"-1"), VT_UI4, OVERFLOW_, NONE},
    {STR(u"-$1"), VT_UI4, OVERFLOW_, NONE},
    {STR(u"x1"), VT_UI4, MISMATCH, NONE},
    {STR(u"99999999999999999999"), VT_UI4, OVERFLOW_, NONE},
    {STR(u" 1.5e3 "), VT_R8, S_OK, REAL(1500)},
    {STR(u"1e400"), VT_R8, OVERFLOW_, NONE},
    {STR(u"1e39"), VT_R4, OVERFLOW_, NONE},
    {STR(u"0.1"), VT_R4, S_OK, REAL(0.100000001490116119384765625)},
    {STR(u"1.23456"), VT_CY, S_OK, INT(12346)},
    {STR(u"922337203685477.5808"), VT_CY, OVERFLOW_, NONE},
    {STR(u"-922337203685477.5808"), VT_CY, OVERFLOW_, NONE},
    {STR(u"12a"), VT_CY, MISMATCH, NONE},
    {STR(u"1/2/2003"), VT_DATE, S_OK, REAL(37623)},
    {STR(u"4:05 xyz"), VT_DATE, MISMATCH, NONE},
    {STR(u"true"), VT_BOOL, S_OK, INT(-1)},
    {STR(u"0"), VT_BOOL, S_OK, INT(0)},
    {STR(u"maybe"), VT_BOOL, MISMATCH, NONE},
    {STR(u"AB"), VT_BSTR, S_OK, TEXT("AB")},
    {STR(nullptr), VT_I4, MISMATCH, NONE},
    // Types the copy refuses: DISP_E_BADVARTYPE before the destination is touched.
    {OF(VT_VARIANT), VT_I4, BADVT, NONE},
    {OF(VT_DECIMAL), VT_I4, BADVT, NONE},
    {OF(15), VT_EMPTY, BADVT, NONE},
    {OF(20), VT_BSTR, BADVT, NONE},
    {OF(0x1003), VT_I4, BADVT, NONE},
};

std::string text_of(BSTR s) {
  std::string out;
  for (uint32_t i = 0; s && i < OA(SysStringLen)(s); ++i) out += (char)s[i];
  return out;
}

bool same_real(double a, double b) { return (isnan(a) && isnan(b)) || (a == b && signbit(a) == signbit(b)); }

void check_value(const VARIANT& d, VARTYPE target, const Want& w) {
  switch (target) {
    case VT_I1: EXPECT_EQ(d.cVal, w.i); break;
    case VT_UI1: EXPECT_EQ(d.bVal, w.i); break;
    case VT_I2: case VT_BOOL: EXPECT_EQ(d.iVal, w.i); break;
    case VT_UI2: EXPECT_EQ(d.uiVal, w.i); break;
    case VT_I4: EXPECT_EQ(d.lVal, w.i); break;
    case VT_UI4: EXPECT_EQ(d.ulVal, w.i); break;
    case VT_CY: EXPECT_EQ(d.cyVal.int64, w.i); break;
    case VT_R4: EXPECT_TRUE(same_real(d.fltVal, w.r)) << d.fltVal; break;
    case VT_R8: case VT_DATE: EXPECT_TRUE(same_real(d.dblVal, w.r)) << d.dblVal; break;
    case VT_BSTR:
      EXPECT_EQ(text_of(d.bstrVal), w.s);
      if (!*w.s) {
        EXPECT_EQ(d.bstrVal, nullptr);
      }
      break;
  }
}

bool refused_by_copy(VARTYPE vt) {
  unsigned low = vt & VT_TYPEMASK;
  return low == VT_VARIANT || low == VT_DECIMAL || low == 15 || low > VT_LAST_KNOWN;
}

TEST_F(Convert, SourceByTargetTable) {
  for (const Row& r : kRows) {
    SCOPED_TRACE("source vt " + std::to_string(r.src.vt) + " value " + std::to_string(r.src.i) + "/" +
                 std::to_string(r.src.r) + " -> vt " + std::to_string(r.target));
    VARIANT src = make(r.src), dest;
    memset(&dest, 0, sizeof dest);
    dest.vt = VT_I4;
    dest.lVal = 0x5A5A5A5A;
    HRESULT hr = OA(VariantChangeTypeEx)(&dest, &src, 0x409, 0, r.target);
    EXPECT_EQ(hr, r.hr);
    if (hr == S_OK) {
      EXPECT_EQ(dest.vt, r.target);
      check_value(dest, r.target, r.want);
    } else if (r.hr == BADVT && refused_by_copy(r.src.vt)) {  // refused before any change: the destination untouched
      EXPECT_EQ(dest.vt, VT_I4);
      EXPECT_EQ(dest.lVal, 0x5A5A5A5A);
    } else {
      EXPECT_EQ(dest.vt, VT_EMPTY);
      EXPECT_EQ(dest.lVal, 0);
    }
    OA(VariantClear)(&dest);
    if (src.vt == VT_BSTR) OA(VariantClear)(&src);
  }
}

TEST_F(Convert, VariantChangeTypeIsTheUserDefaultLocale) {
  VARIANT src, dest;
  OA(VariantInit)(&src);
  OA(VariantInit)(&dest);
  src.vt = VT_R8;
  src.dblVal = 2.5;
  EXPECT_EQ(OA(VariantChangeType)(&dest, &src, 0xFFFF, VT_BSTR), S_OK);
  EXPECT_EQ(text_of(dest.bstrVal), "2.5");
  OA(VariantClear)(&dest);
}

TEST_F(Convert, ReferencesAreReadThrough) {
  int16_t referenced = -7;
  VARIANT src, dest;
  OA(VariantInit)(&dest);
  memset(&src, 0, sizeof src);
  src.vt = VT_BYREF | VT_I2;
  src.byref = &referenced;
  EXPECT_EQ(OA(VariantChangeTypeEx)(&dest, &src, 0, 0, VT_I4), S_OK);
  EXPECT_EQ(dest.vt, VT_I4);
  EXPECT_EQ(dest.lVal, -7);
  EXPECT_EQ(src.vt, VT_BYREF | VT_I2);
  EXPECT_EQ(src.byref, &referenced);
  // An equal type code is a plain copy: the reference, not the value.
  int32_t target = 5;
  src.vt = VT_BYREF | VT_I4;
  src.byref = &target;
  EXPECT_EQ(OA(VariantChangeTypeEx)(&dest, &src, 0, 0, VT_BYREF | VT_I4), S_OK);
  EXPECT_EQ(dest.vt, VT_BYREF | VT_I4);
  EXPECT_EQ(dest.byref, &target);
  EXPECT_EQ(OA(VariantChangeTypeEx)(&dest, &src, 0, 0, VT_I4), S_OK);
  EXPECT_EQ(dest.vt, VT_I4);
  EXPECT_EQ(dest.lVal, 5);
  // The same base type through a reference keeps the value as it is.
  double r = 1e300;
  src.vt = VT_BYREF | VT_DATE;
  src.byref = &r;
  EXPECT_EQ(OA(VariantChangeTypeEx)(&dest, &src, 0, 0, VT_DATE), S_OK);
  EXPECT_EQ(dest.dblVal, 1e300);
  // A by-reference array or VT_VARIANT is refused by the copy, the destination untouched.
  src.vt = VT_BYREF | VT_VARIANT;
  EXPECT_EQ(OA(VariantChangeTypeEx)(&dest, &src, 0, 0, VT_I4), E_INVALIDARG);
  EXPECT_EQ(dest.vt, VT_DATE);
  BSTR referenced_text = OA(SysAllocString)(u"17");
  src.vt = VT_BYREF | VT_BSTR;
  src.byref = &referenced_text;
  EXPECT_EQ(OA(VariantChangeTypeEx)(&dest, &src, 0, 0, VT_UI1), S_OK);
  EXPECT_EQ(dest.bVal, 17);
  OA(SysFreeString)(referenced_text);
}

TEST_F(Convert, InPlaceReleasesTheOldString) {
  VARIANT v;
  OA(VariantInit)(&v);
  v.vt = VT_BSTR;
  v.bstrVal = OA(SysAllocString)(u"-12");
  EXPECT_EQ(OA(VariantChangeTypeEx)(&v, &v, 0, 0, VT_I4), S_OK);
  EXPECT_EQ(v.vt, VT_I4);
  EXPECT_EQ(v.lVal, -12);  // the fixture sees the string's block gone
  EXPECT_EQ(OA(VariantChangeTypeEx)(&v, &v, 0, 0, VT_BSTR), S_OK);
  EXPECT_EQ(text_of(v.bstrVal), "-12");
  OA(VariantClear)(&v);
}

TEST_F(Convert, StringsAndByteArrays) {
  VARIANT s, bytes, back;
  OA(VariantInit)(&s);
  OA(VariantInit)(&bytes);
  OA(VariantInit)(&back);
  s.vt = VT_BSTR;
  s.bstrVal = OA(SysAllocString)(u"AB");
  ASSERT_EQ(OA(VariantChangeTypeEx)(&bytes, &s, 0, 0, VT_ARRAY | VT_UI1), S_OK);
  ASSERT_EQ(bytes.vt, VT_ARRAY | VT_UI1);
  SAFEARRAY* psa = bytes.parray;
  EXPECT_EQ(psa->cDims, 1);
  EXPECT_EQ(psa->cbElements, 1u);
  EXPECT_EQ(psa->rgsabound[0].cElements, 4u);
  EXPECT_EQ(psa->rgsabound[0].lLbound, 0);
  EXPECT_EQ(psa->cLocks, 0);
  EXPECT_EQ(memcmp(psa->pvData, "\x41\x00\x42\x00", 4), 0);
  ASSERT_EQ(OA(VariantChangeTypeEx)(&back, &bytes, 0, 0, VT_BSTR), S_OK);
  EXPECT_EQ(back.vt, VT_BSTR);
  EXPECT_EQ(text_of(back.bstrVal), "AB");
  EXPECT_EQ(psa->cLocks, 0);
  OA(VariantClear)(&back);
  // An odd count gives the last unit a zero high byte; other targets and in place are refused.
  psa->rgsabound[0].cElements = 3;
  ASSERT_EQ(OA(VariantChangeTypeEx)(&back, &bytes, 0, 0, VT_BSTR), S_OK);
  EXPECT_EQ(OA(SysStringLen)(back.bstrVal), 2u);
  EXPECT_EQ(back.bstrVal[1], 0x42);
  OA(VariantClear)(&back);
  EXPECT_EQ(OA(VariantChangeTypeEx)(&back, &bytes, 0, 0, VT_I4), E_INVALIDARG);
  EXPECT_EQ(OA(VariantChangeTypeEx)(&back, &bytes, 0, 0, VT_ARRAY | VT_UI1), E_INVALIDARG);
  EXPECT_EQ(OA(VariantChangeTypeEx)(&bytes, &bytes, 0, 0, VT_BSTR), E_INVALIDARG);
  psa->rgsabound[0].cElements = 0;
  ASSERT_EQ(OA(VariantChangeTypeEx)(&back, &bytes, 0, 0, VT_BSTR), S_OK);
  EXPECT_EQ(back.bstrVal, nullptr);
  psa->rgsabound[0].cElements = 4;
  OA(SafeArrayLock)(psa);  // a locked array still converts: the lock count comes back
  ASSERT_EQ(OA(VariantChangeTypeEx)(&back, &bytes, 0, 0, VT_BSTR), S_OK);
  EXPECT_EQ(psa->cLocks, 1);
  OA(SafeArrayUnlock)(psa);
  OA(VariantClear)(&back);
  OA(VariantClear)(&bytes);
  OA(VariantClear)(&s);
  // The empty string gives an array of no elements.
  s.vt = VT_BSTR;
  ASSERT_EQ(OA(VariantChangeTypeEx)(&bytes, &s, 0, 0, VT_ARRAY | VT_UI1), S_OK);
  EXPECT_EQ(bytes.parray->rgsabound[0].cElements, 0u);
  OA(VariantClear)(&bytes);
}

// Every unit of the string goes into the bytes and back, zero units included; byte arrays of
// more than one dimension do not convert.
TEST_F(Convert, ByteArraysKeepTheWholeString) {
  const std::u16string text(u"ab\0cd", 5);
  VARIANT s, bytes, back;
  OA(VariantInit)(&s);
  OA(VariantInit)(&bytes);
  OA(VariantInit)(&back);
  s.vt = VT_BSTR;
  s.bstrVal = OA(SysAllocStringLen)(text.data(), 5);
  ASSERT_EQ(OA(VariantChangeTypeEx)(&bytes, &s, 0, 0, VT_ARRAY | VT_UI1), S_OK);
  ASSERT_EQ(bytes.parray->rgsabound[0].cElements, 10u);
  EXPECT_EQ(memcmp(bytes.parray->pvData, "a\0b\0\0\0c\0d\0", 10), 0);
  ASSERT_EQ(OA(VariantChangeTypeEx)(&back, &bytes, 0, 0, VT_BSTR), S_OK);
  ASSERT_EQ(OA(SysStringLen)(back.bstrVal), 5u);
  EXPECT_EQ(std::u16string(back.bstrVal, 5), text);
  OA(VariantClear)(&back);
  for (uint32_t dims : {2u, 3u}) {
    SCOPED_TRACE(dims);
    const SAFEARRAYBOUND b[3] = {{2, 0}, {2, 0}, {2, 0}};
    VARIANT many;
    OA(VariantInit)(&many);
    many.vt = VT_ARRAY | VT_UI1;
    many.parray = OA(SafeArrayCreate)(VT_UI1, dims, b);
    EXPECT_EQ(OA(VariantChangeTypeEx)(&back, &many, 0, 0, VT_BSTR), E_INVALIDARG);
    EXPECT_EQ(back.vt, VT_EMPTY);
    OA(VariantClear)(&many);
  }
  OA(VariantClear)(&bytes);
  OA(VariantClear)(&s);
}

TEST_F(Convert, ArraysOtherwiseAreBadTypes) {
  SAFEARRAYBOUND bound = {3, 0};
  VARIANT src, dest;
  OA(VariantInit)(&src);
  OA(VariantInit)(&dest);
  src.vt = VT_ARRAY | VT_I4;
  src.parray = OA(SafeArrayCreate)(VT_I4, 1, &bound);
  ASSERT_NE(src.parray, nullptr);
  EXPECT_EQ(OA(VariantChangeTypeEx)(&dest, &src, 0, 0, VT_I4), DISP_E_BADVARTYPE);
  EXPECT_EQ(OA(VariantChangeTypeEx)(&dest, &src, 0, 0, VT_EMPTY), DISP_E_BADVARTYPE);
  EXPECT_EQ(dest.vt, VT_EMPTY);
  EXPECT_EQ(OA(VariantChangeTypeEx)(&dest, &src, 0, 0, VT_ARRAY | VT_I4), S_OK);  // a copy
  EXPECT_NE(dest.parray, src.parray);
  OA(VariantClear)(&dest);
  OA(VariantClear)(&src);
}

TEST_F(Convert, ExhaustedHeap) {
  VARIANT src, dest;
  OA(VariantInit)(&src);
  OA(VariantInit)(&dest);
  src.vt = VT_I4;
  src.lVal = 12;
  heap_fail_at(1);
  EXPECT_EQ(OA(VariantChangeTypeEx)(&dest, &src, 0, 0, VT_BSTR), E_OUTOFMEMORY);
  EXPECT_EQ(dest.vt, VT_EMPTY);
  src.vt = VT_BSTR;
  src.bstrVal = OA(SysAllocString)(u"12");
  VARIANT ref;
  OA(VariantInit)(&ref);
  ref.vt = VT_BYREF | VT_BSTR;
  ref.byref = &src.bstrVal;
  heap_fail_at(1);  // the private copy of a referenced string
  EXPECT_EQ(OA(VariantChangeTypeEx)(&dest, &ref, 0, 0, VT_I4), E_OUTOFMEMORY);
  heap_fail_at(1);  // a string read in place needs no block
  EXPECT_EQ(OA(VariantChangeTypeEx)(&dest, &src, 0, 0, VT_I4), S_OK);
  EXPECT_EQ(dest.lVal, 12);
  heap_fail_at(1);  // the byte array's descriptor; the destination keeps its value
  EXPECT_EQ(OA(VariantChangeTypeEx)(&dest, &src, 0, 0, VT_ARRAY | VT_UI1), E_OUTOFMEMORY);
  EXPECT_EQ(dest.vt, VT_I4);
  heap_fail_at(2);  // its data block
  EXPECT_EQ(OA(VariantChangeTypeEx)(&dest, &src, 0, 0, VT_ARRAY | VT_UI1), E_OUTOFMEMORY);
  EXPECT_EQ(dest.lVal, 12);
  OA(VariantClear)(&src);
}

// Every export that writes a VARIANT releases what the destination held: it starts with a string
// of its own, and once it is cleared the heap holds as many blocks as before the row. (An in-place
// row converts the destination's own string.)
struct WriteRow {
  const char* name;
  HRESULT (*write)(VARIANT* dest);  // releases whatever else it makes
};

VARIANT string_variant(const char16_t* text) {
  VARIANT v = {};
  v.vt = VT_BSTR;
  v.bstrVal = OA(SysAllocString)(text);
  return v;
}

HRESULT change_and_clear(VARIANT* dest, VARIANT src, VARTYPE vt) {
  HRESULT hr = OA(VariantChangeTypeEx)(dest, &src, 0, 0, vt);
  OA(VariantClear)(&src);
  return hr;
}

const WriteRow kWriteRows[] = {
    {"string to bytes",
     [](VARIANT* d) { return change_and_clear(d, string_variant(u"AB"), VT_ARRAY | VT_UI1); }},
    {"string to bytes in place", [](VARIANT* d) { return OA(VariantChangeTypeEx)(d, d, 0, 0, VT_ARRAY | VT_UI1); }},
    {"bytes to string",
     [](VARIANT* d) {
       VARIANT bytes = {};
       change_and_clear(&bytes, string_variant(u"AB"), VT_ARRAY | VT_UI1);
       return change_and_clear(d, bytes, VT_BSTR);
     }},
    {"number to string", [](VARIANT* d) {
       VARIANT n = {};
       n.vt = VT_I4, n.lVal = 7;
       return change_and_clear(d, n, VT_BSTR);
     }},
    {"string to number in place", [](VARIANT* d) { return OA(VariantChangeTypeEx)(d, d, 0, 0, VT_I4); }},
    {"copy of a string",
     [](VARIANT* d) {
       VARIANT s = string_variant(u"copied");
       HRESULT hr = OA(VariantCopy)(d, &s);
       OA(VariantClear)(&s);
       return hr;
     }},
    {"copy of a number by reference",
     [](VARIANT* d) {
       int32_t n = 5;
       VARIANT ref = {};
       ref.vt = VT_BYREF | VT_I4, ref.byref = &n;
       return OA(VariantCopyInd)(d, &ref);
     }},
    {"copy of a string by reference",
     [](VARIANT* d) {
       BSTR s = OA(SysAllocString)(u"referenced");
       VARIANT ref = {};
       ref.vt = VT_BYREF | VT_BSTR, ref.byref = &s;
       HRESULT hr = OA(VariantCopyInd)(d, &ref);
       OA(SysFreeString)(s);
       return hr;
     }},
    {"copy of the destination's own string by reference",
     [](VARIANT* d) {
       VARIANT ref = {};
       ref.vt = VT_BYREF | VT_BSTR, ref.byref = &d->bstrVal;
       return OA(VariantCopyInd)(d, &ref);
     }},
};

TEST_F(Convert, WritesReleaseWhatTheDestinationHeld) {
  for (const WriteRow& r : kWriteRows) {
    SCOPED_TRACE(r.name);
    const int baseline = heap_live_blocks();
    VARIANT dest = string_variant(u"12");
    EXPECT_EQ(r.write(&dest), S_OK);
    OA(VariantClear)(&dest);
    EXPECT_EQ(heap_live_blocks(), baseline);
  }
}

}  // namespace
