// textparse.cpp -- integer, floating-point, currency, boolean and date parsers on 8-bit text.
#include "textparse.h"
#include "calendar.h"

namespace oa {
namespace {

// A read position in a text of known length; at() is 0 past the end.
struct Cursor {
  const char* s;
  size_t n, i;
  char at() const { return i < n ? s[i] : 0; }
  bool end() const { return i >= n; }
  void skip_spaces() {
    while (i < n && s[i] == ' ') ++i;
  }
  bool take(char c) {
    if (at() != c) return false;
    ++i;
    return true;
  }
};

bool is_digit(char c) { return c >= '0' && c <= '9'; }

int hex_value(char c) {
  if (is_digit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

char lower(char c) { return c >= 'A' && c <= 'Z' ? (char)(c - 'A' + 'a') : c; }

// The next len characters at the cursor, compared case-blind with a lower-case word.
bool match_word(const Cursor& c, const char* word, size_t len) {
  return c.n - c.i >= len && text_word_equal(c.s + c.i, len, word, len);
}

// "0x" or "0X" at the cursor, consumed.
bool take_0x(Cursor& c) {
  if (c.at() != '0' || c.i + 1 >= c.n || (c.s[c.i + 1] != 'x' && c.s[c.i + 1] != 'X')) return false;
  c.i += 2;
  return true;
}

// Hexadecimal digits up to the end forming at most max_bits; *bits keeps what was read.
bool read_hex(Cursor& c, int max_bits, uint64_t* bits) {
  uint64_t v = 0;
  bool any = false;
  for (; !c.end(); ++c.i) {
    int h = hex_value(c.at());
    if (h < 0 || (v >> (max_bits - 4))) break;
    v = (v << 4) | (uint64_t)h;
    any = true;
  }
  *bits = v;
  return any && c.end();
}

// Decimal digits up to the end with magnitude at most limit; *mag keeps what was read.
bool read_decimal(Cursor& c, uint64_t limit, uint64_t* mag) {
  uint64_t v = 0, tenth = limit / 10;
  unsigned last = (unsigned)(limit % 10);
  bool any = false;
  for (; !c.end() && is_digit(c.at()); ++c.i) {
    unsigned d = (unsigned)(c.at() - '0');
    if (v > tenth || (v == tenth && d > last)) break;
    v = v * 10 + d;
    any = true;
  }
  *mag = v;
  return any && c.end();
}

// The signed decimal branch shared by both integer parsers.
bool read_signed(Cursor& c, uint64_t max_positive, int64_t* value) {
  bool neg = c.at() == '-';
  if (neg || c.at() == '+') ++c.i;
  uint64_t mag;
  bool ok = read_decimal(c, max_positive + neg, &mag);
  *value = neg ? (int64_t)(0 - mag) : (int64_t)mag;
  return ok;
}

}  // namespace

bool text_word_equal(const char* s, size_t n, const char* word, size_t len) {
  bool ascii = true;
  for (size_t k = 0; k < n; ++k) ascii &= (unsigned char)s[k] < 0x80;
  if (!ascii) return text_word_equal_locale(s, n, word, len);
  if (n != len) return false;
  for (size_t k = 0; k < n; ++k)
    if (lower(s[k]) != word[k]) return false;
  return true;
}

bool parse_i32(const char* s, size_t n, int32_t* value) {
  Cursor c{s, n, 0};
  c.skip_spaces();
  if (c.take('$') || c.take('x') || c.take('X') || take_0x(c)) {
    uint64_t bits;
    bool ok = read_hex(c, 32, &bits);
    *value = (int32_t)(uint32_t)bits;
    return ok;
  }
  int64_t v;
  bool ok = read_signed(c, 0x7FFFFFFF, &v);
  *value = (int32_t)v;
  return ok;
}

bool integer_text(const char* s, size_t n, int bits) {
  Cursor c{s, n, 0};
  c.skip_spaces();
  auto take_sign = [&] {
    if (c.at() == '-' || c.at() == '+') ++c.i;
  };
  if (bits == 64) take_sign();  // the 64-bit form allows a sign before a hexadecimal prefix too
  bool hex = c.take('$') || (bits == 32 && (c.take('x') || c.take('X'))) || take_0x(c);
  if (bits == 32 && !hex) take_sign();
  size_t first = c.i;
  while (!c.end() && (hex ? hex_value(c.at()) >= 0 : is_digit(c.at()))) ++c.i;
  return c.i > first && c.end();
}

bool parse_i64(const char* s, size_t n, int64_t* value) {
  Cursor c{s, n, 0};
  c.skip_spaces();
  size_t sign_at = c.i;
  bool neg = c.at() == '-';
  if (neg || c.at() == '+') ++c.i;
  if (c.take('$') || take_0x(c)) {
    uint64_t bits;
    bool ok = read_hex(c, 64, &bits);
    *value = (int64_t)(neg ? 0 - bits : bits);
    return ok;
  }
  c.i = sign_at;
  return read_signed(c, 0x7FFFFFFFFFFFFFFFull, value);
}

bool parse_real(const char* s, size_t n, Decimal* value) {
  Cursor c{s, n, 0};
  c.skip_spaces();
  Decimal d{0, 0, c.at() == '-', false};
  if (c.at() == '-' || c.at() == '+') ++c.i;
  size_t start = c.i;
  int64_t scale = 0;  // integer digits beyond those kept less the fraction digits kept
  // The first 19 significant digits are kept (they always fit 64 bits), gathered in 32-bit pieces
  // of up to 9: 64-bit arithmetic is slow on the 32-bit target. Later digits only mark 'dropped'.
  uint32_t piece = 0;
  int piece_len = 0, kept = 0;
  auto fold = [&] {
    d.digits = d.digits * pow10_u64(piece_len) + piece;
    piece = 0;
    piece_len = 0;
  };
  auto digit = [&](unsigned v, bool fraction) {
    if (kept == 0 && v == 0) {  // a leading zero
      scale -= fraction;
    } else if (kept < 19) {
      piece = piece * 10 + v;
      ++kept;
      if (++piece_len == 9) fold();
      scale -= fraction;
    } else {
      d.dropped |= v != 0;
      scale += !fraction;
    }
  };
  for (; is_digit(c.at()); ++c.i) digit((unsigned)(c.at() - '0'), false);
  if (c.take('.'))
    for (; is_digit(c.at()); ++c.i) digit((unsigned)(c.at() - '0'), true);
  fold();
  if (c.i == start) return false;
  int64_t exp = 0;
  if (c.at() == 'E' || c.at() == 'e') {
    ++c.i;
    bool eneg = c.at() == '-';
    if (eneg || c.at() == '+') ++c.i;
    for (; is_digit(c.at()) && exp < 500; ++c.i) exp = exp * 10 + (c.at() - '0');
    if (eneg) exp = -exp;
  }
  c.skip_spaces();
  if (!c.end()) return false;
  d.exp10 = scale + exp;
  if (d.exp10 > 4900 && decimal_beyond_extended(d)) return false;  // below 1e4920 it always fits
  *value = d;
  return true;
}

CyParse parse_cy(const char* s, size_t n, int64_t* raw) {
  Decimal d;
  if (!parse_real(s, n, &d)) return CyParse::rejected;
  uint64_t limit = 0x7FFFFFFFFFFFFFFFull + d.neg, mag = 0;
  int64_t q = d.exp10 + 4;
  if (d.digits == 0) {
    mag = 0;
  } else if (q >= 0) {
    if (q > 19 || d.digits > limit / pow10_u64((int)q)) return CyParse::out_of_range;
    mag = d.digits * pow10_u64((int)q);
  } else if (q >= -19) {
    uint64_t div = pow10_u64((int)-q), r = d.digits % div;
    mag = d.digits / div;
    if (r > div / 2 || (r == div / 2 && (d.dropped || (mag & 1)))) ++mag;
    if (mag > limit) return CyParse::out_of_range;
  }
  *raw = d.neg ? (int64_t)(0 - mag) : (int64_t)mag;
  return CyParse::ok;
}

bool parse_bool(const char* s, size_t n, bool* value) {
  Decimal d;
  if (parse_real(s, n, &d)) {
    *value = !decimal_is_zero_extended(d);
    return true;
  }
  if (text_word_equal(s, n, "true", 4)) {
    *value = true;
    return true;
  }
  if (text_word_equal(s, n, "false", 5)) {
    *value = false;
    return true;
  }
  return false;
}

namespace {

// A number of the date and time texts: 1 to 4 digits, reading stops once the value reaches 1000.
bool read_number(Cursor& c, int* value, int* digits) {
  int v = 0, k = 0;
  for (; is_digit(c.at()) && v < 1000; ++c.i, ++k) v = v * 10 + (c.at() - '0');
  *value = v;
  if (digits) *digits = k;
  return k > 0;
}

// 0 none, 1 "am", 2 "pm" (any case); the marker is consumed.
int read_marker(Cursor& c) {
  int m = match_word(c, "am", 2) ? 1 : match_word(c, "pm", 2) ? 2 : 0;
  if (m) c.i += 2;
  return m;
}

// A time of day in milliseconds: [marker] h:mm[:ss[.ms]] [marker], spaces around.
bool read_time(Cursor& c, int64_t* ms) {
  c.skip_spaces();
  int marker = read_marker(c);
  if (marker) c.skip_spaces();
  int h, m, sec = 0, milli = 0;
  if (!read_number(c, &h, nullptr) || !c.take(':') || !read_number(c, &m, nullptr)) return false;
  if (c.take(':') && !read_number(c, &sec, nullptr)) return false;
  if (c.take('.') && !read_number(c, &milli, nullptr)) return false;
  if (!marker) {
    Cursor probe = c;
    probe.skip_spaces();
    if ((marker = read_marker(probe))) c = probe;
  }
  c.skip_spaces();
  if (marker ? (h < 1 || h > 12) : h > 23) return false;
  if (m >= 60 || sec >= 60 || milli >= 1000) return false;
  if (marker) h = h % 12 + (marker == 2 ? 12 : 0);
  *ms = h * 3600000LL + m * 60000LL + sec * 1000LL + milli;
  return true;
}

// m/d[/y] with spaces before each number and "/", then an optional "/" and spaces.
bool read_date(Cursor& c, int (*current_year)(), int64_t* serial) {
  int month, day, year = 0, year_digits = 0;
  c.skip_spaces();
  if (!read_number(c, &month, nullptr)) return false;
  c.skip_spaces();
  if (!c.take('/')) return false;
  c.skip_spaces();
  if (!read_number(c, &day, nullptr)) return false;
  Cursor after_day = c;
  c.skip_spaces();
  if (c.take('/')) {
    c.skip_spaces();
    if (!read_number(c, &year, &year_digits)) c = after_day;  // the "/" was the optional trailing one
  } else {
    c = after_day;
  }
  if (year_digits == 0) {
    year = current_year();
  } else if (year_digits <= 2) {
    int low = current_year() - 50, base = low - ((low % 100) + 100) % 100;
    year += base;
    if (year < low) year += 100;
  }
  c.skip_spaces();
  if (c.take('/')) c.skip_spaces();
  if (year < 1 || year > 9999 || month < 1 || month > 12) return false;
  if (day < 1 || day > days_in_month(year, month)) return false;
  *serial = serial_from_civil(year, month, day);
  return true;
}

}  // namespace

DateParse parse_date(const char* s, size_t n, int (*current_year)(), uint64_t* date) {
  Cursor c{s, n, 0};
  int64_t serial, ms;
  if (read_date(c, current_year, &serial)) {
    if (c.end()) {
      *date = ratio_to_r8(serial, 1);
      return DateParse::ok;
    }
    if (read_time(c, &ms)) {  // text after a complete time is ignored
      *date = ratio_to_r8(serial * kMsPerDay + (serial >= 0 ? ms : -ms), (uint32_t)kMsPerDay);
      return DateParse::ok;
    }
  }
  c.i = 0;
  if (!read_time(c, &ms)) return DateParse::rejected;
  *date = ratio_to_r8(ms, (uint32_t)kMsPerDay);
  return c.end() ? DateParse::ok : DateParse::time_then_text;
}

}  // namespace oa
