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
  // Selects which of the other three fields make() reads. Types made with of() use none of them.
  VARTYPE vt;
  // Sixty-four bits wide so that 4294967295 for VT_UI4 and raw currency amounts such as
  // 29584660000 both fit.
  int64_t i;
  // Held as a double for VT_R4 too; make() narrows it to float.
  double r;
  // A nullptr here becomes a NULL BSTR, because SysAllocString returns NULL for it.
  const char16_t* s;
};
// The builders take a plain signed number, and make() cuts it to the width of the type: i1(-1) is
// stored as the byte 0xFF.
Src i1(int v) { return {VT_I1, v, 0, nullptr}; }
Src ui1(int v) { return {VT_UI1, v, 0, nullptr}; }
Src i2(int v) { return {VT_I2, v, 0, nullptr}; }
Src ui2(int v) { return {VT_UI2, v, 0, nullptr}; }
Src i4(int64_t v) { return {VT_I4, v, 0, nullptr}; }
// The parameter has 64 bits because 4294967295 does not fit a 32-bit int.
Src ui4(int64_t v) { return {VT_UI4, v, 0, nullptr}; }
// Stores the given bits, not a normalised truth value: boolean(1) holds 1, and its row expects the
// text "-1" all the same.
Src boolean(int v) { return {VT_BOOL, v, 0, nullptr}; }
// Takes the stored integer, which counts ten-thousandths: cy_raw(25000) is 2.5 and cy_raw(-1) is
// -0.0001.
Src cy_raw(int64_t raw) { return {VT_CY, raw, 0, nullptr}; }
Src r4(double v) { return {VT_R4, 0, v, nullptr}; }
Src r8(double v) { return {VT_R8, 0, v, nullptr}; }
Src date(double v) { return {VT_DATE, 0, v, nullptr}; }
Src str(const char16_t* s) { return {VT_BSTR, 0, 0, s}; }
Src of(VARTYPE vt) { return {vt, 0, 0, nullptr}; }  // a record with zero data

// Builds the source record for a row. For VT_BSTR the caller owns the new string and must clear
// the record; the other types made here own nothing. A type without a case, such as 20, keeps its
// code and zero data, which the refusal rows need.
VARIANT make(const Src& s) {
  VARIANT v;
  memset(&v, 0, sizeof v);
  v.vt = s.vt;
  switch (s.vt) {
    // Signed and unsigned types of one width share a member, since the cast keeps the low bits and
    // the reader picks the sign: -1 becomes 0xFF, which is -1 as VT_I1 and 255 as VT_UI1.
    case VT_I1: case VT_UI1: v.bVal = (uint8_t)s.i; break;
    case VT_I2: case VT_UI2: case VT_BOOL: v.uiVal = (uint16_t)s.i; break;
    case VT_I4: case VT_UI4: case VT_ERROR: v.ulVal = (uint32_t)s.i; break;
    case VT_CY: v.cyVal.int64 = s.i; break;
    // The rounding to float happens here, so r4(0.1) really holds 0.100000001490116..., the value
    // its VT_R8 row expects.
    case VT_R4: v.fltVal = (float)s.r; break;
    case VT_R8: case VT_DATE: v.dblVal = s.r; break;
    case VT_BSTR: v.bstrVal = OA(SysAllocString)(s.s); break;
  }
  return v;
}

// The expected value on success: integer targets compare i, reals r (NaN matches NaN), strings s.
struct Want {
  // Compared with the result member after widening, so VT_BOOL true is -1, and VT_CY is given as
  // its raw count of ten-thousandths.
  int64_t i;
  double r;
  // Plain narrow text. An empty text also demands that the result be a NULL string.
  const char* s;
};
Want integer(int64_t v) { return {v, 0, nullptr}; }
Want real(double v) { return {0, v, nullptr}; }
Want text(const char* s) { return {0, 0, s}; }
// For rows with nothing to compare: failures, and the targets VT_EMPTY and VT_NULL, which
// check_value() passes over.
const Want kNone = {0, 0, nullptr};

// One conversion and its outcome. The want field is looked at only when the call returns S_OK; on
// failure the result code decides which state the destination must be in.
struct Row {
  Src src;
  VARTYPE target;
  HRESULT hr;
  Want want;
};

// The two number errors are distinct. Going from a real to an integer, 9.2e18 still fits 64 bits
// and fails the target's range check with DISP_E_OVERFLOW, while 1e19, -2^63, NaN and infinity
// give E_INVALIDARG.
const HRESULT kMismatch = DISP_E_TYPEMISMATCH, kOverflow = DISP_E_OVERFLOW, kBadArg = E_INVALIDARG,
              kBadVt = DISP_E_BADVARTYPE;
const double kNaN = NAN, kInf = INFINITY;

// Rows are independent, so they can be added in any order. Expected reals are exact doubles:
// 16777217 needs 25 bits, so as VT_R4 it must come back as 16777216. Rounding comes before the
// range check: 32767.4 becomes 32767 and fits VT_I2, while 32767.5 ties to the even 32768 and
// overflows. Currency follows the same tie rule, raw 25000 (2.5) giving 2 and raw 35000 (3.5)
// giving 4. Going to currency, 1.23456 x 10000 is 12345.6, stored as 12346.
const Row kRows[] = {
    // VT_EMPTY, VT_NULL and the types that convert to nothing.
    {of(VT_EMPTY), VT_BSTR, S_OK, text("")},
    {of(VT_EMPTY), VT_I4, S_OK, integer(0)},
    {of(VT_EMPTY), VT_BOOL, S_OK, integer(0)},
    {of(VT_EMPTY), VT_NULL, S_OK, kNone},
    {of(VT_EMPTY), VT_DISPATCH, kMismatch, kNone},
    {of(VT_NULL), VT_NULL, S_OK, kNone},
    {of(VT_NULL), VT_EMPTY, kMismatch, kNone},
    {of(VT_NULL), VT_I4, kMismatch, kNone},
    {of(VT_UNKNOWN), VT_EMPTY, S_OK, kNone},
    {of(VT_UNKNOWN), VT_I4, kMismatch, kNone},
    {of(VT_DISPATCH), VT_EMPTY, kMismatch, kNone},
    {of(VT_ERROR), VT_I4, kMismatch, kNone},
    {i4(5), VT_EMPTY, S_OK, kNone},
    {str(u"x"), VT_NULL, S_OK, kNone},
    {i4(5), VT_ERROR, kMismatch, kNone},
    {i4(5), VT_UNKNOWN, kMismatch, kNone},
    {i4(5), VT_DECIMAL, kMismatch, kNone},
    {i4(5), 20, kMismatch, kNone},
    {i4(5), VT_BYREF | VT_I2, kMismatch, kNone},
    // Integers between themselves: exact or DISP_E_OVERFLOW.
    {i4(70000), VT_I2, kOverflow, kNone},
    {i4(-1), VT_UI4, kOverflow, kNone},
    {i4(-32768), VT_I2, S_OK, integer(-32768)},
    {i1(-1), VT_I4, S_OK, integer(-1)},
    {i1(-1), VT_UI1, kOverflow, kNone},
    {ui1(255), VT_I1, kOverflow, kNone},
    {ui2(65535), VT_I2, kOverflow, kNone},
    {ui4(4294967295), VT_I4, kOverflow, kNone},
    {ui4(4294967295), VT_R8, S_OK, real(4294967295.0)},
    {i4(16777217), VT_R4, S_OK, real(16777216.0)},
    {i4(-7), VT_CY, S_OK, integer(-70000)},
    {i2(-1), VT_BOOL, S_OK, integer(-1)},
    {ui1(0), VT_BOOL, S_OK, integer(0)},
    // VT_BOOL: the stored bits, no range check.
    {boolean(-1), VT_UI1, S_OK, integer(255)},
    {boolean(-1), VT_I1, S_OK, integer(-1)},
    {boolean(-1), VT_UI2, S_OK, integer(65535)},
    {boolean(-1), VT_UI4, S_OK, integer(4294967295)},
    {boolean(-1), VT_I4, S_OK, integer(-1)},
    {boolean(-1), VT_R8, S_OK, real(-1)},
    {boolean(-1), VT_R4, S_OK, real(-1)},
    {boolean(-1), VT_CY, S_OK, integer(-10000)},
    {boolean(-1), VT_DATE, S_OK, real(-1)},
    {boolean(0), VT_CY, S_OK, integer(0)},
    // Reals to integers: round to nearest, ties to even, then the range check.
    {r8(2.5), VT_I4, S_OK, integer(2)},
    {r8(3.5), VT_I4, S_OK, integer(4)},
    {r8(-0.5), VT_I4, S_OK, integer(0)},
    {r8(-2.5), VT_I2, S_OK, integer(-2)},
    {r8(32767.4), VT_I2, S_OK, integer(32767)},
    {r8(32767.5), VT_I2, kOverflow, kNone},
    {r8(255.5), VT_UI1, kOverflow, kNone},
    {r8(-0.4), VT_UI1, S_OK, integer(0)},
    {r8(4294967295.4), VT_UI4, S_OK, integer(4294967295)},
    {r8(1e10), VT_I4, kOverflow, kNone},
    {r8(9.2e18), VT_I4, kOverflow, kNone},
    {r8(1e19), VT_I4, kBadArg, kNone},
    {r8(-9223372036854775808.0), VT_I4, kBadArg, kNone},
    {r8(kNaN), VT_I4, kBadArg, kNone},
    {r8(kInf), VT_UI1, kBadArg, kNone},
    {r4(2.5), VT_I2, S_OK, integer(2)},
    {date(1.5), VT_I4, S_OK, integer(2)},
    // Reals to reals.
    {r8(1e300), VT_R4, kOverflow, kNone},
    {r8(3.4028235e38), VT_R4, S_OK, real(3.4028234663852886e38)},
    {r8(kInf), VT_R4, S_OK, real(kInf)},
    {r8(kNaN), VT_R4, S_OK, real(kNaN)},
    {r8(0.1), VT_R4, S_OK, real(0.100000001490116119384765625)},
    {r8(1e-50), VT_R4, S_OK, real(0)},
    {r4(0.1), VT_R8, S_OK, real(0.100000001490116119384765625)},
    {date(2.25), VT_R8, S_OK, real(2.25)},
    // To VT_CY: value x 10000 rounded; out of range is DISP_E_OVERFLOW.
    {r8(9e14), VT_CY, S_OK, integer(9000000000000000000)},
    {r8(1e15), VT_CY, kOverflow, kNone},
    {r8(-1e15), VT_CY, kOverflow, kNone},
    {r8(1.23456), VT_CY, S_OK, integer(12346)},
    {r8(-1.23456), VT_CY, S_OK, integer(-12346)},
    {r8(kInf), VT_CY, kOverflow, kNone},
    {r8(kNaN), VT_CY, kBadArg, kNone},
    {r4(0.5), VT_CY, S_OK, integer(5000)},
    // From VT_CY.
    {cy_raw(25000), VT_I4, S_OK, integer(2)},
    {cy_raw(35000), VT_I4, S_OK, integer(4)},
    {cy_raw(-25000), VT_I4, S_OK, integer(-2)},
    {cy_raw(-5000), VT_I4, S_OK, integer(0)},
    {cy_raw(-15000), VT_I4, S_OK, integer(-2)},
    {cy_raw(327675000), VT_I2, kOverflow, kNone},
    {cy_raw(12345), VT_R8, S_OK, real(1.2345)},
    {cy_raw(12345), VT_R4, S_OK, real(1.2345000505447388)},
    {cy_raw(1), VT_BOOL, S_OK, integer(-1)},
    {cy_raw(0), VT_BOOL, S_OK, integer(0)},
    {cy_raw(-6574340000), VT_DATE, S_OK, real(-657434)},
    {cy_raw(-6574340001), VT_DATE, kOverflow, kNone},
    {cy_raw(29584660000), VT_DATE, kOverflow, kNone},
    {cy_raw(15000), VT_DATE, S_OK, real(1.5)},
    // To VT_DATE: -657434 <= v < 2958466 where checked; beyond is DISP_E_OVERFLOW.
    {r8(3000000.0), VT_DATE, kOverflow, kNone},
    {r8(-657434.0), VT_DATE, S_OK, real(-657434)},
    {r8(-657434.5), VT_DATE, kOverflow, kNone},
    {r8(2958465.99), VT_DATE, S_OK, real(2958465.99)},
    {r8(kNaN), VT_DATE, kBadArg, kNone},
    {r8(kInf), VT_DATE, kOverflow, kNone},
    {ui4(3000000), VT_DATE, S_OK, real(3000000)},
    {i4(3000000), VT_DATE, kOverflow, kNone},
    {i4(-657435), VT_DATE, kOverflow, kNone},
    {ui2(65535), VT_DATE, S_OK, real(65535)},
    {i2(-32768), VT_DATE, S_OK, real(-32768)},
    // To VT_BOOL.
    {r8(0.0), VT_BOOL, S_OK, integer(0)},
    {r8(-0.0), VT_BOOL, S_OK, integer(0)},
    {r8(1e-300), VT_BOOL, S_OK, integer(-1)},
    {r8(kInf), VT_BOOL, S_OK, integer(-1)},
    {r8(kNaN), VT_BOOL, kBadArg, kNone},
    // To VT_BSTR.
    {i4(-42), VT_BSTR, S_OK, text("-42")},
    {ui4(4294967295), VT_BSTR, S_OK, text("4294967295")},
    {i1(-128), VT_BSTR, S_OK, text("-128")},
    {boolean(-1), VT_BSTR, S_OK, text("-1")},
    {boolean(1), VT_BSTR, S_OK, text("-1")},
    {boolean(0), VT_BSTR, S_OK, text("0")},
    {r8(1234.5), VT_BSTR, S_OK, text("1234.5")},
    {r8(0.0001), VT_BSTR, S_OK, text("0.0001")},
    {r8(0.00001), VT_BSTR, S_OK, text("1E-5")},
    {r8(1e15), VT_BSTR, S_OK, text("1E15")},
    {r8(123456789012345.0), VT_BSTR, S_OK, text("123456789012345")},
    {r8(1.0 / 3), VT_BSTR, S_OK, text("0.333333333333333")},
    {r8(-2.0 / 3), VT_BSTR, S_OK, text("-0.666666666666667")},
    {r8(123456789012345678.0), VT_BSTR, S_OK, text("1.23456789012346E17")},
    {r8(-1.5e-300), VT_BSTR, S_OK, text("-1.5E-300")},
    {r8(0.0), VT_BSTR, S_OK, text("0")},
    {r8(kNaN), VT_BSTR, S_OK, text("NAN")},
    {r8(-kInf), VT_BSTR, S_OK, text("-INF")},
    {r4(0.1), VT_BSTR, S_OK, text("0.100000001490116")},
    {cy_raw(123450000), VT_BSTR, S_OK, text("12345")},
    {cy_raw(-1), VT_BSTR, S_OK, text("-0.0001")},
    {cy_raw(125000), VT_BSTR, S_OK, text("12.5")},
    {date(0.75), VT_BSTR, S_OK, text("6:00:00 pm")},
    {date(1.75), VT_BSTR, S_OK, text("12/31/99 6:00:00 pm")},
    {date(0.0), VT_BSTR, S_OK, text("12:00:00 am")},
    {date(-0.5), VT_BSTR, S_OK, text("12:00:00 pm")},
    {date(37623.0), VT_BSTR, S_OK, text("1/2/03")},
    {date(3000000.0), VT_BSTR, kBadArg, kNone},
    // From VT_BSTR: the parsers; rejected text is DISP_E_TYPEMISMATCH, a number beyond the target
    // DISP_E_OVERFLOW.
    {str(u"12345678901"), VT_I4, kOverflow, kNone},
    {str(u"-2147483649"), VT_I2, kOverflow, kNone},
    {str(u"12x4"), VT_I4, kMismatch, kNone},
    {str(u"40000"), VT_I2, kOverflow, kNone},
    {str(u"-129"), VT_I1, kOverflow, kNone},
    {str(u"$FF"), VT_UI1, S_OK, integer(255)},
    {str(u"$FFFFFFFF"), VT_I4, S_OK, integer(-1)},
    {str(u"$FFFFFFFF"), VT_UI2, kOverflow, kNone},
    {str(u"abc"), VT_R8, kMismatch, kNone},
    {str(u"4294967295"), VT_UI4, S_OK, integer(4294967295)},
    {str(u"$FFFFFFFF"), VT_UI4, S_OK, integer(4294967295)},
    {str(u"-1"), VT_UI4, kOverflow, kNone},
    {str(u"-$1"), VT_UI4, kOverflow, kNone},
    {str(u"x1"), VT_UI4, kMismatch, kNone},
    {str(u"99999999999999999999"), VT_UI4, kOverflow, kNone},
    {str(u" 1.5e3 "), VT_R8, S_OK, real(1500)},
    {str(u"1e400"), VT_R8, kOverflow, kNone},
    {str(u"1e39"), VT_R4, kOverflow, kNone},
    {str(u"0.1"), VT_R4, S_OK, real(0.100000001490116119384765625)},
    {str(u"1.23456"), VT_CY, S_OK, integer(12346)},
    {str(u"922337203685477.5808"), VT_CY, kOverflow, kNone},
    {str(u"-922337203685477.5808"), VT_CY, kOverflow, kNone},
    {str(u"12a"), VT_CY, kMismatch, kNone},
    {str(u"1/2/2003"), VT_DATE, S_OK, real(37623)},
    {str(u"4:05 xyz"), VT_DATE, kMismatch, kNone},
    {str(u"true"), VT_BOOL, S_OK, integer(-1)},
    {str(u"0"), VT_BOOL, S_OK, integer(0)},
    {str(u"maybe"), VT_BOOL, kMismatch, kNone},
    {str(u"AB"), VT_BSTR, S_OK, text("AB")},
    {str(nullptr), VT_I4, kMismatch, kNone},
    // Types the copy refuses: DISP_E_BADVARTYPE before the destination is touched.
    {of(VT_VARIANT), VT_I4, kBadVt, kNone},
    {of(VT_DECIMAL), VT_I4, kBadVt, kNone},
    {of(15), VT_EMPTY, kBadVt, kNone},
    {of(20), VT_BSTR, kBadVt, kNone},
    {of(0x1003), VT_I4, kBadVt, kNone},
};

// Narrows each unit to one char, so it suits ASCII results only. It goes by the stored length, so
// zero units are kept. NULL reads as "", which means a caller that must tell NULL from an empty
// block has to look at the pointer.
std::string text_of(BSTR s) {
  std::string out;
  for (uint32_t i = 0; s && i < OA(SysStringLen)(s); ++i) out += (char)s[i];
  return out;
}

// Stricter than == in one way and looser in another: 0.0 and -0.0 differ by their sign bit, and
// two NaNs count as equal. A row that expects real(0) therefore refuses a negative zero.
bool same_real(double a, double b) { return (isnan(a) && isnan(b)) || (a == b && signbit(a) == signbit(b)); }

// Reads the member that belongs to the target type, so it is meaningful only after S_OK. A target
// without a case gets no value check, just the caller's check of the type code.
void check_value(const VARIANT& d, VARTYPE target, const Want& w) {
  switch (target) {
    // The signed member matters: the bits 0xFF must read as -1 here but as 255 for VT_UI1, as the
    // two VT_BOOL rows with -1 show.
    case VT_I1: EXPECT_EQ(d.cVal, w.i); break;
    case VT_UI1: EXPECT_EQ(d.bVal, w.i); break;
    case VT_I2: case VT_BOOL: EXPECT_EQ(d.iVal, w.i); break;
    case VT_UI2: EXPECT_EQ(d.uiVal, w.i); break;
    case VT_I4: EXPECT_EQ(d.lVal, w.i); break;
    case VT_UI4: EXPECT_EQ(d.ulVal, w.i); break;
    case VT_CY: EXPECT_EQ(d.cyVal.int64, w.i); break;
    // Widening a float to double is exact, so the table gives the float's full value, such as
    // 3.4028234663852886e38, and no tolerance is needed.
    case VT_R4: EXPECT_TRUE(same_real(d.fltVal, w.r)) << d.fltVal; break;
    case VT_R8: case VT_DATE: EXPECT_TRUE(same_real(d.dblVal, w.r)) << d.dblVal; break;
    case VT_BSTR:
      EXPECT_EQ(text_of(d.bstrVal), w.s);
      // text_of() gives "" for NULL and for an allocated empty string alike, so the pointer is
      // checked as well.
      if (!*w.s) {
        EXPECT_EQ(d.bstrVal, nullptr);
      }
      break;
  }
}

// Tells the table test which kind of DISP_E_BADVARTYPE to expect. The flag bits are masked off
// first, so 0x1003 counts as its base code 3 and returns false: that row expects an emptied
// destination, not an untouched one.
bool refused_by_copy(VARTYPE vt) {
  unsigned low = vt & VT_TYPEMASK;
  return low == VT_VARIANT || low == VT_DECIMAL || low == 15 || low > VT_LAST_KNOWN;
}

// Runs each row with a fresh source and destination, then checks the result code, the
// destination's type and its value, or the state a failure must leave behind.
TEST_F(Convert, SourceByTargetTable) {
  for (const Row& r : kRows) {
    // Names the row when a check fails. The source text is not included, so VT_BSTR rows show
    // zeros as their value and are told apart by target and order.
    SCOPED_TRACE("source vt " + std::to_string(r.src.vt) + " value " + std::to_string(r.src.i) + "/" +
                 std::to_string(r.src.r) + " -> vt " + std::to_string(r.target));
    VARIANT src = make(r.src), dest;
    memset(&dest, 0, sizeof dest);
    // The destination starts as a number with a recognisable pattern. That separates the two
    // failure outcomes: untouched keeps VT_I4 and the pattern, emptied shows VT_EMPTY and 0. A
    // number owns nothing, so overwriting it cannot leak.
    dest.vt = VT_I4;
    dest.lVal = 0x5A5A5A5A;
    HRESULT hr = OA(VariantChangeTypeEx)(&dest, &src, 0x409, 0, r.target);
    EXPECT_EQ(hr, r.hr);
    if (hr == S_OK) {
      EXPECT_EQ(dest.vt, r.target);
      check_value(dest, r.target, r.want);
    } else if (r.hr == kBadVt && refused_by_copy(r.src.vt)) {  // refused before any change: the destination untouched
      EXPECT_EQ(dest.vt, VT_I4);
      EXPECT_EQ(dest.lVal, 0x5A5A5A5A);
    } else {
      // Any other failure empties the destination, so a caller loses its old value even though the
      // conversion did not succeed.
      EXPECT_EQ(dest.vt, VT_EMPTY);
      EXPECT_EQ(dest.lVal, 0);
    }
    OA(VariantClear)(&dest);
    // Only a string source owns a block. The other sources hold plain data, and some carry type
    // codes that are not valid at all, so they are left alone.
    if (src.vt == VT_BSTR) OA(VariantClear)(&src);
  }
}

TEST_F(Convert, VariantChangeTypeIsTheUserDefaultLocale) {
  VARIANT src, dest;
  OA(VariantInit)(&src);
  OA(VariantInit)(&dest);
  src.vt = VT_R8;
  src.dblVal = 2.5;
  // The form without a locale argument. All sixteen flag bits are set, and the conversion must
  // still succeed.
  EXPECT_EQ(OA(VariantChangeType)(&dest, &src, 0xFFFF, VT_BSTR), S_OK);
  EXPECT_EQ(text_of(dest.bstrVal), "2.5");
  OA(VariantClear)(&dest);
}

// The steps share one destination and build on each other: a later check looks at the type an
// earlier step left there. No clearing is needed in between, since the destination only ever holds
// numbers or a borrowed pointer.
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
  // Reading through the reference must leave the source as it was, still pointing at the same
  // variable.
  EXPECT_EQ(src.vt, VT_BYREF | VT_I2);
  EXPECT_EQ(src.byref, &referenced);
  // An equal type code is a plain copy: the reference, not the value.
  int32_t target = 5;
  src.vt = VT_BYREF | VT_I4;
  src.byref = &target;
  EXPECT_EQ(OA(VariantChangeTypeEx)(&dest, &src, 0, 0, VT_BYREF | VT_I4), S_OK);
  EXPECT_EQ(dest.vt, VT_BYREF | VT_I4);
  EXPECT_EQ(dest.byref, &target);
  // The destination now holds a reference to target. Replacing it must not disturb target, whose
  // value 5 is what this call reads.
  EXPECT_EQ(OA(VariantChangeTypeEx)(&dest, &src, 0, 0, VT_I4), S_OK);
  EXPECT_EQ(dest.vt, VT_I4);
  EXPECT_EQ(dest.lVal, 5);
  // The same base type through a reference keeps the value as it is.
  double r = 1e300;
  // 1e300 is far beyond the date range that the table enforces for a VT_R8 source, so S_OK shows
  // that no range check runs when the base types agree.
  src.vt = VT_BYREF | VT_DATE;
  src.byref = &r;
  EXPECT_EQ(OA(VariantChangeTypeEx)(&dest, &src, 0, 0, VT_DATE), S_OK);
  EXPECT_EQ(dest.dblVal, 1e300);
  // A by-reference array or VT_VARIANT is refused by the copy, the destination untouched.
  src.vt = VT_BYREF | VT_VARIANT;
  EXPECT_EQ(OA(VariantChangeTypeEx)(&dest, &src, 0, 0, VT_I4), E_INVALIDARG);
  // VT_DATE is left over from the step before.
  EXPECT_EQ(dest.vt, VT_DATE);
  BSTR referenced_text = OA(SysAllocString)(u"17");
  src.vt = VT_BYREF | VT_BSTR;
  src.byref = &referenced_text;
  EXPECT_EQ(OA(VariantChangeTypeEx)(&dest, &src, 0, 0, VT_UI1), S_OK);
  EXPECT_EQ(dest.bVal, 17);
  // The referenced string still belongs to this test. The conversion works on a private copy and
  // must not have freed it.
  OA(SysFreeString)(referenced_text);
}

TEST_F(Convert, InPlaceReleasesTheOldString) {
  VARIANT v;
  OA(VariantInit)(&v);
  v.vt = VT_BSTR;
  v.bstrVal = OA(SysAllocString)(u"-12");
  // Source and destination are the same record, so the text has to be parsed before the string is
  // released.
  EXPECT_EQ(OA(VariantChangeTypeEx)(&v, &v, 0, 0, VT_I4), S_OK);
  EXPECT_EQ(v.vt, VT_I4);
  EXPECT_EQ(v.lVal, -12);  // the fixture sees the string's block gone
  // The other direction: the number must be read before the new string pointer is written over it.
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
  // A borrowed pointer to the array that bytes owns. The test edits the element count through it,
  // and it is valid only until bytes is cleared.
  SAFEARRAY* psa = bytes.parray;
  EXPECT_EQ(psa->cDims, 1);
  EXPECT_EQ(psa->cbElements, 1u);
  // Two units of two bytes each; the terminating zero is not copied into the array.
  EXPECT_EQ(psa->rgsabound[0].cElements, 4u);
  EXPECT_EQ(psa->rgsabound[0].lLbound, 0);
  EXPECT_EQ(psa->cLocks, 0);
  // The low byte comes first, so 0x0041 is stored as 41 00.
  EXPECT_EQ(memcmp(psa->pvData, "\x41\x00\x42\x00", 4), 0);
  ASSERT_EQ(OA(VariantChangeTypeEx)(&back, &bytes, 0, 0, VT_BSTR), S_OK);
  EXPECT_EQ(back.vt, VT_BSTR);
  EXPECT_EQ(text_of(back.bstrVal), "AB");
  EXPECT_EQ(psa->cLocks, 0);
  OA(VariantClear)(&back);
  // An odd count gives the last unit a zero high byte; other targets and in place are refused.
  psa->rgsabound[0].cElements = 3;
  // Three bytes round up to two units: 41 00 gives 0x0041, and the lone 42 gives 0x0042.
  ASSERT_EQ(OA(VariantChangeTypeEx)(&back, &bytes, 0, 0, VT_BSTR), S_OK);
  EXPECT_EQ(OA(SysStringLen)(back.bstrVal), 2u);
  EXPECT_EQ(back.bstrVal[1], 0x42);
  OA(VariantClear)(&back);
  EXPECT_EQ(OA(VariantChangeTypeEx)(&back, &bytes, 0, 0, VT_I4), E_INVALIDARG);
  // Equal type codes do not make this a plain copy, as they do for VT_ARRAY | VT_I4 in
  // ArraysOtherwiseAreBadTypes: from a byte array, a string is the only target these tests see
  // succeed.
  EXPECT_EQ(OA(VariantChangeTypeEx)(&back, &bytes, 0, 0, VT_ARRAY | VT_UI1), E_INVALIDARG);
  EXPECT_EQ(OA(VariantChangeTypeEx)(&bytes, &bytes, 0, 0, VT_BSTR), E_INVALIDARG);
  // No bytes give the NULL string, and the call still reports S_OK.
  psa->rgsabound[0].cElements = 0;
  ASSERT_EQ(OA(VariantChangeTypeEx)(&back, &bytes, 0, 0, VT_BSTR), S_OK);
  EXPECT_EQ(back.bstrVal, nullptr);
  psa->rgsabound[0].cElements = 4;
  OA(SafeArrayLock)(psa);  // a locked array still converts: the lock count comes back
  ASSERT_EQ(OA(VariantChangeTypeEx)(&back, &bytes, 0, 0, VT_BSTR), S_OK);
  EXPECT_EQ(psa->cLocks, 1);
  // The lock taken above must be dropped before bytes is cleared, because a locked array cannot be
  // destroyed.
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
  // The length is given because a constructor taking the literal alone would stop at the embedded
  // zero and keep only "ab".
  const std::u16string text(u"ab\0cd", 5);
  VARIANT s, bytes, back;
  OA(VariantInit)(&s);
  OA(VariantInit)(&bytes);
  OA(VariantInit)(&back);
  s.vt = VT_BSTR;
  // SysAllocString would also stop at the zero unit, so the length goes in explicitly.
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
    // Both dimension counts use this one list: SafeArrayCreate reads the first two or all three
    // entries.
    const SAFEARRAYBOUND b[3] = {{2, 0}, {2, 0}, {2, 0}};
    VARIANT many;
    OA(VariantInit)(&many);
    many.vt = VT_ARRAY | VT_UI1;
    many.parray = OA(SafeArrayCreate)(VT_UI1, dims, b);
    EXPECT_EQ(OA(VariantChangeTypeEx)(&back, &many, 0, 0, VT_BSTR), E_INVALIDARG);
    // The destination was cleared before the loop and must still be empty after the refusal.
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
  // Even VT_EMPTY is refused for an array, though a plain number converts to it.
  EXPECT_EQ(OA(VariantChangeTypeEx)(&dest, &src, 0, 0, VT_EMPTY), DISP_E_BADVARTYPE);
  EXPECT_EQ(dest.vt, VT_EMPTY);
  EXPECT_EQ(OA(VariantChangeTypeEx)(&dest, &src, 0, 0, VT_ARRAY | VT_I4), S_OK);  // a copy
  // The copy has its own descriptor, so each record is cleared by itself.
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
  // Makes the next allocation fail, and just that one: the SysAllocString a few lines down
  // succeeds again. Each case therefore arms its own failure right before the call it tests.
  heap_fail_at(1);
  EXPECT_EQ(OA(VariantChangeTypeEx)(&dest, &src, 0, 0, VT_BSTR), E_OUTOFMEMORY);
  EXPECT_EQ(dest.vt, VT_EMPTY);
  src.vt = VT_BSTR;
  src.bstrVal = OA(SysAllocString)(u"12");
  VARIANT ref;
  OA(VariantInit)(&ref);
  ref.vt = VT_BYREF | VT_BSTR;
  // Points into src, so src must keep its string until this conversion is done.
  ref.byref = &src.bstrVal;
  heap_fail_at(1);  // the private copy of a referenced string
  EXPECT_EQ(OA(VariantChangeTypeEx)(&dest, &ref, 0, 0, VT_I4), E_OUTOFMEMORY);
  heap_fail_at(1);  // a string read in place needs no block
  // The failure is still armed here. S_OK shows that the call allocated nothing, for otherwise it
  // would have returned E_OUTOFMEMORY.
  EXPECT_EQ(OA(VariantChangeTypeEx)(&dest, &src, 0, 0, VT_I4), S_OK);
  EXPECT_EQ(dest.lVal, 12);
  heap_fail_at(1);  // the byte array's descriptor; the destination keeps its value
  EXPECT_EQ(OA(VariantChangeTypeEx)(&dest, &src, 0, 0, VT_ARRAY | VT_UI1), E_OUTOFMEMORY);
  EXPECT_EQ(dest.vt, VT_I4);
  heap_fail_at(2);  // its data block
  // The descriptor exists by the time the data block fails, so the conversion has to give it back
  // and still leave the destination alone.
  EXPECT_EQ(OA(VariantChangeTypeEx)(&dest, &src, 0, 0, VT_ARRAY | VT_UI1), E_OUTOFMEMORY);
  EXPECT_EQ(dest.lVal, 12);
  OA(VariantClear)(&src);
}

// Every export that writes a VARIANT releases what the destination held: it starts with a string
// of its own, and once it is cleared the heap holds as many blocks as before the row. (An in-place
// row converts the destination's own string.)
struct WriteRow {
  const char* name;
  // Called with a destination that already holds a string. The test requires S_OK from each row.
  HRESULT (*write)(VARIANT* dest);  // releases whatever else it makes
};

// The caller owns the string and must clear the record or hand it to change_and_clear().
VARIANT string_variant(const char16_t* text) {
  VARIANT v = {};
  v.vt = VT_BSTR;
  v.bstrVal = OA(SysAllocString)(text);
  return v;
}

// Takes over the source: the record is passed by value, but the string or array behind it is
// shared with the caller's copy and released here. The caller must not clear its own copy
// afterwards.
HRESULT change_and_clear(VARIANT* dest, VARIANT src, VARTYPE vt) {
  HRESULT hr = OA(VariantChangeTypeEx)(dest, &src, 0, 0, vt);
  OA(VariantClear)(&src);
  return hr;
}

// The lambdas capture nothing, so they convert to plain function pointers.
const WriteRow kWriteRows[] = {
    {"string to bytes",
     [](VARIANT* d) { return change_and_clear(d, string_variant(u"AB"), VT_ARRAY | VT_UI1); }},
    {"string to bytes in place", [](VARIANT* d) { return OA(VariantChangeTypeEx)(d, d, 0, 0, VT_ARRAY | VT_UI1); }},
    {"bytes to string",
     [](VARIANT* d) {
       VARIANT bytes = {};
       // Leaves a byte array in bytes, which the next call takes over and clears.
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
       // Clearing the source before the test looks at the destination means that the copy must
       // have a block of its own.
       OA(VariantClear)(&s);
       return hr;
     }},
    {"copy of a number by reference",
     [](VARIANT* d) {
       // A local is enough: VariantCopyInd fetches the value, so the destination keeps no pointer
       // to n.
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
       // The test's own string goes away here, while the destination keeps its separate copy.
       OA(SysFreeString)(s);
       return hr;
     }},
    {"copy of the destination's own string by reference",
     [](VARIANT* d) {
       VARIANT ref = {};
       // The source points at the destination's own string field. The new string has to be made
       // before the old one is released, or the copy would read a freed block.
       ref.vt = VT_BYREF | VT_BSTR, ref.byref = &d->bstrVal;
       return OA(VariantCopyInd)(d, &ref);
     }},
};

TEST_F(Convert, WritesReleaseWhatTheDestinationHeld) {
  for (const WriteRow& r : kWriteRows) {
    SCOPED_TRACE(r.name);
    // Taken before the destination gets its string. An old string that was never released would
    // show up as one block too many at the end of the row.
    const int baseline = heap_live_blocks();
    // The text must be a number, since one row converts it to VT_I4 in place.
    VARIANT dest = string_variant(u"12");
    EXPECT_EQ(r.write(&dest), S_OK);
    // Releases the new value, so any block above the baseline is one that the write left behind.
    OA(VariantClear)(&dest);
    EXPECT_EQ(heap_live_blocks(), baseline);
  }
}

}  // namespace
