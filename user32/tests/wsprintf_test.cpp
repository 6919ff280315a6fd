// wsprintf_test.cpp -- the formatter, one row per format.
#include "codepage.h"
#include "wsprintf.h"
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace user32;

namespace {

uintptr_t p(const void* s) { return reinterpret_cast<uintptr_t>(s); }
uintptr_t n(int32_t v) { return static_cast<uint32_t>(v); }  // a 32-bit slot as the caller pushes it

const char16_t kWide[] = u"w\u00E9!";  // under 437: w, 0x82, !
const char16_t kCyrillic[] = u"\u0410";

struct Row {
  const char* format;
  std::vector<uintptr_t> args;
  std::string out;
};

std::vector<Row> rows() {
  return {
      {"%d|%u|%x|%X", {n(-5), n(-5), 255, 255}, "-5|4294967291|000000ff|000000FF"},
      {"%d %i %d %u", {n(INT32_MIN), n(INT32_MAX), 0, 0xFFFFFFFFu}, "-2147483648 2147483647 0 4294967295"},
      {"%x%X", {0, 0xDEADBEEFu}, "00000000DEADBEEF"},
      {"%u,%u,%u,%u,%u,%u,%d", {9, 10, 99, 100, 999999999, 1000000000, n(-100)},
       "9,10,99,100,999999999,1000000000,-100"},
      {"%5d%d", {42}, "5d42"},
      {"100%%", {}, "100%"},
      {"%l%", {}, "%"},
      {"%h%|%lh%", {}, "%|%"},
      {"%q%p%o%f%.%+% ", {}, "qpof.+ "},
      {"[%c%d]", {0, 7}, "[7]"},
      {"%c%c%hc%lc", {'a', 0x4162, 'c', 'd'}, "abcd"},
      {"%-d|%08X|%#x", {}, "d|8X|x"},
      {"%s|%hs|%hS|%s", {p("ab"), p("cd"), p("ef"), p("")}, "ab|cd|ef|"},
      {"%ls|%S|%lS", {p(kWide), p(kWide), p(kWide)}, "w\x82!|w\x82!|w\x82!"},
      {"%C%lc%lC%hC|%C", {0xE9, 0xE9, 0xE9, 'n', 0x10000}, "\x82\x82\x82n|"},
      {"%lhs|%hls", {p("n"), p(kWide)}, "n|w\x82!"},  // the last prefix wins
      {"%s|%S", {0, 0}, "(null)|(null)"},
      {"%ld%hu%lx", {n(-1), 7, 1}, "-1700000001"},
      {"tail%", {}, "tail"},
      {"tail%l", {}, "tail"},
      {"tail%h", {}, "tail"},
      {"", {}, ""},
  };
}

TEST(Wsprintf, FormatsRowByRow) {
  select_code_page(437);
  for (const Row& r : rows()) {
    SCOPED_TRACE(r.format);
    // A sentinel conversion after the row shows that the row used exactly its arguments; a
    // format that ends in a lone '%', '%l' or '%h' ends the output before it.
    std::vector<uintptr_t> args = r.args;
    args.push_back(n(-99));
    bool ends_early = std::string(r.format).compare(0, 4, "tail") == 0;
    std::string fmt = ends_early ? r.format : std::string(r.format) + "|%d";
    std::string want = ends_early ? r.out : r.out + "|-99";
    char buf[128];
    memset(buf, '#', sizeof buf);
    int count = format(buf, fmt.c_str(), args.data());
    EXPECT_EQ(std::string(buf, count), want);
    EXPECT_EQ(buf[count], 0);
    EXPECT_EQ(static_cast<size_t>(count), want.size());
  }
}

// The wide form on the same letters: plain c and s take wide arguments, C and S narrow ones, and
// narrow text is read as OEM (437 here: 0x82 is U+00E9).
struct WideRow {
  std::u16string format;
  std::vector<uintptr_t> args;
  std::u16string out;
};

std::vector<WideRow> wide_rows() {
  return {
      {u"%d|%u|%x|%X", {n(-5), n(-5), 255, 255}, u"-5|4294967291|000000ff|000000FF"},
      {u"%s|%ls|%S|%hs", {p(kWide), p(kWide), p("a\x82"), p("a\x82")}, u"w\u00E9!|w\u00E9!|a\u00E9|a\u00E9"},
      {u"%c%C%lc%hc|%c", {0x0410, 0x82, 0x0411, 0x82, 0x10000}, u"\u0410\u00E9\u0411\u00E9|"},
      {u"\u0416%5d%\u0173%%", {}, u"\u04165d\u0173%"},  // no widths; U+0173 is no letter, though its low byte is s
      {u"%s|%S", {0, 0}, u"(null)|(null)"},
      {u"tail%l", {}, u"tail"},
      {u"", {}, u""},
  };
}

TEST(Wsprintf, WideFormRowByRow) {
  select_code_page(437);
  for (const WideRow& r : wide_rows()) {
    SCOPED_TRACE(std::string(r.format.begin(), r.format.end()));
    std::vector<uintptr_t> args = r.args;
    args.push_back(n(-99));
    bool ends_early = r.format.compare(0, 4, u"tail") == 0;
    std::u16string fmt = ends_early ? r.format : r.format + u"|%d";
    std::u16string want = ends_early ? r.out : r.out + u"|-99";
    uint16_t buf[128];
    for (uint16_t& u : buf) u = '#';
    int count = format_w(buf, reinterpret_cast<const uint16_t*>(fmt.c_str()), args.data());
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(buf), count), want);
    EXPECT_EQ(buf[count], 0);
    EXPECT_EQ(static_cast<size_t>(count), want.size());
  }
  EXPECT_EQ(format_w(nullptr, reinterpret_cast<const uint16_t*>(u"x"), nullptr), 0);
}

TEST(Wsprintf, WideCharactersLeaveAsOemBytes) {
  char buf[8];
  uintptr_t arg[] = {0x0410, p(kCyrillic)};
  select_code_page(866);
  EXPECT_EQ(format(buf, "%C%ls", arg), 2);
  EXPECT_EQ(std::string(buf), "\x80\x80");
  select_code_page(437);  // U+0410 is no 437 character: its low byte
  EXPECT_EQ(format(buf, "%C%ls", arg), 2);
  EXPECT_EQ(std::string(buf), "\x10\x10");
}

TEST(Wsprintf, NullBufferOrFormat) {
  EXPECT_EQ(format(nullptr, "abc", nullptr), 0);
  char buf[2] = {'#', '#'};
  EXPECT_EQ(format(buf, nullptr, nullptr), 0);
  EXPECT_EQ(buf[0], 0);
}

}  // namespace
