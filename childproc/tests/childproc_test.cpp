// childproc_test.cpp -- the quoted form of one argument: a table of exact forms, and (under Wine) the
// platform's own parser reading every form back unchanged; and children started and waited for.
#include "childproc.h"
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

std::string quoted(const std::string& arg) {
  std::string out(quoted_arg_length(arg.c_str()), '#');
  char* end = write_quoted_arg(&out[0], arg.c_str());
  EXPECT_EQ(end, out.data() + out.size()) << arg;
  return out;
}

TEST(Quote, ExactForms) {
  const char* const kRows[][2] = {
      {"", R"("")"},
      {"plain", R"("plain")"},
      {"a b", R"("a b")"},
      {R"(C:\dir\)", R"("C:\dir\\")"},            // a trailing backslash would escape the closing quote
      {R"(C:\dir\\)", R"("C:\dir\\\\")"},
      {R"(a\b\c)", R"("a\b\c")"},                 // backslashes before anything else stay single
      {R"(say "hi")", R"("say \"hi\"")"},
      {R"(a\"b)", R"("a\\\"b")"},                 // the backslash before a quote doubled, the quote escaped
      {R"(\\")", R"("\\\\\"")"},
      {R"(")", R"("\"")"},
      {"\\", R"("\\")"},
  };
  for (auto& row : kRows) EXPECT_EQ(quoted(row[0]), row[1]) << row[0];
}

TEST(Quote, WhichArgumentsNeedQuotes) {
  const struct {
    const char* arg;
    int needs;
  } kRows[] = {{"", 1}, {"a b", 1}, {"a\tb", 1}, {"a\"b", 1}, {"plain", 0}, {"C:\\dir\\", 0}, {"\\\\", 0}};
  for (auto& row : kRows) EXPECT_EQ(arg_needs_quotes(row.arg), row.needs) << row.arg;
}

}  // namespace

#ifdef _WIN32
#include "short_texts.h"
#include "widen.h"
#include <windows.h>
#include <shellapi.h>

namespace {

// Every text of up to five characters from backslash, quote, blank and a letter: the system's
// parser of command lines gives each back unchanged from its quoted form, beside a plain argument.
TEST(Quote, SystemParserReadsEveryFormBack) {
  for (const std::string& arg : every_text<char>("\\\" a", 5)) {
    std::string line = "prog.exe " + quoted(arg) + " next";
    std::wstring wide = widen(line);
    int argc = 0;
    LPWSTR* argv = CommandLineToArgvW(wide.c_str(), &argc);
    ASSERT_NE(argv, nullptr);
    ASSERT_EQ(argc, 3) << line;
    EXPECT_EQ(std::wstring(argv[1]), std::wstring(arg.begin(), arg.end())) << line;
    EXPECT_EQ(std::wstring(argv[2]), L"next") << line;
    LocalFree(argv);
  }
}

// A child's exit code comes back; a command line longer than the platform passes starts nothing.
TEST(Child, RunsAndWaitsOrRefusesAnOverlongLine) {
  ChildOptions options = {0, nullptr};
  unsigned long code = 0;
  ASSERT_EQ(run_child("cmd /c exit 7", &options, &code), 1);
  EXPECT_EQ(code, 7u);
  std::string overlong = "cmd /c exit 5 " + std::string(40000, 'x');
  EXPECT_EQ(start_child(overlong.c_str(), &options), nullptr);
}

}  // namespace
#endif
