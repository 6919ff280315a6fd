// console_test.cpp -- message-box text and string blocks, on a recording console and built blocks.
#include "codepage.h"
#include "console.h"
#include "resources.h"
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace user32;

namespace {

std::string written;
uint8_t mode;
unsigned mode_sets;

const Console kRecorder = {
    [] { return mode; },
    [](uint8_t m) { mode = m, ++mode_sets; },
    [](uint8_t ch) { written.push_back(static_cast<char>(ch)); },
};

TEST(Console, MessageBoxWritesCaptionAndTextLines) {
  struct { const char* text; const char* caption; std::string out; } kRows[] = {
      {"a\nb", nullptr, "\r\na\r\nb\r\n"},
      {"x\r\ny\n\nz", "Cap", "Cap\r\nx\r\ny\r\n\r\nz\r\n"},
      {"\n", "\r", "\r\r\n\r\n\r\n"},       // a CR before the caption's end still counts
      {nullptr, "only", "only\r\n\r\n"},
      {"\xC4\x82", "\x01", "\x01\r\n\xC4\x82\r\n"},  // bytes pass unconverted
  };
  for (auto& r : kRows) {
    written.clear();
    mode = 3;
    EXPECT_EQ(message_box(kRecorder, r.text, r.caption), 1);
    EXPECT_EQ(written, r.out);
  }
}

TEST(Console, MessageBoxSetsTextModeOnlyWhenNeeded) {
  struct { uint8_t before; unsigned sets; } kRows[] = {{3, 0}, {0x83, 0}, {7, 1}, {0x13, 1}, {0x87, 1}, {0, 1}};
  for (auto r : kRows) {
    mode = r.before, mode_sets = 0;
    message_box(kRecorder, "t", "c");
    EXPECT_EQ(mode_sets, r.sets) << int(r.before);
    if (r.sets) {
      EXPECT_EQ(mode, 3);
    }
  }
}

// A block of 16 strings, given as UTF-16 text; `cut` drops bytes from its end.
std::vector<uint8_t> block(const std::vector<std::u16string>& strings, size_t cut = 0) {
  std::vector<uint8_t> out;
  for (size_t i = 0; i < 16; ++i) {
    std::u16string s = i < strings.size() ? strings[i] : u"";
    out.push_back(s.size() & 0xFF), out.push_back(s.size() >> 8);
    for (char16_t u : s) out.push_back(u & 0xFF), out.push_back(u >> 8);
  }
  out.resize(out.size() - cut);
  return out;
}

TEST(Strings, CopiesAsMuchAsFitsAsOemBytes) {
  select_code_page(866);
  std::vector<uint8_t> b = block({u"first", u"0123456789", u"", u"\u0416\u00E9"});
  struct { uint32_t index, size; std::string out; } kRows[] = {
      {1, 4, "012"}, {1, 10, "012345678"}, {1, 11, "0123456789"}, {1, 200, "0123456789"},
      {1, 0, ""}, {1, 1, ""}, {2, 10, ""}, {15, 10, ""}, {0, 6, "first"},
      {3, 8, "\x86\xE9"},  // U+0416 is 0x86 under 866; U+00E9 is none: its low byte
  };
  for (auto& r : kRows) {
    SCOPED_TRACE(r.index * 1000 + r.size);
    char buf[256];
    memset(buf, '#', sizeof buf);
    uint32_t n = load_string(b.data(), static_cast<uint32_t>(b.size()), r.index, buf, r.size);
    EXPECT_EQ(n, r.out.size());
    if (n) {
      EXPECT_EQ(std::string(buf, n + 1), r.out + '\0');
    } else {
      EXPECT_EQ(buf[0], '#');  // untouched, not even a terminator
    }
  }
}

TEST(Strings, NeverReadsPastTheBlock) {
  std::vector<uint8_t> b = block({u"abc", u"defgh"});
  char buf[16];
  size_t size = 2 + 6 + 2 + 10;  // the first two strings, the rest of the block cut off
  EXPECT_EQ(load_string(b.data(), static_cast<uint32_t>(size), 1, buf, 16), 5u);
  EXPECT_EQ(load_string(b.data(), static_cast<uint32_t>(size - 1), 1, buf, 16), 0u);
  EXPECT_EQ(load_string(b.data(), static_cast<uint32_t>(size), 2, buf, 16), 0u);
  EXPECT_EQ(load_string(b.data(), 1, 0, buf, 16), 0u);
  EXPECT_EQ(load_string(nullptr, 0, 0, buf, 16), 0u);
}

}  // namespace
