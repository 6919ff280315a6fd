// logic_test.cpp -- zekpatch's portable logic natively under the sanitizers: arguments, the list
// reader, $(DROOT) expansion, the command line, and the procedure over a fake platform.
#include "procedure.h"
#include <gtest/gtest.h>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

namespace {

struct Expansion {
  const char* text;
  const char* droot;
  const char* expected;
};

const Expansion kExpansions[] = {
    {"$(DROOT)\\orig", "", "\\orig"},
    {"$(DROOT)\\orig", "C:\\base", "C:\\base\\orig"},
    {"$(HOME)x$(DROOT)", "D", "xD"},
    {"$()a$(droot)b", "D", "ab"},        // empty and unknown names are dropped
    {"a$b$$(DROOT)$", "R", "a$b$R$"},     // a '$' without '(' stays
    {"x$(DROOT", "R", "xR"},              // no ')': the reference runs to the end
    {"x$(DRO", "R", "x"},
    {"$(DROOT)$(DROOT)", "ab", "abab"},
    {"", "R", ""},
};

TEST(Logic, ExpandVariables) {
  for (const Expansion& e : kExpansions) {
    char* out = expand_variables(e.text, e.droot);
    ASSERT_NE(out, nullptr);
    EXPECT_STREQ(out, e.expected) << e.text;
    free(out);
  }
}

// Later values replace earlier ones, so "-droot=" resets the value to empty. "-DROOT=x" and a bare
// "-droot" do not match the prefix and are ignored. "--version" returns at once, which keeps
// "b.in" and never reaches "c.in".
TEST(Logic, ArgumentsLeftToRight) {
  struct Row {
    std::vector<const char*> args;
    int version;
    const char* droot;
    const char* list;
  } rows[] = {
      {{}, 0, "", "zekpatch.in"},
      {{"a.in", "-droot=X", "b.in"}, 0, "X", "b.in"},
      {{"-DROOT=x", "-droot"}, 0, "", "zekpatch.in"},
      {{"-droot=A", "-droot="}, 0, "", "zekpatch.in"},
      {{"b.in", "--version", "c.in"}, 1, "", "b.in"},
      {{"--versions", "-"}, 0, "", "zekpatch.in"},
  };
  for (auto& row : rows) {
    // parse_args starts at index 1, so the program name must fill the first slot.
    std::vector<char*> argv = {const_cast<char*>("zekpatch")};
    for (const char* a : row.args) argv.push_back(const_cast<char*>(a));
    Options o;
    parse_args(static_cast<int>(argv.size()), argv.data(), &o);
    EXPECT_EQ(o.show_version, row.version);
    EXPECT_STREQ(o.droot, row.droot);
    EXPECT_STREQ(o.list_name, row.list);
  }
}

// The caller owns the returned list and must pass it to free_list. The stream reads the string's
// own bytes, so it is closed before returning.
PatchList read_text(const std::string& text, const char* droot = "") {
  FILE* f = fmemopen(const_cast<char*>(text.data()), text.size(), "r");
  PatchList list;
  EXPECT_EQ(read_list(f, droot, &list), 1);
  fclose(f);
  return list;
}

// The expected count is the number of lines after the first two, divided by three and rounded
// down: seven such lines give 2 groups and one line is dropped. Blank lines count as fields, and a
// last line without a line feed is still read.
TEST(Logic, ListFileGroupsOfThree) {
  struct Row {
    std::string text;
    size_t groups;
  } rows[] = {{"", 0}, {"t\n", 0}, {"t\nd\n", 0}, {"t\nd\no\nr\n", 0}, {"t\nd\no\nr\nx", 1},
              {"t\nd\n\n\n\n", 1}, {"t\nd\n1\n2\n3\n4\n5\n6\n7\n", 2}};
  for (auto& row : rows) {
    PatchList list = read_text(row.text);
    EXPECT_EQ(list.count, row.groups) << row.text;
    free_list(&list);
  }
  // 300 characters take two full pieces of 127 and a rest of 46, so this checks that the pieces
  // are joined.
  std::string long_line(300, 'L');
  PatchList list = read_text(" tool \n$(DROOT)\\o\n" + long_line + "\n\nd", "R");
  ASSERT_EQ(list.count, 1u);
  EXPECT_STREQ(list.tool_line, " tool ");
  EXPECT_STREQ(list.original_dir, "R\\o");
  EXPECT_EQ(list.groups[0].original, long_line);
  EXPECT_STREQ(list.groups[0].result, "");
  EXPECT_STREQ(list.groups[0].diff, "d");
  free_list(&list);
}

TEST(Logic, CommandLineIsBuiltToFullLength) {
  // With three names of 700 characters the whole command comes to 2119 characters, quotes and
  // separators included.
  std::string r(700, 'r'), o(700, 'o'), d(700, 'd');
  PatchGroup g = {&o[0], &r[0], &d[0]};
  char* command = build_command_line("tool", &g);
  ASSERT_NE(command, nullptr);
  EXPECT_EQ(std::string(command), "\"tool\" \"" + r + "\" = \"" + o + "\" + \"" + d + "\"");
  free(command);
}

// The procedure over a fake platform: files are a set of names, runs are recorded.
struct Fake {
  // Platform holds plain function pointers with no context argument, so the fake keeps its state
  // in static members. It carries over between runs, and a test must reset it before each one.
  static std::set<std::string> files;
  static std::vector<std::string> runs;
  static int fail_from;   // runs from this one on fail to start; 0: never
  static int file_exists(const char* p) { return files.count(p) > 0; }
  static void delete_file(const char* p) { files.erase(p); }
  static int run_and_wait(const char* command, unsigned long* code) {
    runs.push_back(command);
    // The run is recorded before this test, so a refused start is counted as well, and fail_from =
    // 1 refuses the very first run.
    if (fail_from && static_cast<int>(runs.size()) >= fail_from) return 0;
    std::string c = command;
    // Cuts out the text between the first `" "` and `" = "`. In "tool" "r1" = ... these are at 5
    // and 10, so 2 characters from position 8 give r1.
    std::string result = c.substr(c.find("\" \"") + 3, c.find("\" = \"") - c.find("\" \"") - 3);
    *code = c.find("bad") != std::string::npos ? 3 : 0;
    files.insert(result);   // a failing tool leaves a partial result
    return 1;
  }
};
std::set<std::string> Fake::files;
std::vector<std::string> Fake::runs;
int Fake::fail_from;

// Writes the list to a temporary file because run_zekpatch opens it by name. Returns the text sent
// to the message stream and stores the exit code in *code.
std::string run_with(const std::string& list_text, int* code) {
  char name[] = "/tmp/zekpatch_XXXXXX";
  int fd = mkstemp(name);
  FILE* f = fdopen(fd, "w");
  fputs(list_text.c_str(), f);
  fclose(f);
  char* out_bytes = nullptr;
  size_t out_size = 0;
  FILE* out = open_memstream(&out_bytes, &out_size);
  Platform p = {Fake::file_exists, Fake::delete_file, Fake::run_and_wait, out, stderr};
  char* argv[] = {const_cast<char*>("zekpatch"), name};
  *code = run_zekpatch(2, argv, &p);
  // The buffer pointer and size are sure to be current only after a flush or close, so the stream
  // is closed before the text is copied. The buffer must then be freed here.
  fclose(out);
  std::string text(out_bytes, out_size);
  free(out_bytes);
  remove(name);
  return text;
}

TEST(Logic, ProcedureOverAFakePlatform) {
  Fake::files = {"r1", "r2"};
  Fake::runs.clear();
  Fake::fail_from = 0;
  int code = 0;
  // Both old results are deleted first. Group 1 has the diff "bad", so the fake returns 3 and the
  // partial r1 is deleted; group 2 writes r2; group 3 names r2 again and is skipped. That leaves
  // two runs and r1 missing, hence code 2.
  std::string out = run_with("tool\ndir\no1\nr1\nbad\no2\nr2\nd\no3\nr2\nd\n", &code);
  EXPECT_EQ(code, 2);
  EXPECT_EQ(Fake::runs, (std::vector<std::string>{"\"tool\" \"r1\" = \"dir\\o1\" + \"bad\"",
                                                  "\"tool\" \"r2\" = \"dir\\o2\" + \"d\""}));
  EXPECT_EQ(Fake::files, std::set<std::string>{"r2"});
  EXPECT_NE(out.find("WARNING: r1 DOES NOT EXIST!"), std::string::npos);

  Fake::files.clear();
  Fake::runs.clear();
  // A refused start ends the loop over the groups, so r2 is never tried and one run is recorded.
  // The final check still takes place and stops at r1, the first missing result.
  Fake::fail_from = 1;
  out = run_with("tool\ndir\no1\nr1\nd\no2\nr2\nd\n", &code);
  EXPECT_EQ(code, 2);
  EXPECT_EQ(Fake::runs.size(), 1u);
  EXPECT_NE(out.find("cannot execute deltatool\nChecking if all destination files exist...\nWARNING: r1 "),
            std::string::npos);
}

}  // namespace
