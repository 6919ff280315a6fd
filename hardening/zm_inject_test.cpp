// zm_inject_test.cpp -- zekmake with its k-th allocation failing, for every k a script reaches.
//
// The interpreter's allocation path is malloc and realloc; this test program links the logic with
// both wrapped (-Wl,--wrap), so a run can refuse its k-th request. Each run is a child process
// (fork) running zekmake_main, so a crash or a leak (LeakSanitizer fails the child at exit) shows
// as the child's status. For every allocation point of a clean run: the exit code is 0 or 1,
// standard error starts with one of the interpreter's memory messages (the failing statement may
// add its own after it), the script's output is a prefix of the clean run's, and across the sweep
// each growth path the script exercises gave its message.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <regex>
#include <set>
#include <string>

#include "entry.h"

extern "C" void* __real_malloc(size_t n);
extern "C" void* __real_realloc(void* p, size_t n);

namespace {

unsigned fail_at = 0;  // the k-th request from now fails (0: none)
unsigned* points = nullptr;  // requests counted in the child, read by the parent (shared page)

// ZM_TRACE=1 prints the stack of each refused request (to find the allocation behind a failure).
extern "C" void __sanitizer_print_stack_trace();
bool refuse() {
  ++*points;
  if (fail_at && *points == fail_at && getenv("ZM_TRACE")) __sanitizer_print_stack_trace();
  return fail_at && *points == fail_at;
}

}  // namespace

// A refused request answers as the C library's does: null, errno ENOMEM.
extern "C" void* __wrap_malloc(size_t n) {
  if (points && refuse()) return errno = ENOMEM, nullptr;
  return __real_malloc(n);
}
extern "C" void* __wrap_realloc(void* p, size_t n) {
  if (points && refuse()) return errno = ENOMEM, nullptr;
  return __real_realloc(p, n);
}

// The host build has no dialog: menu's stand-in answers how many strings it was given, so a list
// shortened for memory shows in the output (linked with --wrap=desk_menu).
extern "C" int __wrap__Z9desk_menuPKcPKS0_i(const char*, const char* const*, int count) { return count; }

namespace {

struct Outcome {
  int code;         // exit code, or 128 + signal
  std::string out;  // standard output without the banner
  std::string err;
  unsigned points;  // allocation requests of the run
};

std::string slurp(const std::string& path) {
  std::string s;
  if (FILE* f = fopen(path.c_str(), "rb")) {
    char buf[4096];
    for (size_t n; (n = fread(buf, 1, sizeof buf, f)) > 0;) s.append(buf, n);
    fclose(f);
  }
  return s;
}

// A few files for the rows that collect, pack or delete them: four text files, two in a subtree.
// Only a.txt and b.txt match "?.txt".
void make_tree(const std::string& base) {
  mkdir((base + "/d").c_str(), 0700);
  mkdir((base + "/d/e").c_str(), 0700);
  for (const char* name : {"a.txt", "b.txt", "d/xx.txt", "d/e/yy.txt"}) {
    FILE* f = fopen((base + "/" + name).c_str(), "wb");
    fputs(name, f);
    fclose(f);
  }
}

Outcome run(const std::string& script, unsigned k, bool tree = false) {
  char dir[] = "/tmp/zminjectXXXXXX";
  if (!mkdtemp(dir)) abort();
  std::string base = dir, path = base + "/script.zek", out = base + "/out", err = base + "/err";
  FILE* f = fopen(path.c_str(), "wb");
  fwrite(script.data(), 1, script.size(), f);
  fclose(f);
  if (tree) make_tree(base);
  static unsigned* shared = static_cast<unsigned*>(
      mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
  *shared = 0;
  fflush(nullptr);
  pid_t child = fork();
  if (child == 0) {
    dup2(open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), 1);
    dup2(open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), 2);
    if (chdir(dir) != 0) _exit(99);
    char program[] = "zekmake";
    char* argv[] = {program, &path[0], nullptr};
    fail_at = k;
    points = shared;
    int code = zekmake_main(2, argv);
    points = nullptr;
    exit(code);
  }
  int status = 0;
  waitpid(child, &status, 0);
  Outcome r;
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  r.out = slurp(out);
  r.out.erase(0, r.out.find('\n') + 1);
  r.err = slurp(err);
  r.points = *shared;
  if (std::system(("rm -rf '" + base + "'").c_str()) != 0) abort();
  return r;
}

// The interpreter's memory messages, one line each.
const std::regex kMemoryLine(
    "readln: realloc\\(\\) failed|readln: realloc\\(fbuf\\) failed|readln: strdup\\(\\) failed|"
    "add_label: realloc\\(\\) failed|add_label: strdup\\(\\) failed|add_var: realloc\\(\\) failed at line \\d+|"
    "eval\\(\\) failed: out of memory|process_line: memory allocation error \\(at line \\d+\\)|"
    "msgbox\\(\\): not enough memory \\(at line \\d+\\)");
// What the failing statement adds after the first memory message: a jump whose read-ahead met the
// reader's failure fails, and so does the call around it.
const std::regex kConsequence(
    "(call|jmp)\\(\\): jump to label `\\w+' failed|label \\w+ not found|eval\\(\\) failed: function \\w+ failed");

std::string repeat(const std::string& s, int n) {
  std::string r;
  for (int i = 1; i <= n; ++i) r += std::regex_replace(s, std::regex("@"), std::to_string(i));
  return r;
}

// A script whose line L (from first_numbered on) writes L and nothing else, so that a failed run
// shows which lines completed.
std::string numbered(const std::string& head, int first_numbered, int lines, const std::string& line) {
  std::string r = head;
  for (int l = first_numbered; l < first_numbered + lines; ++l) r += std::regex_replace(line, std::regex("@"), std::to_string(l));
  return r;
}

struct Row {
  const char* what;
  std::string script;
  std::set<std::string> messages;  // must each appear at least once over the sweep
  std::set<std::string> never;     // must appear in no run: a memory failure taken for another one
  bool numbered = false;           // the script is numbered(): a line that ran out of memory wrote nothing
  bool tree = false;               // the run's folder holds a.txt, b.txt, d/xx.txt and d/e/yy.txt
  std::string also;                // further answers the row may give instead (then its results may differ)
};

TEST(ZekmakeInjection, EveryAllocationPointEndsTheRunInOrder) {
  const Row rows[] = {
      {"line store and working buffer",
       "defint n\n" + repeat("n = n + @ # a comment that makes the line long enough to grow the buffer\n", 40) +
           "writeln(n)\n",
       {"readln: realloc(fbuf) failed", "readln: realloc() failed", "readln: strdup() failed"}, {}},
      {"labels", "writeln('start')\n" + repeat(":label@\n", 40) + "writeln('end')\n",
       {"add_label: realloc() failed", "add_label: strdup() failed"}, {}},
      {"variables", repeat("defint v@\n", 20) + "writeln(v20)\n", {"add_var: realloc() failed at line"}, {}},
      {"evaluator stacks", "writeln(" + repeat("(@+", 40) + "0" + std::string(40, ')') + ")\n",
       {"eval() failed: out of memory"}, {}},
      {"value stack and calls",
       "defint i v\n:loop\npush(i, i, i, i)\ni = i + 1\nif (i < 20) goto loop\ncall('sub')\npop(&v)\nwriteln(v)\nexit()\n"
       ":sub\npop(&v)\nwriteln(strlen('abc'), ' ', v)\nret()\n",
       {}, {}},
      // "=" that creates a variable ("&v" names one) must not report success when the table
      // cannot grow: the line that failed writes nothing.
      {"assignment growing the table",
       numbered("defint " + repeat("v@ ", 21) + "\n", 2, 20, "writeln(&v@ = @)\n"),
       {"add_var: realloc() failed at line"}, {}, true},
      // An element made on reading is a memory failure when it cannot be stored, not an unknown array.
      {"elements made on reading", numbered("definta a\n", 2, 30, "writeln(a[@] + @)\n"),
       {"add_var: realloc() failed at line", "eval() failed: out of memory"},
       {"eval() failed: unknown array: "}, true},
      // A jump whose read-ahead meets the reader's failure reports that, not a missing label.
      {"jumps reading ahead",
       "goto end\n" + repeat("writeln('never') # a comment that makes the line long enough to grow the buffer\n", 30) +
           ":end\ncall('far')\nwriteln('back')\nexit()\n" + repeat("writeln('skipped') # long enough to grow the buffer again\n", 30) +
           ":far\nwriteln('far')\nret()\n",
       {"readln: realloc(fbuf) failed", "process_line: memory allocation error (at line"},
       {"label end not found", "call(): jump to label `far' failed"}, false},
      // The built-ins that allocate. Each fails the line for memory, where it used to answer as if
      // nothing had happened: push lost the value, menu showed a shortened list, F, zip and deltree
      // took a cut list of files for the whole, smc failed as a function.
      {"push keeps every value or fails",
       "defint i s v\n:loop\npush(i, i + 1, i + 2)\ni = i + 1\nif (i < 40) goto loop\n"
       ":back\npop(&v)\ns = s + v\ni = i - 1\nif (i > -80) goto back\nwriteln(s)\n",
       {"eval() failed: out of memory"}, {}},
      {"menu lists every string or fails",
       "definta n\ndefstra f\n:fill\nf[n] = inttostr(n)\nn = n + 1\nif (n < 40) goto fill\nwriteln(menu('m', f, 40))\n",
       {"eval() failed: out of memory"}, {}},
      {"F collects every file or fails", "F(1, '*.txt', 'd\\*.txt')\nF(2, '*.txt')\nexec(2, 'true $<')\nwriteln('done')\n",
       {"eval() failed: out of memory"}, {}, false, true},
      {"deltree lists the whole tree or fails", "deltree('d')\nwriteln(fexists('d'), fexists('a.txt'))\n",
       {"eval() failed: out of memory"}, {}, false, true},
      // minizip and zlib allocate inside: where memory runs out there, the archive's own answers
      // (a write error, an archive that cannot be opened or read) are what a run may say instead.
      {"zip and unzip", "writeln(zip('a.zip', '?.txt', 0))\nwriteln(unzip('a.zip', '.'))\n",
       {"eval() failed: out of memory"}, {}, false, true,
       "write error in a\\.zip|cannot open file: a\\.zip|something is wrong with unzOpenCurrentFile|data error in .*"},
      {"smc", "defint i\n:top\nwriteln(i)\nsmc(-1, 'writeln(i + 100)')\ni = i + 1\nif (i < 3) goto top\n",
       {"eval() failed: out of memory"}, {}},
  };
  for (const Row& row : rows) {
    Outcome clean = run(row.script, 0, row.tree);
    ASSERT_EQ(clean.code, 0) << row.what << ": " << clean.err;
    ASSERT_EQ(clean.err, "") << row.what;
    ASSERT_GT(clean.points, 0u) << row.what;
    std::set<std::string> seen;
    for (unsigned k = 1; k <= clean.points; ++k) {
      Outcome r = run(row.script, k, row.tree);
      std::string at = std::string(row.what) + ", allocation " + std::to_string(k) + ": ";
      EXPECT_TRUE(r.code == 0 || r.code == 1) << at << "exit " << r.code << "\n" << r.err;
      // A row whose archive answers a failure with a result (zip or unzip giving 0) prints that result.
      if (row.also.empty()) EXPECT_EQ(clean.out.compare(0, r.out.size(), r.out), 0) << at << "output is no prefix:\n" << r.out;
      size_t start = 0;
      for (size_t end; (end = r.err.find('\n', start)) != std::string::npos; start = end + 1) {
        std::string line = r.err.substr(start, end - start);
        if (line.compare(0, 5, "  at ") == 0) continue;   // where the line before happened
        bool memory = std::regex_match(line, kMemoryLine) || (!row.also.empty() && std::regex_match(line, std::regex(row.also)));
        EXPECT_TRUE(memory || (start > 0 && std::regex_match(line, kConsequence))) << at << line;
        seen.insert(std::regex_replace(line, std::regex(" \\d+\\)?$"), ""));
        for (const std::string& m : row.never) EXPECT_NE(line.compare(0, m.size(), m), 0) << at << line;
      }
      EXPECT_EQ(start, r.err.size()) << at << "unterminated message";
      std::smatch failed_line;
      if (row.numbered && std::regex_search(r.err, failed_line, std::regex("at line (\\d+)"))) {
        std::string before;   // what the lines before the failing one wrote
        for (int l = 2; l < std::stoi(failed_line[1]); ++l) before += std::to_string(l) + "\n";
        EXPECT_EQ(r.out, before) << at << r.err;
      }
      // A failed run says so: no silent success with output missing.
      if (r.code == 0 && r.err.empty()) {
        EXPECT_EQ(r.out, clean.out) << at;
      }
    }
    for (const std::string& m : row.messages) EXPECT_TRUE(seen.count(m)) << row.what << ": never saw " << m;
  }
}

}  // namespace
