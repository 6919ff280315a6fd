// textlogic_test.cpp -- the text logic over large random samples, against the host's C library
// (native build only): general text against printf, parsing against strtod, calendar round trips.
#include "calendar.h"
#include "every_day.h"
#include "fpconv.h"
#include "textformat.h"
#include "textparse.h"

#include <gtest/gtest.h>

#include <math.h>
#include <random>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <string>

using namespace oa;

namespace {

uint64_t bits_of(double v) {
  uint64_t b;
  memcpy(&b, &v, 8);
  return b;
}

std::string general(uint64_t bits) {
  char out[kTextMax];
  return std::string(out, (size_t)format_r8(bits, out));
}

// The 15 significant digits of printf's "%.14e", laid out by the fixed/scientific rule.
std::string reference_general(double v) {
  char e[64];
  snprintf(e, sizeof e, "%.14e", v);
  std::string s = e, sign;
  if (s[0] == '-') sign = "-", s.erase(0, 1);
  std::string digits = s.substr(0, 1) + s.substr(2, 14);
  int E = atoi(s.c_str() + s.find('e') + 1) + 1;  // value = 0.d1d2... * 10^E
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  int len = (int)digits.size();
  if (E < -3 || E > 15)
    return sign + digits.substr(0, 1) + (len > 1 ? "." + digits.substr(1) : "") + "E" + std::to_string(E - 1);
  if (E <= 0) return sign + "0." + std::string((size_t)-E, '0') + digits;
  std::string whole = len >= E ? digits.substr(0, (size_t)E) : digits + std::string((size_t)(E - len), '0');
  return sign + whole + (len > E ? "." + digits.substr((size_t)E) : "");
}

bool parse_r8(const std::string& text, uint64_t* bits) {
  Decimal d;
  return parse_real(text.data(), text.size(), &d) && decimal_to_r8(d, bits);
}

// Random finite doubles over the whole range of patterns.
uint64_t random_finite(std::mt19937_64& rng) {
  for (;;) {
    uint64_t b = rng();
    if (!r8_is_nan(b) && !r8_is_inf(b)) return b;
  }
}

TEST(TextLogic, GeneralTextMatchesPrintfAndRoundTrips) {
  std::mt19937_64 rng(12345);
  for (int i = 0; i < 300000; ++i) {
    uint64_t b = random_finite(rng);  // every pattern; then quotients, then short dyadic fractions
    if (i % 3 == 1) b = bits_of((double)(rng() % 100000000000000000ull) / (double)(1 + rng() % 1000000));
    if (i % 3 == 2) b = bits_of(ldexp((double)(rng() % 100000000), -(int)(rng() % 60)));
    double v;
    memcpy(&v, &b, 8);
    std::string text = general(b);
    ASSERT_EQ(text, v == 0 ? std::string("0") : reference_general(v)) << std::hex << b;
    uint64_t back;
    ASSERT_TRUE(parse_r8(text, &back)) << text;
    ASSERT_EQ(general(back), text);
  }
}

TEST(TextLogic, GeneralTextOfSpecialValues) {
  EXPECT_EQ(general(0x7FF8000000000000ull), "NAN");
  EXPECT_EQ(general(0xFFF8000000000000ull), "-NAN");
  EXPECT_EQ(general(0x7FF0000000000000ull), "INF");
  EXPECT_EQ(general(0xFFF0000000000000ull), "-INF");
  EXPECT_EQ(general(bits_of(-0.0)), "0");
  EXPECT_EQ(general(bits_of(1234567890123455.0)), "1.23456789012346E15");  // exact tie: to even
  EXPECT_EQ(general(bits_of(123456789012345.5)), "123456789012346");
  EXPECT_EQ(general(bits_of(4.9406564584124654e-324)), "4.94065645841247E-324");
  EXPECT_EQ(general(bits_of(1.7976931348623157e308)), "1.79769313486232E308");
  EXPECT_EQ(general(r4_to_r8(0x3DCCCCCDu)), "0.100000001490116");
}

// Random decimal texts of up to 20 significant digits, in assorted shapes.
std::string random_decimal(std::mt19937_64& rng) {
  int digits = 1 + (int)(rng() % 20);
  std::string m;
  for (int i = 0; i < digits; ++i) m += (char)('0' + rng() % 10);
  int point = (int)(rng() % (digits + 1));
  std::string text = (rng() % 2 ? "-" : "") + m.substr(0, (size_t)point) + "." + m.substr((size_t)point);
  if (rng() % 4) text += "e" + std::to_string((int)(rng() % 640) - 330);
  return (rng() % 8 ? "" : "  ") + text;
}

TEST(TextLogic, ParsingIsWithinOneUlpOfStrtod) {
  std::mt19937_64 rng(777);
  int exact = 0, total = 0;
  for (int i = 0; i < 300000; ++i) {
    std::string text = random_decimal(rng);
    double ref = strtod(text.c_str(), nullptr);
    uint64_t mine;
    if (ref == HUGE_VAL || ref == -HUGE_VAL) {
      EXPECT_FALSE(parse_r8(text, &mine)) << text;
      continue;
    }
    ASSERT_TRUE(parse_r8(text, &mine)) << text;
    uint64_t want = bits_of(ref);
    int64_t ulps = (int64_t)((mine & ~(1ull << 63)) - (want & ~(1ull << 63)));
    ASSERT_LE(llabs(ulps), 1) << text;
    if (want << 1) {
      ASSERT_EQ(mine >> 63, want >> 63) << text;
    }
    exact += mine == want || !(want << 1);
    ++total;
  }
  EXPECT_GT(exact, total - total / 1000);  // one-ulp misses only where digits beyond 19 decide
}

int g_year;
int window_year() { return g_year; }

std::string date_text(int64_t serial, int64_t ms) {
  char out[kTextMax];
  uint64_t bits = ratio_to_r8(serial * kMsPerDay + (serial >= 0 ? ms : -ms), (uint32_t)kMsPerDay);
  return std::string(out, (size_t)format_date(bits, true, out));
}

uint64_t parse_date_text(const std::string& text) {
  uint64_t bits = 0;
  EXPECT_EQ(parse_date(text.data(), text.size(), window_year, &bits), DateParse::ok) << "[" << text << "]";
  return bits;
}

// Every day of the calendar, counted forward independently of the library's calendar code: the
// text is m/d/yy, parses back with the two-digit window on the day's own century, and the same
// date written with its full year parses back as well.
TEST(TextLogic, EveryDayFormatsAndParsesBack) {
  int failures = 0;
  std::string first_failure;
  for_every_day(1, [&](const Day& day) {
    const std::string want = day.short_text();
    char out[kTextMax];
    uint64_t bits = ratio_to_r8(day.serial, 1), back = 0, full = 0;
    bool ok = format_date(bits, true, out) == (int)want.size() && memcmp(out, want.data(), want.size()) == 0;
    g_year = day.year;
    ok = ok && parse_date(want.data(), want.size(), window_year, &back) == DateParse::ok && back == bits;
    if (day.serial % 16 == 0) {  // a sample also with the year in full
      const std::string text = day.full_text();
      ok = ok && parse_date(text.data(), text.size(), window_year, &full) == DateParse::ok && full == bits;
    }
    if (!ok && !failures++) first_failure = want;
  });
  EXPECT_EQ(failures, 0) << "first at " << first_failure;
}

TEST(TextLogic, TimesRoundTripToTheSecond) {
  std::mt19937_64 rng(99);
  for (int i = 0; i < 100000; ++i) {
    int64_t serial = serial_from_civil(100, 1, 1) + (int64_t)(rng() % 3615900);
    int64_t ms = (int64_t)(rng() % (uint64_t)kMsPerDay) / 1000 * 1000;
    g_year = civil_from_serial(serial).year;
    std::string text = date_text(serial, ms);
    uint64_t back = parse_date_text(text);
    ASSERT_EQ(back, ratio_to_r8(serial * kMsPerDay + (serial >= 0 ? ms : -ms), (uint32_t)kMsPerDay)) << text;
  }
}

}  // namespace
