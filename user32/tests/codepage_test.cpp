// codepage_test.cpp -- the thirteen tables, the first-index lookups and the character functions.
#include "codepage.h"
#include "telling.h"
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <vector>

using namespace user32;

namespace {

// Checks the code-page tables and character functions against slow, plain searches and against
// literal bytes. table_of finds a table by number in the directory, and scan_ansi and scan_wide
// search a table from index 0 upwards to say what the library's lookups must answer.
// select_code_page sets one active table that the conversions share, so a test whose result
// depends on the table selects one first. Output buffers are often filled with '#', which shows
// where writing stopped.
const CodePageTable* table_of(uint32_t number) {
  for (const CodePageEntry* e = kCodePageDirectory; e->number != kDirectoryEnd; ++e)
    if (e->number == number) return e->table;
  return nullptr;
}

// The lookups as defined: scans in index order.
uint8_t scan_ansi(const CodePageTable& t, uint8_t c) {
  // Only low bytes are compared, so several codes can match and the lowest index wins. Under 437,
  // 0x91 is found at 0xB0, which holds U+2591.
  for (unsigned b = 0; b < 256; ++b)
    if ((t.code[b] & 0xFF) == c) return static_cast<uint8_t>(b);
  return c;
}

uint8_t scan_wide(const CodePageTable& t, uint16_t u) {
  for (unsigned b = 0; b < 256; ++b)
    if (t.code[b] == u) return static_cast<uint8_t>(b);
  // A unit the table lacks falls back to its low byte: U+20AC gives 0xAC, and U+0100 gives 0.
  return static_cast<uint8_t>(u);
}

TEST(CodePage, IdentityTableAndUnknownNumbers) {
  for (unsigned b = 0; b < 256; ++b) EXPECT_EQ(kIdentityTable.code[b], b);
  select_code_page(866);
  select_code_page(860);          // not in the directory: the table in force stays
  select_code_page(kDirectoryEnd);  // the directory's end mark is no code page either
  EXPECT_EQ(&active_table(), table_of(866));
  select_code_page(866);
  EXPECT_EQ(&active_table(), table_of(866));
}

TEST(CodePage, TablesHoldThePublishedMappings) {
  unsigned n = 0;
  while (kCodePageDirectory[n].number != kDirectoryEnd) ++n;
  EXPECT_EQ(n, 13u);
  for (const Telling& t : kTelling) {
    SCOPED_TRACE(t.cp);
    const CodePageTable* table = table_of(t.cp);
    ASSERT_NE(table, nullptr);
    for (auto e : t.entries) EXPECT_EQ(table->code[e.first], e.second) << std::hex << int(e.first);
    // A byte with no published character maps to itself, so a conversion has an answer for it too.
    for (uint8_t b : t.undefined) EXPECT_EQ(table->code[b], b) << std::hex << int(b);
    for (unsigned b = 0; b < 0x80; ++b) EXPECT_EQ(table->code[b], b);
    // Only byte 0 may map to code 0, so a zero unit in wide output can come only from a zero byte.
    for (unsigned b = 1; b < 256; ++b) EXPECT_NE(table->code[b], 0);
    if (t.cp == 932) {  // every byte outside the katakana is its own
      // The katakana run is linear: 0xA1 gives 0xFF61 and 0xDF gives 0xFF61 + 0x3E = 0xFF9F.
      for (unsigned b = 0x80; b < 256; ++b)
        EXPECT_EQ(table->code[b], b >= 0xA1 && b <= 0xDF ? 0xFF61 + b - 0xA1 : b);
    }
  }
}

TEST(CodePage, IndexedLookupsGiveTheFirstIndex) {
  std::set<uint16_t> codes;
  // The probe units are pooled from all tables, so each table is also asked for characters that
  // only other tables hold and must fall back to the low byte.
  for (unsigned u = 0; u < 0x300; ++u) codes.insert(static_cast<uint16_t>(u));
  for (const CodePageEntry* e = kCodePageDirectory; e->number != kDirectoryEnd; ++e)
    for (uint16_t u : e->table->code) {
      codes.insert(u);
      codes.insert(static_cast<uint16_t>(u ^ 0x100));  // same low byte, not in the table
    }
  for (const CodePageEntry* e = kCodePageDirectory; e->number != kDirectoryEnd; ++e) {
    SCOPED_TRACE(e->number);
    select_code_page(e->number);
    ASSERT_EQ(&active_table(), e->table);
    for (unsigned c = 0; c < 256; ++c) {
      ASSERT_EQ(ansi_to_oem(static_cast<uint8_t>(c)), scan_ansi(*e->table, static_cast<uint8_t>(c))) << c;
      ASSERT_EQ(oem_to_wide(static_cast<uint8_t>(c)), e->table->code[c]);
    }
    for (uint16_t u : codes) ASSERT_EQ(wide_to_oem(u), scan_wide(*e->table, u)) << std::hex << u;
  }
}

std::string bytes(const uint8_t* p, size_t n) { return std::string(reinterpret_cast<const char*>(p), n); }

TEST(CodePage, ConversionsUnder437) {
  select_code_page(437);
  uint8_t out[8];
  memset(out, '#', sizeof out);
  const uint8_t oem[] = {'A', 0x82, 0xC4, 'B', 0};  // U+2500 has the low byte 0: the string ends
  EXPECT_TRUE(oem_to_char(oem, out));
  EXPECT_EQ(bytes(out, 4), std::string("A\xE9\0#", 4));
  uint16_t wide[8];
  EXPECT_TRUE(oem_to_char_w(oem, wide));
  EXPECT_EQ(std::u16string(reinterpret_cast<char16_t*>(wide), 5), std::u16string(u"A\u00E9\u2500B\0", 5));
  const uint8_t ansi[] = {0xE9, 0x91, 0x10, 0};
  EXPECT_TRUE(char_to_oem(ansi, out));
  // 0xE9 is found at 0x82, 0x91 at 0xB0, and 0x10 at its own index, as the codes below 0x80 are
  // their own bytes.
  EXPECT_EQ(bytes(out, 4), std::string("\x82\xB0\x10\0", 4));
  const uint16_t text[] = {0x20AC, 0x00E9, 0x0100, 'x', 0};  // U+0100 is no 437 character: 0 ends it
  memset(out, '#', sizeof out);
  EXPECT_TRUE(char_to_oem_w(text, out));
  EXPECT_EQ(bytes(out, 4), std::string("\xAC\x82\0#", 4));
}

TEST(CodePage, ConversionsUnder866AndOthers) {
  select_code_page(866);
  uint8_t out[4];
  uint16_t wide[4];
  const uint8_t oem[] = {0x80, 0};
  oem_to_char_w(oem, wide);
  EXPECT_EQ(wide[0], 0x0410);
  oem_to_char(oem, out);
  // The byte form keeps only the low byte of U+0410, which is 0x10.
  EXPECT_EQ(out[0], 0x10);
  const uint16_t de[] = {0x0410, 0};
  char_to_oem_w(de, out);
  EXPECT_EQ(out[0], 0x80);
  const uint8_t ten[] = {0x10, 0};
  // The way back does not return to 0x80: index 0x10 has the same low byte and comes first.
  char_to_oem(ten, out);
  EXPECT_EQ(out[0], 0x10);
  // Table 775 holds U+0100 at 0xA0. The wide form finds it there, but its low byte is 0, so the
  // byte form below ends the string after 'x'.
  select_code_page(775);
  const uint16_t amacron[] = {0x0100, 0};
  char_to_oem_w(amacron, out);
  EXPECT_EQ(out[0], 0xA0);
  const uint8_t a0[] = {'x', 0xA0, 'y', 0};
  memset(out, '#', sizeof out);
  oem_to_char(a0, out);
  EXPECT_EQ(bytes(out, 3), std::string("x\0#", 3));
  select_code_page(1258);
  // The code of 0xCC under 1258 has low byte 0, so the output ends at its first byte and 'z' is
  // not converted.
  const uint8_t cc[] = {0xCC, 'z', 0};
  memset(out, '#', sizeof out);
  oem_to_char(cc, out);
  EXPECT_EQ(bytes(out, 2), std::string("\0#", 2));
}

TEST(CodePage, BufferFormsConvertExactlyCountInPlace) {
  select_code_page(437);
  uint8_t all[256 + 3], expect[sizeof all];
  // As 7 is odd, the first 256 steps give each byte value once. The zero falls at i = 219 (219 * 7
  // + 3 = 1536), inside the counts 255 and 259, where a conversion that stopped at zero would
  // show.
  for (unsigned i = 0; i < sizeof all; ++i) all[i] = static_cast<uint8_t>(i * 7 + 3);
  for (unsigned i = 0; i < sizeof all; ++i) expect[i] = static_cast<uint8_t>(kCodePageDirectory[0].table->code[all[i]]);
  for (uint32_t count : {0u, 1u, 3u, 4u, 5u, 255u, 259u}) {  // every tail length, zeros included
    SCOPED_TRACE(count);
    uint8_t buf[sizeof all];
    memcpy(buf, all, sizeof buf);
    EXPECT_TRUE(oem_to_char_buff(buf, buf, count));
    EXPECT_EQ(bytes(buf, count), bytes(expect, count));
    // Bytes from `count` on must keep their input values.
    EXPECT_EQ(bytes(buf + count, sizeof buf - count), bytes(all + count, sizeof all - count));
    // `expect` now serves the way back, worked out from the bytes just converted; the end of the
    // loop rebuilds it for the next count.
    for (unsigned i = 0; i < count; ++i) expect[i] = ansi_to_oem(buf[i]);
    EXPECT_TRUE(char_to_oem_buff(buf, buf, count));
    EXPECT_EQ(bytes(buf, count), bytes(expect, count));
    for (unsigned i = 0; i < sizeof all; ++i) expect[i] = static_cast<uint8_t>(kCodePageDirectory[0].table->code[all[i]]);
  }
  uint16_t wide[4] = {9, 9, 9, 9};
  const uint8_t oem[] = {0, 0x82, 0};
  EXPECT_TRUE(oem_to_char_buff_w(oem, wide, 3));
  EXPECT_EQ(wide[0], 0);
  EXPECT_EQ(wide[1], 0xE9);
  // The unit after the three asked for keeps its 9.
  EXPECT_EQ(wide[3], 9);
  uint8_t out[4] = {'#', '#', '#', '#'};
  const uint16_t text[] = {0x2500, 0, 0x00E9};
  EXPECT_TRUE(char_to_oem_buff_w(text, out, 3));
  EXPECT_EQ(bytes(out, 4), std::string("\xC4\0\x82#", 4));
}

TEST(CodePage, BufferFormsFollowANewTable) {
  uint8_t buf[128];
  // Returning to 437 after 866 shows up any lookup data kept from the table before.
  for (uint32_t cp : {437u, 866u, 437u}) {
    SCOPED_TRACE(cp);
    select_code_page(cp);
    // The lower half is the same in each table, so only bytes from 0x80 can tell two tables apart.
    for (unsigned i = 0; i < sizeof buf; ++i) buf[i] = static_cast<uint8_t>(0x80 + i);
    EXPECT_TRUE(oem_to_char_buff(buf, buf, sizeof buf));
    for (unsigned i = 0; i < sizeof buf; ++i) ASSERT_EQ(buf[i], table_of(cp)->code[0x80 + i] & 0xFF) << i;
    EXPECT_TRUE(char_to_oem_buff(buf, buf, sizeof buf));
    // The round trip gives the first index with the same low byte, which need not be 0x80 + i.
    for (unsigned i = 0; i < sizeof buf; ++i) ASSERT_EQ(buf[i], scan_ansi(*table_of(cp), table_of(cp)->code[0x80 + i] & 0xFF));
  }
}

TEST(CodePage, NullPointersConvertNothing) {
  uint8_t out[2] = {'#', '#'};
  uint16_t wide[2] = {9, 9};
  EXPECT_FALSE(oem_to_char(nullptr, out));
  EXPECT_FALSE(oem_to_char_w(out, nullptr));
  EXPECT_FALSE(char_to_oem_buff(nullptr, out, 2));
  EXPECT_FALSE(char_to_oem_buff_w(wide, nullptr, 2));
  EXPECT_EQ(out[0], '#');
  EXPECT_EQ(char_upper_buff(nullptr, 4), 0u);
  EXPECT_EQ(char_next(nullptr), nullptr);
}

TEST(CodePage, CaseMappingIsAsciiOnly) {
  // A small value is a character, not an address, and only its low byte is mapped: 0x161 becomes
  // 0x141, and 0xFF5A becomes 0xFF7A. '@' and '[' are the neighbours of 'A' and 'Z', where a range
  // off by one would show.
  struct { uintptr_t in, upper, lower; } kChars[] = {
      {0x61, 0x41, 0x61}, {0x161, 0x141, 0x161}, {0xE9, 0xE9, 0xE9}, {0x41, 0x41, 0x61},
      {0xFF5A, 0xFF5A, 0xFF7A}, {0x7A7A, 0x7A5A, 0x7A7A}, {'[', '[', '['}, {'@', '@', '@'}, {0, 0, 0},
  };
  for (auto c : kChars) {
    EXPECT_EQ(char_upper(c.in), c.upper) << c.in;
    EXPECT_EQ(char_lower(c.in), c.lower) << c.in;
  }
  char text[] = "Hello, \xC9t\xE9 z";
  // A real address is taken as a string, changed in place and handed back.
  EXPECT_EQ(char_upper(reinterpret_cast<uintptr_t>(text)), reinterpret_cast<uintptr_t>(text));
  EXPECT_STREQ(text, "HELLO, \xC9T\xE9 Z");
  char_lower(reinterpret_cast<uintptr_t>(text));
  EXPECT_STREQ(text, "hello, \xC9t\xE9 z");
  char ab[] = "ab\0cd";
  // The zero at index 2 ends the work before the count of 5 does, and the answer is the number of
  // characters handled.
  EXPECT_EQ(char_upper_buff(reinterpret_cast<uint8_t*>(ab), 5), 2u);
  EXPECT_EQ(std::string(ab, 5), std::string("AB\0cd", 5));
  EXPECT_EQ(char_lower_buff(reinterpret_cast<uint8_t*>(ab), 1), 1u);
  EXPECT_EQ(std::string(ab, 2), "aB");
  EXPECT_EQ(char_lower_buff(reinterpret_cast<uint8_t*>(ab), 0), 0u);
}

TEST(CodePage, ClassificationAndStepping) {
  for (unsigned c = 0; c < 256; ++c) {
    // The limit of 0x80 keeps the expected value ASCII whatever isalnum says of higher bytes.
    bool want = isalnum(static_cast<int>(c)) && c < 0x80;
    EXPECT_EQ(is_alphanumeric(c), want) << c;
    EXPECT_EQ(is_alphanumeric(c | 0x4100), want) << c;  // only the low byte counts
  }
  const char* empty = "";
  // At the terminator the step stays put, so a loop cannot walk off the string.
  EXPECT_EQ(char_next(empty), empty);
  const char* text = "\x81\x40";  // no lead bytes, even under 932
  select_code_page(932);
  EXPECT_EQ(char_next(text), text + 1);
}

}  // namespace
