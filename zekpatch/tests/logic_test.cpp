// logic_test.cpp -- zekpatch's portable logic natively under the sanitizers: arguments, the list
// reader, $(DROOT) expansion, the command line, and the procedure over a fake platform.
#include "procedure.h"
#include <gtest/gtest.h>
#include <cerrno>
#include <cstdio>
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

TEST(Logic, ArgumentsLeftToRight) {
  struct Row {
    std::vector<const char*> args;
    Request request;
    const char* droot;
    const char* list;
  } rows[] = {
      {{}, kPatch, "", "zekpatch.in"},
      {{"a.in", "-droot=X", "b.in"}, kPatch, "X", "b.in"},
      {{"-DROOT=x", "-droot"}, kPatch, "", "zekpatch.in"},
      {{"-droot=A", "-droot="}, kPatch, "", "zekpatch.in"},
      {{"b.in", "--version", "c.in"}, kShowVersion, "", "b.in"},
      {{"--versions", "-"}, kPatch, "", "zekpatch.in"},
      {{"-droot=X", "--help", "--version", "c.in"}, kShowUsage, "X", "zekpatch.in"},
      {{"--version", "-h"}, kShowVersion, "", "zekpatch.in"},
      {{"a.in", "-?"}, kShowUsage, "", "a.in"},
      {{"/?"}, kShowUsage, "", "zekpatch.in"},
      {{"-help", "-H", "--HELP", "-?x", "/h"}, kPatch, "", "/h"},   // only the four exact forms
  };
  for (auto& row : rows) {
    std::vector<char*> argv = {const_cast<char*>("zekpatch")};
    for (const char* a : row.args) argv.push_back(const_cast<char*>(a));
    Options o;
    parse_args(static_cast<int>(argv.size()), argv.data(), &o);
    EXPECT_EQ(o.request, row.request);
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

}  // namespace

// Memory-failure injection: the program links this test with malloc, realloc, free and fopen
// wrapped (-Wl,--wrap), so a run can refuse its k-th allocation request (opening a file allocates
// its buffer: refused as the C library refuses it, with ENOMEM) and count the blocks it holds.
extern "C" FILE* __real_fopen(const char* name, const char* mode);
extern "C" void* __real_malloc(size_t n);
extern "C" void* __real_realloc(void* p, size_t n);
extern "C" void __real_free(void* p);

namespace {

struct Heap {
  bool counting;      // only requests made inside run_zekpatch are counted
  unsigned requests;  // requests so far in this run
  unsigned fail_at;   // the request that fails (0: none)
  long live;          // blocks allocated and not yet freed in this run
} heap;

bool refuse() { return ++heap.requests == heap.fail_at; }

}  // namespace

extern "C" void* __wrap_malloc(size_t n) {
  if (!heap.counting) return __real_malloc(n);
  void* p = refuse() ? nullptr : __real_malloc(n);
  heap.live += p != nullptr;
  return p;
}

extern "C" void* __wrap_realloc(void* p, size_t n) {
  if (!heap.counting) return __real_realloc(p, n);
  void* q = refuse() ? nullptr : __real_realloc(p, n);
  heap.live += q != nullptr && p == nullptr;
  return q;
}

extern "C" FILE* __wrap_fopen(const char* name, const char* mode) {
  if (!heap.counting || !refuse()) return __real_fopen(name, mode);
  errno = ENOMEM;
  return nullptr;
}

extern "C" void __wrap_free(void* p) {
  heap.live -= heap.counting && p != nullptr;
  __real_free(p);
}

namespace {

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

struct Outcome {
  int code;
  std::string out, err;
  unsigned requests;   // allocation requests of the run
};

// Runs the program over the fake platform with these arguments, its output and error captured,
// with its `fail_at`-th allocation request refused (0: none). Every block it allocated must be
// released when it returns.
Outcome run_args(std::vector<std::string> args, unsigned fail_at = 0) {
  args.insert(args.begin(), "zekpatch");
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(&a[0]);
  char* bytes[2] = {nullptr, nullptr};
  size_t sizes[2] = {0, 0};
  FILE* out = open_memstream(&bytes[0], &sizes[0]);
  FILE* err = open_memstream(&bytes[1], &sizes[1]);
  Platform p = {Fake::file_exists, Fake::delete_file, Fake::run_and_wait, out, err};
  Outcome r;
  heap = {true, 0, fail_at, 0};
  r.code = run_zekpatch(static_cast<int>(argv.size()), argv.data(), &p);
  heap.counting = false;
  EXPECT_EQ(heap.live, 0) << "blocks left after the run";
  r.requests = heap.requests;
  fclose(out);
  fclose(err);
  r.out.assign(bytes[0], sizes[0]);
  r.err.assign(bytes[1], sizes[1]);
  free(bytes[0]);
  free(bytes[1]);
  return r;
}

// Runs the program on a list file of this text, after these arguments.
Outcome run_list(const std::string& list_text, std::vector<std::string> args = {}, unsigned fail_at = 0) {
  char name[] = "/tmp/zekpatch_XXXXXX";
  int fd = mkstemp(name);
  FILE* f = fdopen(fd, "w");
  fputs(list_text.c_str(), f);
  fclose(f);
  args.push_back(name);
  Outcome r = run_args(args, fail_at);
  remove(name);
  return r;
}

std::string run_with(const std::string& list_text, int* code) {
  Outcome r = run_list(list_text);
  *code = r.code;
  return r.out;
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

// A list file that cannot be read to its end (a folder opens but gives a read error here) is
// reported like one that cannot be opened; nothing is deleted or run.
TEST(Logic, ReadErrorIsReportedAndNothingIsPatched) {
  char folder[] = "/tmp/zekpatch_dirXXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  Fake::files = {"r"};
  Fake::runs.clear();
  Outcome r = run_args({folder});
  rmdir(folder);
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, std::string(folder) + ": Is a directory\n");
  EXPECT_TRUE(Fake::runs.empty());
}

}  // namespace

namespace {

// Every allocation point of a run, opening and reading the list and building each command line:
// the run ends with exit code 3 and the memory message on standard error, its output a prefix of
// the clean run's, and every block released.
TEST(Logic, EveryAllocationFailureGivesTheMemoryAnswer) {
  const std::string list =
      "tool\n$(DROOT)\\orig\n" + std::string(300, 'o') + "\nr1\nd1\no2\nr2\nd2\nleft\nover\n";
  Fake::files.clear();
  Fake::runs.clear();
  Fake::fail_from = 0;
  Outcome clean = run_list(list, {"-droot=D"});
  ASSERT_EQ(clean.code, 0) << clean.out;
  ASSERT_EQ(Fake::runs.size(), 2u);
  const unsigned points = clean.requests;
  ASSERT_GT(points, 10u);
  bool in_procedure = false;   // some point failed after the list was read
  for (unsigned k = 1; k <= points; ++k) {
    SCOPED_TRACE("allocation " + std::to_string(k) + " of " + std::to_string(points));
    Fake::files.clear();
    Outcome r = run_list(list, {"-droot=D"}, k);
    EXPECT_EQ(r.code, 3);
    EXPECT_EQ(r.err, "zekpatch: out of memory\n");
    EXPECT_EQ(clean.out.compare(0, r.out.size(), r.out), 0) << r.out;
    in_procedure |= !r.out.empty();
  }
  EXPECT_TRUE(in_procedure);
}

}  // namespace
