// oatext_fuzz.cpp -- OleAut32's text parsers and formatters on arbitrary text, with the round-trip
// properties of the fixed text settings. The first input byte chooses the parser; the rest is the
// text, given both as 8-bit text to the parser and as an OLE string to its export. A value that
// parses formats back to text that parses to the same value (currency, integers, booleans), or,
// for doubles, to text that formats the same once more (15 significant digits do not always
// name the original double, but they always name one that gives the same text, except at the
// very top of the range).
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fpconv.h"
#include "oleaut.h"
#include "textformat.h"
#include "textparse.h"

using namespace oa;

extern "C" {
// The shared heap, as plain blocks of the C library.
void* kiv_malloc(uint32_t n) { return n ? malloc(n) : nullptr; }
void kiv_free(void* p) { free(p); }
void* kiv_realloc(void* p, uint32_t n) { return realloc(p, n); }
}

namespace {

int fixed_year() { return 2024; }

void require(bool ok) {
  if (!ok) abort();
}

void double_text_round_trip(uint64_t bits) {
  char text[kTextMax], again[kTextMax];
  int n = format_r8(bits, text);
  require(n > 0 && n <= kTextMax);
  if (r8_is_nan(bits) || r8_is_inf(bits)) return;
  Decimal d;
  uint64_t back = 0;
  require(parse_real(text, (size_t)n, &d));
  // Rounded to 15 digits, the largest doubles read as beyond the range: the one exception.
  if (!decimal_to_r8(d, &back)) return require((bits >> 52 & 0x7FF) == 0x7FE);
  require(format_r8(back, again) == n && memcmp(text, again, (size_t)n) == 0);
}

void parse_as(int which, const char* s, size_t n) {
  char text[kTextMax];
  switch (which) {
    case 0: {
      int32_t v = 0, w = 0;
      if (!parse_i32(s, n, &v)) return;
      int k = format_int(v, text);
      require(parse_i32(text, (size_t)k, &w) && w == v);
      return;
    }
    case 1: {
      int64_t v = 0, w = 0;
      if (!parse_i64(s, n, &v)) return;
      int k = format_int(v, text);
      require(parse_i64(text, (size_t)k, &w) && w == v);
      return;
    }
    case 2: {
      Decimal d;
      uint64_t bits;
      uint32_t single;
      if (!parse_real(s, n, &d)) return;
      decimal_beyond_extended(d);
      decimal_is_zero_extended(d);
      decimal_to_r4(d, &single);
      if (decimal_to_r8(d, &bits)) double_text_round_trip(bits);
      return;
    }
    case 3: {
      int64_t raw = 0, back = 0;
      if (parse_cy(s, n, &raw) != CyParse::ok) return;
      int k = format_cy(raw, text);
      require(k > 0 && k <= kTextMax && parse_cy(text, (size_t)k, &back) == CyParse::ok && back == raw);
      return;
    }
    case 4: {
      bool v, w;
      if (!parse_bool(s, n, &v)) return;
      int k = format_bool(v ? -1 : 0, text);
      require(parse_bool(text, (size_t)k, &w) && w == v);
      return;
    }
    case 5: {
      uint64_t date = 0;
      if (parse_date(s, n, fixed_year, &date) == DateParse::rejected) return;
      require(format_date(date, true, text) <= kTextMax && format_date(date, false, text) <= kTextMax);
      return;
    }
    default: {
      uint64_t bits = 0;
      memcpy(&bits, s, n < 8 ? n : 8);
      double_text_round_trip(bits);
      int64_t raw;
      memcpy(&raw, &bits, 8);
      require(format_cy(raw, text) <= kTextMax && format_date(bits, true, text) <= kTextMax);
      return;
    }
  }
}

// The exports over the same text as an OLE string (units from byte pairs, no terminator inside).
void exports_on(const uint8_t* data, size_t size) {
  std::vector<OLECHAR> units;
  for (size_t i = 0; i + 1 < size; i += 2) {
    OLECHAR u = (OLECHAR)(data[i] | data[i + 1] << 8);
    if (u) units.push_back(u);
  }
  units.push_back(0);
  const OLECHAR* s = units.data();
  int32_t i4;
  double r8;
  DATE date = 0;
  CY cy{};
  VARIANT_BOOL b;
  float r4;
  VarI4FromStr(s, 0, 0, &i4);
  const HRESULT r8_hr = VarR8FromStr(s, 0, 0, &r8);
  // The same parser: text one refuses the other refuses alike, and a float fits a double.
  const HRESULT r4_hr = VarR4FromStr(s, 0, 0, &r4);
  if ((r8_hr == DISP_E_TYPEMISMATCH) != (r4_hr == DISP_E_TYPEMISMATCH) || (r4_hr == S_OK && r8_hr != S_OK))
    __builtin_trap();
  VarDateFromStr(s, 0, 0, &date);
  VarCyFromStr(s, 0, 0, &cy);
  VarBoolFromStr(s, 0, 0, &b);
  BSTR out = nullptr;
  if (VarBstrFromDate(date, 0, 0, &out) == S_OK) SysFreeString(out);
  if (VarBstrFromCy(cy, 0, 0, &out) == S_OK) SysFreeString(out);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  // An exact-size copy, so that a read past the text is reported.
  size_t n = size - 1;
  char* text = static_cast<char*>(malloc(n ? n : 1));
  memcpy(text, data + 1, n);
  parse_as(data[0] % 7, text, n);
  free(text);
  if (data[0] & 0x80) exports_on(data + 1, n);
  return 0;
}
