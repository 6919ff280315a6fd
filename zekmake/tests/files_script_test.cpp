// files_script_test.cpp -- the file, directory and file-group built-ins as scripts run by zekmake.exe
// under Wine, over real temporary trees and real child processes (zmchild, found beside zekmake).
#include <gtest/gtest.h>
#include <windows.h>
#include <algorithm>
#include <sstream>
#include "process.h"
#include "script_runner.h"
#include "tempdir.h"
#include "tree.h"

namespace {

// A temporary tree that the script runs in; files are named relative to it, with "/".
class Scripts : public testing::Test {
 protected:
  void file(const std::string& p) { tree::make_file(dir_ / tree::native(p)); }
  void folder(const std::string& p) { tree::make_dir(dir_ / tree::native(p)); }
  bool exists(const std::string& p) const { return tree::exists(dir_ / tree::native(p)); }
  // Successive calls in one test share dir_, so files made or removed by one script are still so
  // for the next, and script.zek is overwritten by each call. Groups and the exclusion list start
  // empty again, as each call is a new zekmake process.
  ScriptRun run(const std::string& script) {
    ScriptOptions o;
    o.cwd = dir_.path();
    return run_script(script, o);
  }
  // The child runs recorded in ZMCHILD_LOG: "command line|directory", in the order they ran.
  std::vector<std::string> runs() const {
    // The log grows across the calls of run() in a test, so the result holds the runs since SetUp,
    // not those since the last script.
    std::istringstream lines(read_file(log_));
    std::vector<std::string> out;
    for (std::string line; std::getline(lines, line);) out.push_back(line);
    return out;
  }
  void SetUp() override { _putenv_s("ZMCHILD_LOG", log_.c_str()); }
  void TearDown() override { _putenv_s("ZMCHILD_LOG", ""); }

  // The log has a directory of its own, so it is not among the files that a script matches or
  // deletes in dir_.
  TempDir dir_, logs_;
  // Built from logs_, so it must stay declared after it: members are initialised in the order of
  // their declaration.
  std::string log_ = logs_ / "child.log";
};

std::vector<std::string> sorted_lines(const std::string& text) {
  std::istringstream lines(text);
  std::vector<std::string> out;
  for (std::string line; std::getline(lines, line);) out.push_back(line);
  std::sort(out.begin(), out.end());
  return out;
}

// ---- Files and directories ------------------------------------------------------------------------

TEST_F(Scripts, FilesAndDirectories) {
  file("a.txt");
  file("b.txt");
  folder("sub");
  file("sub/f.txt");
  // mkdir gives 0 for a folder that exists and for x\y without x; rmdir gives 0 while sub holds
  // f.txt. The rename onto the existing b.txt does nothing and stops nothing, so a.txt is still
  // there to become new\c.txt. After chdir('new'), '..\x\.\..\c.txt' goes up to the root, into x
  // and out again, giving root\c.txt; x need not exist.
  ScriptRun r = run(
      "writeln(fexists('a.txt'), fexists('sub'), fexists('sub\\'), fexists('none'), fexists(''))\n"
      "writeln(mkdir('new'), mkdir('new'), mkdir('x\\y'), rmdir('sub'))\n"
      "erase('sub\\f.txt')\n"
      "writeln(rmdir('sub'), fexists('sub'), rmdir('sub'))\n"
      "rename('a.txt', 'b.txt')\n"
      "rename('a.txt', 'new\\c.txt')\n"
      "writeln(fexists('a.txt'), fexists('new\\c.txt'), fexists('b.txt'))\n"
      "writeln(chdir('new'), chdir('nowhere'))\n"
      "defstr d\n"
      "getdir(&d)\n"
      "writeln(d)\n"
      "writeln(fexpand('..\\x\\.\\..\\c.txt'))\n"
      "writeln(chdir('\\'))\n"
      "getdir(&d)\n"
      "writeln(d)\n");
  std::string root = dir_.path();
  EXPECT_EQ(r.out, "11100\n1000\n100\n011\n10\n" + root + "\\new\\\n" + root + "\\c.txt\n1\n" +
                       root.substr(0, 3) + "\n");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.code, 0);
}

TEST_F(Scripts, EnvironmentAndSearchPath) {
  _putenv_s("ZM_TEST_VALUE", "hello world");
  // writeln takes its arguments from left to right, so getenv has filled v by the time v is
  // printed. The second line shows that an unset variable also empties v, which still held 'hello
  // world'.
  ScriptRun r = run(
      "defstr v\n"
      "writeln(getenv('ZM_TEST_VALUE', &v), '[', v, ']')\n"
      "writeln(getenv('ZM_NO_SUCH_VALUE', &v), '[', v, ']')\n"
      "writeln('[', fsearch('zm-no-such-file.exe'), ']')\n"
      "writeln(fsearch('script.zek'))\n"
      "writeln(fsearch('zmchild.exe'))\n"
      "writeln('[', fsearch('zmchild'), ']')\n");  // no default extension is tried
  _putenv_s("ZM_TEST_VALUE", "");
  EXPECT_EQ(r.out, "1[hello world]\n0[]\n[]\n" + dir_ / "script.zek\n" + bin_dir() + "zmchild.exe\n[]\n");
  EXPECT_EQ(r.code, 0);
}

TEST_F(Scripts, MakeTree) {
  std::string top = "zmtree" + std::to_string(GetCurrentProcessId());
  // The third line gives 110: mktree answers 1 although m\q is not there, so its result is no
  // proof that the folders exist.
  ScriptRun r = run(
      "writeln(mktree('t', 'a\\b\\c'), fexists('t\\a\\b\\c'))\n"
      "writeln(mktree('t\\', 'd'), fexists('t\\d'))\n"
      "writeln(mktree('m', 'q/r'), fexists('m'), fexists('m\\q'))\n"
      "writeln(mktree('', '" + top + "\\in'), fexists('\\" + top + "\\in'))\n");
  EXPECT_EQ(r.out, "11\n11\n110\n11\n");
  // This tree lies outside dir_, so it needs a removal of its own.
  tree::remove_tree(dir_.path().substr(0, 3) + top);  // below the root of the drive
}

TEST_F(Scripts, DeleteTreeLeavesHiddenAndSystemFiles) {
  for (const char* d : {"d", "d/sub", "d/sub/deep", "d/keep", "d/sys", "e", "e/f"}) folder(d);
  for (const char* f : {"d/a.txt", "d/sub/b.txt", "d/sub/deep/c", "e/f/g.txt"}) file(f);
  tree::make_hidden(dir_ / "d\\keep", "h.txt");
  tree::make_hidden(dir_ / "d\\sys", "s.txt", true);
  ScriptRun r = run("deltree('d')\ndeltree('e')\ndeltree('missing')\n");
  EXPECT_EQ(r.code, 0);
  EXPECT_TRUE(exists("d/keep/h.txt"));
  EXPECT_TRUE(exists("d/sys/s.txt"));
  // d itself stays, since keep and sys still hold a file, while sub goes with all its levels.
  for (const char* gone : {"d/a.txt", "d/sub", "e"}) EXPECT_FALSE(exists(gone)) << gone;
}

TEST_F(Scripts, LongPathsAreRefusedOrCut) {
  std::string x(500, 'x');
  // The lengths stay within the 511 characters a script string holds, so the built-ins get them
  // whole: 500 + 11 = 511 for the second mktree argument. fexpand answers with an empty string,
  // mktree still with 1, and the script goes on to its end.
  ScriptRun r = run(
      "writeln('[', fexpand('" + x + "'), ']')\n"
      "writeln(mktree('" + x + "', '" + x + x.substr(0, 11) + "'))\n"
      "deltree('" + std::string(509, 'y') + "')\n");
  EXPECT_EQ(r.out, "[]\n1\n");
  EXPECT_EQ(r.code, 0);
}

TEST(FilesRows, DispatcherTestsTheNewRows) {
  check_cases({
      {"fexists(1)\n", {}, "", "function fexists got argument(s) of wrong type\neval() failed: function fexists failed\n", 1},
      {"getenv('PATH')\n", {}, "", "function getenv got 1 argument(s), expected 2\neval() failed: function getenv failed\n", 1},
      {"getdir('x')\n", {}, "", "function getdir got argument(s) of wrong type\neval() failed: function getdir failed\n", 1},
  });
}

// ---- File groups and exec -------------------------------------------------------------------------

// The child runs in the current directory, shown normally (SW_SHOWNORMAL), and inherits zekmake's
// handles: an inheritable event of the test reaches it only then.
TEST_F(Scripts, ExecRunsOncePerFileAndReportsEachExitCode) {
  file("one.c");
  SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
  // Manual reset and initially unset: once the child sets it, it stays set until the wait below.
  HANDLE event = CreateEventA(&inherit, TRUE, FALSE, nullptr);
  ASSERT_NE(event, nullptr);
  _putenv_s("ZMCHILD_EVENT", std::to_string(reinterpret_cast<UINT_PTR>(event)).c_str());
  ScriptRun r = run("F('one.c')\nexec(0, 'zmchild 0 $< $$< $')\nwriteln('after')\n");
  _putenv_s("ZMCHILD_EVENT", "");
  // A timeout of 0 is enough, since run() returns after the script and its child have ended.
  EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0) << "the child did not inherit zekmake's handles";
  CloseHandle(event);
  // There is no escape for $: in '$$<' the first $ is copied and '$<' becomes one.c, and the last
  // $, with no '<' after it, stays.
  EXPECT_EQ(r.out, "zekmake: executing zmchild 0 one.c $one.c $\nchild ran\nexit-code is 0\nafter\n");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(runs(), std::vector<std::string>{"zmchild 0 one.c $one.c $|" + dir_.path() + "|show=1"});
}

TEST_F(Scripts, ReservedPatternsAndSkippedFiles) {
  for (const char* f : {"a.c", "b.c", "main.c"}) file(f);
  // '#main.c' puts main.c into the group as an entry that exec passes over, and '*.c' then adds
  // just a.c and b.c.
  ScriptRun r = run("F('#main.c', '*.c')\nexec(0, 'zmchild 0 $<')\n");
  EXPECT_EQ(sorted_lines(r.out), (std::vector<std::string>{
                                     "child ran", "child ran", "exit-code is 0", "exit-code is 0",
                                     "zekmake: executing zmchild 0 a.c", "zekmake: executing zmchild 0 b.c"}));
  r = run("F('*.c', '#main.c')\nexec(0, 'zmchild 0 $<')\n");
  EXPECT_EQ(runs().size(), 2u + 3u);  // main.c was taken by *.c first
}

TEST_F(Scripts, ExclusionKeepsFilesInTheirFirstGroup) {
  for (const char* f : {"a.c", "b.c"}) file(f);
  // 'zmchild 5' would end the script with an error if it ran, so the printed 'done' proves that no
  // child started.
  ScriptRun r = run("F(1, '*.c')\nF(2, '*.c')\nexec(2, 'zmchild 5')\nwriteln('done')\n");
  EXPECT_EQ(r.out, "done\n");  // group 2 holds two files, all skipped: no runs, no message
  EXPECT_EQ(r.err, "");
  r = run("gexcl(0)\nF(1, '*.c')\nF(2, '*.c')\nexec(1, 'zmchild 0 $<')\nexec(2, 'zmchild 0 $<')\n");
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(runs().size(), 4u);
  // Both files are in the exclusion list from the first F on, so what groups 3 and 5 get later is
  // marked as skipped. The log staying at 4 shows that nothing ran.
  r = run("F(3, '*.c')\nC(3)\nF(3, '*.c')\nF(4, '#a.c')\nF(5, 'a.c')\nexec(3, 'zmchild 5')\nexec(5, 'zmchild 5')\n");
  EXPECT_EQ(r.out, "");  // C keeps the exclusion list; a reserved file is recorded too
  EXPECT_EQ(runs().size(), 4u);
}

TEST_F(Scripts, ExecOnceWithANegativeGroupInTheCurrentDirectory) {
  folder("sub");
  // A negative group stands for no files: the command runs once and '$<' goes through unreplaced.
  // The child's directory follows the script's chdir.
  ScriptRun r = run("exec(-1, 'zmchild 0 $<')\nchdir('sub')\nexec(-7, 'zmchild')\n");
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(runs(), (std::vector<std::string>{"zmchild 0 $<|" + dir_.path() + "|show=1",
                                              "zmchild|" + dir_ / "sub" + "|show=1"}));
}

TEST_F(Scripts, ExecStopsTheScript) {
  file("a.c");
  ScriptRun r = run("F('a.c')\nexec(0, 'zmchild 3 $<')\nwriteln('not reached')\n");
  EXPECT_EQ(r.out, "zekmake: executing zmchild 3 a.c\nchild ran\nexit-code is 3\n");
  EXPECT_EQ(without_locations(r.err), "eval() failed: function exec failed\n");
  EXPECT_EQ(r.code, 1);
  r = run("exec(-1, 'zm-no-such-program 1')\nwriteln('not reached')\n");
  EXPECT_EQ(r.out, "zekmake: executing zm-no-such-program 1\n*FAILED*\n");
  EXPECT_EQ(r.code, 1);
  r = run("exec(4, 'zmchild 3')\nwriteln('on')\n");
  EXPECT_EQ(r.out, "on\n");
  EXPECT_EQ(without_locations(r.err), "exec: no files in group 4, skipped\n");
  EXPECT_EQ(r.code, 0);
}

TEST_F(Scripts, OverlongCommandLineFails) {
  std::string name(200, 'n');
  file(name + ".c");
  ScriptRun r = run("F('n*.c')\nexec(0, 'zmchild 0 $< $< $< $< $<')\n");
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(without_locations(r.err), "exec: command line longer than 1023 characters: zmchild 0 $< $< $< $< $<\n"
                   "eval() failed: function exec failed\n");
  EXPECT_EQ(r.code, 1);
  EXPECT_TRUE(runs().empty());
}

TEST(GroupRows, GroupNumbersOutOfRangeFail) {
  // 16 is refused by F, C and exec. -1 is refused by F, though exec takes negative numbers. These
  // calls pass the dispatcher's tests of count and type, so just the line of eval() is printed.
  check_cases({
      {"F(16, '*.c')\n", {}, "", "eval() failed: function F failed\n", 1},
      {"F(-1)\n", {}, "", "eval() failed: function F failed\n", 1},
      {"C(16)\n", {}, "", "eval() failed: function C failed\n", 1},
      {"exec(16, 'x')\n", {}, "", "eval() failed: function exec failed\n", 1},
      {"F()\nC()\nF(1.5, 2, 'nothing*.c')\ngexcl(0)\nwriteln('ok')\n", {}, "ok\n", "", 0},
      {"gexcl('1')\n", {}, "", "function gexcl got argument(s) of wrong type\neval() failed: function gexcl failed\n", 1},
      // _init empties the groups; _quit also empties the exclusion list, so the file runs again.
      {"F('script.zek')\n_init()\nexec(0, 'x')\n", {}, "", "exec: no files in group 0, skipped\n", 0},
      {"F(1, 'script.zek')\n_quit()\nF(2, 'script.zek')\nexec(2, 'zmchild 0 $<')\n", {},
       "zekmake: executing zmchild 0 script.zek\nchild ran\nexit-code is 0\n", "", 0},
  });
}

}  // namespace

// examples/groups.zek in a folder of sources, with cmd.exe as its program.
TEST(Examples, Groups) {
  std::string script = read_text(std::string(EXAMPLES_DIR) + "/groups.zek");
  ASSERT_FALSE(script.empty());
  TempDir dir;
  CreateDirectoryA((dir / "src").c_str(), nullptr);
  for (const char* name : {"main.c", "lexer.c", "parser.c", "lexer.h"}) write_file(dir / "src" + "\\" + name, "");
  ScriptOptions o;
  o.cwd = dir.path();
  ScriptRun r = run_script(script, o);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.code, 0);
  // The pieces are looked up one by one because the order of the files is the directory's. Those
  // for compile and check end in the exit code, so they match what the child printed and not the
  // 'executing' line that repeats the command.
  for (const char* line : {"compile src\\lexer.c\nexit-code is 0\n", "compile src\\parser.c\nexit-code is 0\n",
                           "check src\\lexer.h\nexit-code is 0\n", "made out\\obj\\debug: 1\nafter deltree: 0\n",
                           "zekmake: executing cmd /c echo all done\nall done\nexit-code is 0\n"})
    EXPECT_NE(r.out.find(line), std::string::npos) << line << "\nin\n" << r.out;
  for (const char* never : {"main.c", "check src\\lexer.c", "check src\\parser.c"})
    EXPECT_EQ(r.out.find(never), std::string::npos) << never;
}
