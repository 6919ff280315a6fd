// argv_rules_test.cpp -- the splitting rules on lines and blocks of their exact sizes (natively,
// the sanitizers see any access past them): rows of the rules, and every short line.
#include "argv_rules.h"
#include "short_texts.h"
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The arguments of a line split into a text block of the line's length plus one and an argument
// table of the counted size; each argument must lie inside the block.
std::vector<std::u16string> split(const std::u16string& line) {
  const std::vector<char16_t> in(line.c_str(), line.c_str() + line.size() + 1);
  const unsigned n = count_arguments(in.data());
  std::vector<char16_t> texts(line.size() + 1);
  std::vector<char16_t*> argv(n);
  split_arguments(in.data(), texts.data(), argv.data());
  std::vector<std::u16string> out;
  for (char16_t* a : argv) {
    EXPECT_TRUE(a >= texts.data() && a < texts.data() + texts.size());
    out.emplace_back(a);
  }
  return out;
}

TEST(Argv, RowsOfTheRules) {
  const struct {
    std::u16string line;
    std::vector<std::u16string> args;
  } kRows[] = {
      {u"prog", {u"prog"}},
      {u"C:\\dir\\prog.exe a b", {u"C:\\dir\\prog.exe", u"a", u"b"}},
      {u"\"C:\\a b\\p.exe\" x", {u"C:\\a b\\p.exe", u"x"}},
      {u"\"C:\\a\\\" x", {u"C:\\a\\", u"x"}},  // backslashes are plain in the program's name
      {u"p \"a b\" c", {u"p", u"a b", u"c"}},
      {u"p a\\\\\"b c\" d", {u"p", u"a\\b c", u"d"}},  // 2n backslashes: n, and the quote opens
      {u"p a\\\\\\\"b", {u"p", u"a\\\"b"}},            // 2n+1: n and a literal quote
      {u"p a\\b\\\\c", {u"p", u"a\\b\\\\c"}},          // before anything else: as they are
      {u"p \"\"\"\"", {u"p", u"\""}},                  // three quotes to a literal one
      {u"p \"a\"\"b\"", {u"p", u"a\"b"}},
      {u"p\t a\t\t", {u"p", u"a"}},
      {u"p \"\"", {u"p", u""}},
  };
  for (const auto& row : kRows) EXPECT_EQ(split(row.line), row.args) << std::string(row.line.begin(), row.line.end());
}

// Every line of up to seven characters from backslash, quote, blank, tab and a letter: the texts
// fit the line's length plus one, and the count pass agrees with the copy.
TEST(Argv, EveryShortLineFitsItsBlock) {
  size_t lines = 0;
  for (const std::u16string& line : every_text<char16_t>(u"\\\" \ta", 7)) {
    if (line.empty()) continue;
    const std::vector<std::u16string> args = split(line);
    ASSERT_GE(args.size(), 1u);
    ++lines;
  }
  EXPECT_GT(lines, 90000u);
}

}  // namespace
