// text_test.cpp -- the text exports as rows (text, result, what the output holds), against the
// kit's OleAut32.
#include "every_day.h"
#include "oatest.h"

#if OA_TARGET32
#include "stdcall.h"
#endif

#include <stdio.h>
#include <string.h>
#include <time.h>

#include <string>

namespace {

using TextExports = OaTest;

enum class Parser { i4, r8, r4, date, cy, boolean };

const int64_t kUntouched = 0x5A5A5A5A5A5A5A5A;

// One parse: the output starts as kUntouched, and after the call holds 'out' (an integer, or the
// bit pattern of a double for r8 and date).
struct ParseRow {
  Parser parser;
  const char16_t* text;
  HRESULT hr;
  int64_t out;
};

int64_t bits(double v) {
  int64_t b;
  memcpy(&b, &v, 8);
  return b;
}

int64_t run_parser(Parser p, const char16_t* text, HRESULT* hr) {
  int64_t out = kUntouched;
  void* slot = &out;
  *hr = S_OK;
  switch (p) {
    case Parser::i4: *hr = OA(VarI4FromStr)(text, 0x409, 0, static_cast<int32_t*>(slot)); break;
    case Parser::r8: *hr = OA(VarR8FromStr)(text, 0x409, 0, static_cast<double*>(slot)); break;
    case Parser::r4: *hr = OA(VarR4FromStr)(text, 0x409, 0, static_cast<float*>(slot)); break;
    case Parser::date: *hr = OA(VarDateFromStr)(text, 0x409, 0, static_cast<DATE*>(slot)); break;
    case Parser::cy: *hr = OA(VarCyFromStr)(text, 0x409, 0, static_cast<CY*>(slot)); break;
    case Parser::boolean: *hr = OA(VarBoolFromStr)(text, 0x409, 0, static_cast<VARIANT_BOOL*>(slot)); break;
  }
  return out;
}

// The untouched high bytes stay in place when a narrower output is written.
int64_t narrow(Parser p, int64_t v) {
  if (p == Parser::i4 || p == Parser::r4) return (kUntouched & ~0xFFFFFFFFll) | (uint32_t)v;
  if (p == Parser::boolean) return (kUntouched & ~0xFFFFll) | (uint16_t)v;
  return v;
}

const HRESULT kMismatch = DISP_E_TYPEMISMATCH, kOverflow = DISP_E_OVERFLOW;

const ParseRow kParseRows[] = {
    {Parser::i4, u"  -42", S_OK, narrow(Parser::i4, -42)},
    {Parser::i4, u"$7F", S_OK, narrow(Parser::i4, 127)},
    {Parser::i4, u"0x7f", S_OK, narrow(Parser::i4, 127)},
    {Parser::i4, u"X7f", S_OK, narrow(Parser::i4, 127)},
    {Parser::i4, u"$FFFFFFFF", S_OK, narrow(Parser::i4, -1)},
    {Parser::i4, u"-2147483648", S_OK, narrow(Parser::i4, INT32_MIN)},
    {Parser::i4, u"+2147483647", S_OK, narrow(Parser::i4, INT32_MAX)},
    {Parser::i4, u"42 ", kMismatch, narrow(Parser::i4, 42)},         // the digits read are stored
    {Parser::i4, u"-$7F", kMismatch, narrow(Parser::i4, 0)},
    {Parser::i4, u"+", kMismatch, narrow(Parser::i4, 0)},
    {Parser::i4, u"", kMismatch, narrow(Parser::i4, 0)},
    {Parser::i4, nullptr, kMismatch, narrow(Parser::i4, 0)},
    {Parser::i4, u"2147483648", kOverflow, narrow(Parser::i4, 214748364)},
    {Parser::i4, u"$100000000", kOverflow, narrow(Parser::i4, 0x10000000)},
    {Parser::i4, u"-2147483649", kOverflow, narrow(Parser::i4, -214748364)},
    {Parser::i4, u"12345678901234567890123", kOverflow, narrow(Parser::i4, 1234567890)},
    {Parser::i4, u"12x4", kMismatch, narrow(Parser::i4, 12)},
    {Parser::i4, u"0x", kMismatch, narrow(Parser::i4, 0)},
    {Parser::r8, u" 1.5e3 ", S_OK, bits(1500)},
    {Parser::r8, u".5", S_OK, bits(0.5)},
    {Parser::r8, u"-.", S_OK, bits(-0.0)},
    {Parser::r8, u"1e", S_OK, bits(1)},
    {Parser::r8, u"1E+", S_OK, bits(1)},
    {Parser::r8, u"-12.5e-1", S_OK, bits(-1.25)},
    {Parser::r8, u"0.1", S_OK, bits(0.1)},
    {Parser::r8, u"123456789012345678901234567890", S_OK, bits(1.2345678901234568e29)},
    {Parser::r8, u"2.2250738585072014e-308", S_OK, bits(2.2250738585072014e-308)},
    {Parser::r8, u"4.9e-324", S_OK, bits(4.9406564584124654e-324)},
    {Parser::r8, u"1e-400", S_OK, bits(0)},
    {Parser::r8, u"1,5", kMismatch, kUntouched},
    {Parser::r8, u"1.5.2", kMismatch, kUntouched},
    {Parser::r8, u"INF", kMismatch, kUntouched},
    {Parser::r8, u"e5", kMismatch, kUntouched},
    {Parser::r8, u"$1", kMismatch, kUntouched},
    {Parser::r8, u"", kMismatch, kUntouched},
    {Parser::r8, u"1e400", DISP_E_OVERFLOW, kUntouched},
    {Parser::r8, u"1.8e308", DISP_E_OVERFLOW, kUntouched},
    {Parser::r8, u"1e5000", kMismatch, kUntouched},  // exponent digits stop at 500: the last "0" is left over
    {Parser::r4, u" 1.5e3 ", S_OK, narrow(Parser::r4, 0x44BB8000)},
    {Parser::r4, u"0.1", S_OK, narrow(Parser::r4, 0x3DCCCCCD)},
    {Parser::r4, u"-.", S_OK, narrow(Parser::r4, 0x80000000)},
    {Parser::r4, u"16777217", S_OK, narrow(Parser::r4, 0x4B800000)},  // ties to even
    {Parser::r4, u"1.4e-45", S_OK, narrow(Parser::r4, 1)},  // the smallest float
    {Parser::r4, u"1e-50", S_OK, narrow(Parser::r4, 0)},
    {Parser::r4, u"1e39", kOverflow, kUntouched},
    {Parser::r4, u"1e400", kOverflow, kUntouched},
    {Parser::r4, u"1,5", kMismatch, kUntouched},
    {Parser::r4, u"", kMismatch, kUntouched},
    {Parser::cy, u"1.23456", S_OK, 12346},
    {Parser::cy, u"0.00005", S_OK, 0},
    {Parser::cy, u"0.00015", S_OK, 2},
    {Parser::cy, u"-0.00015", S_OK, -2},
    {Parser::cy, u"12.5", S_OK, 125000},
    {Parser::cy, u"922337203685477.5807", S_OK, INT64_MAX},
    {Parser::cy, u"-922337203685477.5808", S_OK, INT64_MIN},
    {Parser::cy, u"922337203685477.5808", kOverflow, INT64_MIN},  // out of range: integer indefinite
    {Parser::cy, u"1e300", kOverflow, INT64_MIN},
    {Parser::cy, u"12a", kMismatch, kUntouched},
    {Parser::boolean, u"true", S_OK, narrow(Parser::boolean, -1)},
    {Parser::boolean, u"FALSE", S_OK, narrow(Parser::boolean, 0)},
    {Parser::boolean, u"0", S_OK, narrow(Parser::boolean, 0)},
    {Parser::boolean, u"-3.5", S_OK, narrow(Parser::boolean, -1)},
    {Parser::boolean, u" 0e7 ", S_OK, narrow(Parser::boolean, 0)},
    {Parser::boolean, u"yes", kMismatch, kUntouched},
    {Parser::boolean, u" True", kMismatch, kUntouched},
    {Parser::boolean, u"True ", kMismatch, kUntouched},
    {Parser::boolean, u"Tru\u00e9", kMismatch, kUntouched},  // not ASCII: the 8-bit form, compared by the platform
    {Parser::date, u"13/1/2003", kMismatch, kUntouched},
    {Parser::date, u"2/29/2003", kMismatch, kUntouched},
    {Parser::date, u"2/29/2004", S_OK, bits(38046)},
    {Parser::date, u"1/1/100", S_OK, bits(-657434)},
    {Parser::date, u"12/31/9999", S_OK, bits(2958465)},
    {Parser::date, u" 1 / 2 / 2003 /", S_OK, bits(37623)},
    {Parser::date, u"4:05 pm", S_OK, bits(965.0 / 1440)},
    {Parser::date, u"PM 4:05", S_OK, bits(965.0 / 1440)},
    {Parser::date, u"12:00 am", S_OK, bits(0)},
    {Parser::date, u"12:00:00 PM", S_OK, bits(0.5)},
    {Parser::date, u"23:59:59", S_OK, bits(86399.0 / 86400)},
    {Parser::date, u"1/2/2003 4:05:06.500", S_OK, bits(37623 + (4 * 3600000 + 5 * 60000 + 6500) / 86400000.0)},
    {Parser::date, u"1/2/2003 4:05:06.5", S_OK, bits(37623 + (4 * 3600000 + 5 * 60000 + 6005) / 86400000.0)},
    {Parser::date, u"1/2/2003 4:05 xyz", S_OK, bits(37623 + 245.0 / 1440)},
    {Parser::date, u"12/29/1899 6:00", S_OK, bits(-1.25)},  // before day 0 the time counts back
    {Parser::date, u"4:05 xyz", kMismatch, bits(245.0 / 1440)},  // a time alone, then more text
    {Parser::date, u"24:00", kMismatch, kUntouched},
    {Parser::date, u"13:00 pm", kMismatch, kUntouched},
    {Parser::date, u"0:00 am", kMismatch, kUntouched},
    {Parser::date, u"4:60", kMismatch, kUntouched},
    {Parser::date, u"4:", kMismatch, kUntouched},
    {Parser::date, u"4:05:", kMismatch, kUntouched},
    {Parser::date, u"1/2/2003 x", kMismatch, kUntouched},
    {Parser::date, u"", kMismatch, kUntouched},
    {Parser::date, u"abc", kMismatch, kUntouched},
};

TEST_F(TextExports, ParsersAsRows) {
  for (const ParseRow& r : kParseRows) {
    SCOPED_TRACE(r.text ? std::string(r.text, r.text + std::char_traits<char16_t>::length(r.text)) : "NULL");
    HRESULT hr;
    int64_t out = run_parser(r.parser, r.text, &hr);
    EXPECT_EQ(hr, r.hr);
    EXPECT_EQ(out, r.out) << std::hex << out;
  }
}

// VarR4FromStr answers as the system module does (the same HRESULT, and the same bits when it
// succeeds): magnitudes across the range, the edges of VT_R4, numbers no float holds exactly, and
// texts that are no number. Left out: the kit's own text forms ("1e", "-." and "$1", see above)
// and magnitudes below the smallest normal float, where the system module's answer depends on the
// path through its double (1e-44 converts, 1.4e-45 and 1e-320 overflow, 1e-400 gives 0); the kit
// gives the nearest float there, as for every other value.
TEST_F(TextExports, R4FromStrAsTheSystemModule) {
  auto system = SYSTEM_OA(VarR4FromStr);
  if (!system) GTEST_SKIP() << "no system module here";
  const char16_t* const kTexts[] = {
      u"0", u"-0", u"1", u"-1.5", u" 2.5 ", u".5", u"0.1", u"1e10", u"1E-10", u"123456789",
      u"16777216", u"16777217", u"16777219", u"3.14159265358979", u"-2.5e-3", u"1e38", u"-1e38",
      u"3.4e38", u"3.402823e38", u"-3.402823e38", u"3.5e38", u"1e39", u"-1e39", u"1e300",
      u"1e400", u"1.17549435e-38", u"2e-38", u"abc", u"1.5.2", u"e5", u"", u"1,5x",
      u"99999999999999999999"};
  for (const char16_t* text : kTexts) {
    SCOPED_TRACE(std::string(text, text + std::char_traits<char16_t>::length(text)));
    float kit_value = -7, system_value = -7;
    HRESULT kit_hr = OA(VarR4FromStr)(text, 0x409, 0, &kit_value);
    HRESULT system_hr = system(text, 0x409, 0, &system_value);
    EXPECT_EQ(kit_hr, system_hr);
    if (kit_hr == S_OK && system_hr == S_OK) {
      EXPECT_EQ(memcmp(&kit_value, &system_value, 4), 0) << kit_value << " " << system_value;
    }
  }
}

std::u16string wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

// Years written with one or two digits, and dates without a year, follow the current year: a
// two-digit year lands in the 100 years that start 50 years back.
TEST_F(TextExports, TwoDigitYearsFollowTheClock) {
  time_t now = time(nullptr);
  int year = localtime(&now)->tm_year + 1900, low = year - 50;
  auto date = [](const std::string& text) {
    HRESULT hr;
    int64_t v = run_parser(Parser::date, wide(text).c_str(), &hr);
    EXPECT_EQ(hr, S_OK) << text;
    return v;
  };
  EXPECT_EQ(date("1/2"), date("1/2/" + std::to_string(year)));
  for (int yy : {0, 3, 49, 50, 99, low % 100, (low + 99) % 100}) {
    int full = low - low % 100 + yy;
    if (full < low) full += 100;
    char two[3] = {(char)('0' + yy / 10), (char)('0' + yy % 10), 0};
    EXPECT_EQ(date("1/2/" + std::string(two)), date("1/2/" + std::to_string(full))) << yy;
    EXPECT_EQ(date("1/2/" + std::to_string(yy)), date("1/2/" + std::to_string(full))) << yy;
  }
}

std::string narrow_text(BSTR s) {
  std::string out;
  for (uint32_t i = 0; s && i < OA(SysStringLen)(s); ++i) out += (char)s[i];
  return out;
}

enum class Formatter { cy, date, boolean };

struct FormatRow {
  Formatter kind;
  int64_t raw;  // currency raw value, the bits of a date, or the boolean
  const char* text;
};

const FormatRow kFormatRows[] = {
    {Formatter::cy, 123450000, "12345"},
    {Formatter::cy, -1, "-0.0001"},
    {Formatter::cy, 125000, "12.5"},
    {Formatter::cy, 0, "0"},
    {Formatter::cy, INT64_MIN, "-922337203685477.5808"},
    {Formatter::cy, INT64_MAX, "922337203685477.5807"},
    {Formatter::date, bits(0.75), "12/30/99 6:00:00 pm"},
    {Formatter::date, bits(0), "12/30/99"},
    {Formatter::date, bits(37623 + (4 * 3600 + 5 * 60 + 6) / 86400.0), "1/2/03 4:05:06 am"},
    {Formatter::date, bits(37623), "1/2/03"},
    {Formatter::date, bits(37623.5), "1/2/03 12:00:00 pm"},
    {Formatter::date, bits(-1.25), "12/29/99 6:00:00 am"},
    {Formatter::date, bits(-657434), "1/1/00"},
    {Formatter::date, bits(2958465.9999999), "12/31/99 11:59:59 pm"},
    {Formatter::date, bits(2958465.999999999), "12/31/99 11:59:59 pm"},  // not 1 January 10000
    {Formatter::date, bits(37623.999999999), "1/3/03"},  // within half a millisecond of midnight
    {Formatter::date, bits(1.0 / 3), "12/30/99 8:00:00 am"},
    {Formatter::boolean, 1, "-1"},
    {Formatter::boolean, -1, "-1"},
    {Formatter::boolean, 0, "0"},
};

TEST_F(TextExports, FormattersAsRows) {
  for (const FormatRow& r : kFormatRows) {
    SCOPED_TRACE(r.text);
    BSTR out = reinterpret_cast<BSTR>(0x1234);  // a stale value: set to NULL, never released
    HRESULT hr;
    double date;
    memcpy(&date, &r.raw, 8);
    if (r.kind == Formatter::cy) hr = OA(VarBstrFromCy)(CY{r.raw}, 0, 0, &out);
    else if (r.kind == Formatter::date) hr = OA(VarBstrFromDate)(date, 0, 0, &out);
    else hr = OA(VarBstrFromBool)((VARIANT_BOOL)r.raw, 0, 0, &out);
    EXPECT_EQ(hr, S_OK);
    EXPECT_EQ(narrow_text(out), r.text);
    OA(SysFreeString)(out);
  }
}

// Every day from 1 January 100 to 31 December 9999 through the exports: VarBstrFromDate gives
// m/d/yy, and the date written with its full year reads back to the same serial. (The native
// build, slower under the sanitizers, takes every 13th day; its logic test takes every day.)
TEST_F(TextExports, EveryDayThroughTheExports) {
  auto to_text = OA(VarBstrFromDate);
  auto from_text = OA(VarDateFromStr);
  int failures = 0;
  std::string first;
  for_every_day(OA_TARGET32 ? 1 : 13, [&](const Day& day) {
    const std::string want = day.short_text(), full = day.full_text();
    const std::u16string wide_full(full.begin(), full.end());
    BSTR text = nullptr;
    double back = 0;
    bool ok = to_text((double)day.serial, 0, 0, &text) == S_OK && OA(SysStringLen)(text) == want.size();
    for (size_t i = 0; ok && i < want.size(); ++i) ok = text[i] == want[i];
    ok = ok && from_text(wide_full.c_str(), 0, 0, &back) == S_OK && back == day.serial;
    if (!ok && !failures++) first = want;
    OA(SysFreeString)(text);
  });
  EXPECT_EQ(failures, 0) << "first at " << first;
}

TEST_F(TextExports, FormattersRejectWhatTheyCannotStore) {
  BSTR out = reinterpret_cast<BSTR>(0x1234);
  EXPECT_EQ(OA(VarBstrFromDate)(2958466.0, 0, 0, &out), E_INVALIDARG);  // after 31 December 9999
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(OA(VarBstrFromDate)(-657434.5, 0, 0, &out), E_INVALIDARG);
  EXPECT_EQ(OA(VarBstrFromCy)(CY{1}, 0, 0, nullptr), E_INVALIDARG);
  EXPECT_EQ(OA(VarI4FromStr)(u"1", 0, 0, nullptr), E_INVALIDARG);
  heap_fail_at(1);
  EXPECT_EQ(OA(VarBstrFromBool)(-1, 0, 0, &out), E_OUTOFMEMORY);
  EXPECT_EQ(out, nullptr);
}

// Long texts take their 8-bit form from the shared heap and give it back.
TEST_F(TextExports, LongTextsParse) {
  std::u16string text(5000, u' ');
  text += u"1";
  int32_t v = 0;
  EXPECT_EQ(OA(VarI4FromStr)(text.c_str(), 0, 0, &v), S_OK);
  EXPECT_EQ(v, 1);
  std::u16string zeros = u"0." + std::u16string(4000, u'0') + u"1e4000";
  double d = 0;
  EXPECT_EQ(OA(VarR8FromStr)(zeros.c_str(), 0, 0, &d), S_OK);
  EXPECT_EQ(d, 0.1);
  heap_fail_at(1);
  EXPECT_EQ(OA(VarI4FromStr)(text.c_str(), 0, 0, &v), E_OUTOFMEMORY);
}

#if OA_TARGET32
// Under the control word of the library's start-up (invalid operation, division by zero and
// overflow unmasked) conversions still answer with their results: no value passes through the
// floating-point unit, not even a signalling NaN handed over as a DATE argument.
TEST_F(TextExports, StrictControlWordChangesNothing) {
  uint16_t saved, strict = 0x1332;
  __asm__ volatile("fnstcw %0" : "=m"(saved));
  __asm__ volatile("fnclex; fldcw %0" : : "m"(strict));
  BSTR out = nullptr;
  uint32_t args[5] = {0x00000001u, 0x7FF00000u, 0x409, 0, (uint32_t)(uintptr_t)&out};  // SNaN
  int32_t left = -1;
  HRESULT snan = (HRESULT)kit_call_stdcall(oa_export("VarBstrFromDate"), args, 5, &left);
  args[0] = 0, args[1] = 0x40E25F80u;  // 37628.0
  HRESULT day = (HRESULT)kit_call_stdcall(oa_export("VarBstrFromDate"), args, 5, &left);
  VARIANT src, dest;
  memset(&src, 0, sizeof src);
  memset(&dest, 0, sizeof dest);
  src.vt = VT_R8;
  uint64_t big = 0x7E37E43C8800759Cull;  // 1e300
  memcpy(&src.dblVal, &big, 8);
  HRESULT narrow = OA(VariantChangeTypeEx)(&dest, &src, 0, 0, VT_R4);
  HRESULT rounded = OA(VariantChangeTypeEx)(&dest, &src, 0, 0, VT_I4);
  __asm__ volatile("fnclex; fldcw %0" : : "m"(saved));
  EXPECT_EQ(snan, E_INVALIDARG);
  EXPECT_EQ(day, S_OK);
  EXPECT_EQ(left, 0);
  EXPECT_EQ(narrow_text(out), "1/7/03");
  EXPECT_EQ(narrow, DISP_E_OVERFLOW);
  EXPECT_EQ(rounded, E_INVALIDARG);
  OA(SysFreeString)(out);
}

// A VARIANT_BOOL, wFlags or vt argument fills a 32-bit stack slot, and a caller may leave anything
// in the slot's upper half: only the low 16 bits count.
TEST_F(TextExports, NarrowArgumentsTakeTheLowHalfOfTheirSlot) {
  int32_t left = -1;
  BSTR out = nullptr;
  uint32_t bool_args[4] = {0xABCD0000u, 0x409, 0, (uint32_t)(uintptr_t)&out};  // VARIANT_BOOL 0
  EXPECT_EQ((HRESULT)kit_call_stdcall(oa_export("VarBstrFromBool"), bool_args, 4, &left), S_OK);
  EXPECT_EQ(left, 0);
  EXPECT_EQ(narrow_text(out), "0");
  OA(SysFreeString)(out);
  VARIANT src, dest;
  memset(&src, 0, sizeof src);
  memset(&dest, 0, sizeof dest);
  src.vt = VT_I4;
  src.lVal = 42;
  const uint32_t s = (uint32_t)(uintptr_t)&src, d = (uint32_t)(uintptr_t)&dest;
  uint32_t ex_args[5] = {d, s, 0x409, 0xFFFF0000u, 0xBEEF0000u | VT_BSTR};
  EXPECT_EQ((HRESULT)kit_call_stdcall(oa_export("VariantChangeTypeEx"), ex_args, 5, &left), S_OK);
  EXPECT_EQ(left, 0);
  EXPECT_EQ(dest.vt, VT_BSTR);
  EXPECT_EQ(narrow_text(dest.bstrVal), "42");
  OA(VariantClear)(&dest);
  uint32_t args[4] = {d, s, 0xFFFF0000u, 0x12340000u | VT_R8};
  EXPECT_EQ((HRESULT)kit_call_stdcall(oa_export("VariantChangeType"), args, 4, &left), S_OK);
  EXPECT_EQ(left, 0);
  EXPECT_EQ(dest.vt, VT_R8);
  EXPECT_EQ(dest.dblVal, 42.0);
}
#endif

}  // namespace
