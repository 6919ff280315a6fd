// textformat.cpp -- decimal, general floating-point, currency, date-and-time and boolean text.
#include "textformat.h"
#include "calendar.h"
#include "fpconv.h"

namespace oa {
namespace {

// Appends the decimal digits of v, at least min_width of them (zero-padded). Works in 32-bit
// pieces of 9 digits: 64-bit division is a library call on the 32-bit target.
int put_digits(uint64_t v, int min_width, char* out) {
  // Holds the 20 digits of the largest 64-bit value. Digits are gathered lowest first and reversed
  // at the end.
  char tmp[24];
  int n = 0;
  // Each pass emits nine digits, zeros included, because higher digits still follow: 5000000000
  // gives nine zeros and leaves 5 for the 32-bit loop.
  while (v > 0xFFFFFFFFu) {
    uint32_t piece = (uint32_t)(v % 1000000000u);
    v /= 1000000000u;
    for (int k = 0; k < 9; ++k, piece /= 10) tmp[n++] = (char)('0' + piece % 10);
  }
  uint32_t low = (uint32_t)v;
  do {
    tmp[n++] = (char)('0' + low % 10);
    low /= 10;
  } while (low || n < min_width);
  for (int i = 0; i < n; ++i) out[i] = tmp[n - 1 - i];
  return n;
}

int put_text(const char* s, char* out) {
  int n = 0;
  while (s[n]) out[n] = s[n], ++n;
  return n;
}

const uint64_t kDateMin = 0xC124103400000000ull;  // -657434.0
const uint64_t kDateEnd = 0x4146924100000000ull;  // 2958466.0
const int64_t kLastDay = 2958465;                  // 31 December 9999

}  // namespace

bool date_in_range(uint64_t bits) {
  return !r8_is_nan(bits) && !r8_less(bits, kDateMin) && r8_less(bits, kDateEnd);
}

int format_uint(uint64_t v, char* out) { return put_digits(v, 1, out); }

int format_int(int64_t v, char* out) {
  if (v >= 0) return put_digits((uint64_t)v, 1, out);
  out[0] = '-';
  // Negating as unsigned avoids signed overflow, so the lowest int64_t prints as
  // -9223372036854775808.
  return 1 + put_digits(0 - (uint64_t)v, 1, out + 1);
}

int format_r8(uint64_t bits, char* out) {
  int n = 0;
  bool neg = bits >> 63;
  if (r8_is_nan(bits) || r8_is_inf(bits)) {
    if (neg) out[n++] = '-';
    return n + put_text(r8_is_nan(bits) ? "NAN" : "INF", out + n);
  }
  // Zero has to leave here, since the loop that drops trailing zeros needs a nonzero digit to stop
  // at.
  if (!(bits << 1)) {  // zero of either sign
    out[0] = '0';
    return 1;
  }
  uint64_t digits;
  int e10;
  r8_digits(bits, 15, &digits, &e10);
  char d[24];
  int len = put_digits(digits, 1, d);
  while (d[len - 1] == '0') --len, ++e10;  // trailing zeros dropped
  // For 1234.5 the 15 digits 123450000000000 with e10 = -11 shrink to 12345 with e10 = -1, so E =
  // 5 - 1 = 4 and the point follows the fourth digit.
  int E = len + e10;  // value = 0.d1d2... * 10^E
  if (neg) out[n++] = '-';
  if (E >= -3 && E <= 15) {
    if (E >= 1) {
      for (int i = 0; i < E; ++i) out[n++] = i < len ? d[i] : '0';
      if (len > E) {
        out[n++] = '.';
        for (int i = E; i < len; ++i) out[n++] = d[i];
      }
    } else {
      out[n++] = '0';
      out[n++] = '.';
      for (int i = 0; i < -E; ++i) out[n++] = '0';
      for (int i = 0; i < len; ++i) out[n++] = d[i];
    }
    return n;
  }
  out[n++] = d[0];
  if (len > 1) {
    out[n++] = '.';
    for (int i = 1; i < len; ++i) out[n++] = d[i];
  }
  out[n++] = 'E';
  return n + format_int(E - 1, out + n);
}

int format_cy(int64_t raw, char* out) {
  int n = 0;
  uint64_t mag = raw < 0 ? 0 - (uint64_t)raw : (uint64_t)raw;
  if (raw < 0) out[n++] = '-';
  n += put_digits(mag / 10000, 1, out + n);
  uint32_t frac = (uint32_t)(mag % 10000);
  if (frac) {
    // The width keeps zeros after the point: raw 10500 leaves frac 500, which shrinks to 5 with
    // places 2, giving "1.05".
    int places = 4;
    while (frac % 10 == 0) frac /= 10, --places;
    out[n++] = '.';
    n += put_digits(frac, places, out + n);
  }
  return n;
}

int format_bool(int32_t v, char* out) { return put_text(v ? "-1" : "0", out); }

int format_date(uint64_t bits, bool with_date, char* out) {
  if (!date_in_range(bits)) return 0;
  int64_t day, ms;
  r8_whole_and_ticks(bits, (uint32_t)kMsPerDay, &day, &ms);
  // Taken before the rounding below, so a pure time that rounds up to a full day still prints
  // without a date, as "12:00:00 am".
  bool no_day = day == 0;
  if (ms == kMsPerDay && day == kLastDay) {  // no next day to round to: the last millisecond
    ms = kMsPerDay - 1;
  } else if (ms == kMsPerDay) {  // rounds up to the next midnight, away from day 0
    ms = 0;
    // For negative values the time counts away from zero too, so day -1 with a full day of
    // milliseconds becomes day -2.
    day += (bits >> 63) ? -1 : 1;
  }
  int n = 0;
  if (with_date || !no_day) {
    Civil c = civil_from_serial(day);
    n += put_digits((uint64_t)c.month, 1, out + n);
    out[n++] = '/';
    n += put_digits((uint64_t)c.day, 1, out + n);
    out[n++] = '/';
    n += put_digits((uint64_t)(c.year % 100), 2, out + n);
    if (ms < 1000) return n;  // midnight: hours, minutes and seconds all 0
    out[n++] = ' ';
  }
  // Milliseconds are cut off, not rounded: 1999 ms counts as one second.
  int64_t secs = ms / 1000, h = secs / 3600;
  // Hours 0 and 12 both print as 12, and 13 prints as 1.
  n += put_digits((uint64_t)(h % 12 ? h % 12 : 12), 1, out + n);
  out[n++] = ':';
  n += put_digits((uint64_t)(secs / 60 % 60), 2, out + n);
  out[n++] = ':';
  n += put_digits((uint64_t)(secs % 60), 2, out + n);
  return n + put_text(h < 12 ? " am" : " pm", out + n);
}

}  // namespace oa
