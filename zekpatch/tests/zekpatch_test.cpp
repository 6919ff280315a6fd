// zekpatch_test.cpp -- zekpatch.exe as a process under Wine, with the test suite's deltatool beside
// it: exact standard output, standard error and exit codes, the command lines the tool received,
// and the files left on disk.
#include "process.h"
#include "tempdir.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <windows.h>
#include <string>
#include <vector>

namespace {

const char kBanner[] = "this is zekpatch v20030909 by the dosxkit developers\n";
const char kUsage[] =
    "usage: zekpatch [--version] [-droot=FOLDER] [LISTFILE]\n"
    "Rebuilds the results named in LISTFILE (zekpatch.in when none is named): deletes them, then\n"
    "runs \"TOOL\" \"RESULT\" = \"ORIGINAL\" + \"DIFF\" for each group and checks that every result exists.\n"
    "  -droot=FOLDER       the value of $(DROOT) in the list file's second line\n"
    "  --version           print the version and end\n"
    "  --help, -h, -?, /?  print this text and end\n"
    "Exit codes: 0 done, 1 list file not opened or not read, 2 a result missing, 3 out of memory.\n";
const char kDeleting[] = "Deleting destination files if exist...\n";
const char kChecking[] = "Checking if all destination files exist...\n";
const char kToolFailed[] =
    "deltatool returned with error, maybe the original file was not found\n"
    "or THE FILE AND THE DIFF DO NOT MATCH\n"
    "Maybe you have an unsupported Update Pack installed?\n\n";

// Standard output is in text mode: every line feed reaches the file as CR LF.
std::string crlf(const std::string& s) {
  std::string out;
  for (char c : s) out += c == '\n' ? std::string("\r\n") : std::string(1, c);
  return out;
}

std::string command_line(const std::string& tool, const std::string& result, const std::string& original,
                         const std::string& diff) {
  return "\"" + tool + "\" \"" + result + "\" = \"" + original + "\" + \"" + diff + "\"";
}

// What zekpatch prints before one run of the tool.
std::string announce(const std::string& tool, const std::string& result, const std::string& original,
                     const std::string& diff) {
  return "original=" + original + ",result=" + result + ",diff=" + diff + "\n" +
         command_line(tool, result, original, diff) + "\nExecuting deltatool...\n";
}

long count_of(const std::string& s, const std::string& what) {
  long n = 0;
  for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + 1)) ++n;
  return n;
}

// The test tool ends the record of each run with the show state it was started with.
long runs_in(const std::string& log) { return count_of(log, "\nshow="); }
long shown_normally(const std::string& log) { return count_of(log, "\nshow=1\n"); }

// The record of one run: the raw command line, then each argument as the tool's argv holds it.
std::string run_record(const std::string& command, const std::vector<std::string>& args) {
  std::string record = command + "\nargc=" + std::to_string(args.size()) + "\n";
  for (const std::string& a : args) record += a + "\n";
  return record + "show=1\n";
}

std::string missing(const std::string& path) {
  return "WARNING: " + path + " DOES NOT EXIST! PATCH PROCEDURE WAS NOT SUCCESSFUL!\n";
}

ProcessResult run_in(const TempDir& folder, const std::string& args) {
  ProcessOptions o;
  o.cwd = folder.path();
  o.no_input = true;
  return run_process(quote_arg(bin_dir() + "zekpatch.exe") + (args.empty() ? "" : " " + args), o);
}

// Writes a list file of these lines, each ended by CR LF as an editor on the platform writes them.
void write_list(const TempDir& folder, const std::vector<std::string>& lines, const std::string& name) {
  std::string text;
  for (const std::string& l : lines) text += l + "\r\n";
  write_file(folder / name, text);
}

// Each test has its folder, in which zekpatch runs, and the log of the tool's runs.
class Zekpatch : public testing::Test {
 protected:
  void SetUp() override { SetEnvironmentVariableA("DELTATOOL_LOG", log_path.c_str()); }
  void TearDown() override { SetEnvironmentVariableA("DELTATOOL_LOG", nullptr); }

  ProcessResult run(const std::string& args = "") { return run_in(dir, args); }
  void list(const std::vector<std::string>& lines, const std::string& name = "zekpatch.in") {
    write_list(dir, lines, name);
  }
  std::string log() { return file_exists(log_path) ? read_file(log_path) : ""; }
  void expect(const ProcessResult& r, const std::string& out, int code) {
    EXPECT_EQ(r.out, crlf(out));
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.code, code);
  }

  TempDir dir;
  std::string log_path = dir / "deltatool.log";
};

TEST_F(Zekpatch, VersionAndListFileEnds) {
  list({"deltatool", "orig", "o", "r", "d"});
  struct Row {
    const char* args;
    std::vector<std::string> lines;   // the list file, or none
    std::string out;
    int code;
  } rows[] = {
      {"--version", {}, kBanner, 0},
      {"b.in --version -droot=x", {}, kBanner, 0},
      {"-x --version", {}, kBanner, 0},
      {"", {""}, "nothing to patch\n", 0},
      {"", {"deltatool"}, "nothing to patch\n", 0},
      {"", {"deltatool", "orig"}, "nothing to patch\n", 0},
      {"", {"deltatool", "orig", "o", "r"}, "nothing to patch\n", 0},
      {"", {"deltatool", "orig", "o", "r", "d", "o2", "r2"}, "", -1},   // one group, one left over
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.args);
    if (!row.lines.empty()) list(row.lines, "zekpatch.in");
    ProcessResult r = run(row.args);
    if (row.code >= 0) expect(r, row.out, row.code);
    else EXPECT_EQ(runs_in(log()), 1) << "one run for one complete group";
  }
  write_file(dir / "zekpatch.in", "");
  expect(run(), "nothing to patch\n", 0);
  EXPECT_EQ(log().find("o2"), std::string::npos);
}

// The four ways of asking for help print the usage where they stand and end the run: no result is
// deleted and the tool never runs. Other options stay ignored.
TEST_F(Zekpatch, HelpPrintsTheUsageAndTouchesNoFile) {
  write_file(dir / "o", "O");
  write_file(dir / "d", "D");
  list({"deltatool", ".", "o", "r", "d"});
  struct Row {
    const char* args;
    std::string out;
  } rows[] = {
      {"--help", kUsage},
      {"-h", kUsage},
      {"-?", kUsage},
      {"/?", kUsage},
      {"-droot=x missing.in -h", kUsage},
      {"--help --version", kUsage},
      {"--version -?", kBanner},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.args);
    write_file(dir / "r", "old result");
    expect(run(row.args), row.out, 0);
    EXPECT_EQ(read_file(dir / "r"), "old result");
    EXPECT_EQ(log(), "");
  }
  for (const char* ignored : {"-help", "--HELP", "-H", "-?x"}) {
    SCOPED_TRACE(ignored);
    write_file(dir / "r", "old result");
    expect(run(ignored),
           std::string(kDeleting) + announce("deltatool", "r", ".\\o", "d") + "deltatool: wrote r\n" + kChecking +
               "OKAY\n",
           0);
    EXPECT_EQ(read_file(dir / "r"), "OD");
  }
}

TEST_F(Zekpatch, UnopenableListFileIsReportedOnStandardError) {
  ProcessResult r = run();
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, crlf("zekpatch.in: No such file or directory\n"));
  EXPECT_EQ(r.code, 1);
  r = run("-q missing.in");
  EXPECT_EQ(r.err, crlf("missing.in: No such file or directory\n"));
  EXPECT_EQ(r.code, 1);
}

TEST_F(Zekpatch, OneGroupIsRebuiltFromOriginalAndDiff) {
  CreateDirectoryA((dir / "orig").c_str(), nullptr);
  write_file(dir / "orig\\o.bin", "ORIGINAL");
  write_file(dir / "d.bin", "+DIFF");
  write_file(dir / "r.bin", "stale");   // deleted first, so the group runs
  list({"deltatool", "$(DROOT)\\orig", "o.bin", "r.bin", "d.bin"});
  // An inheritable event of the test reaches the tool only when zekpatch starts it inheriting handles.
  SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
  HANDLE event = CreateEventA(&inherit, TRUE, FALSE, nullptr);
  ASSERT_NE(event, nullptr);
  SetEnvironmentVariableA("DELTATOOL_EVENT", std::to_string(reinterpret_cast<UINT_PTR>(event)).c_str());
  ProcessResult r = run("-droot=" + quote_arg(dir.path()));
  SetEnvironmentVariableA("DELTATOOL_EVENT", nullptr);
  EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0) << "the tool did not inherit zekpatch's handles";
  CloseHandle(event);
  std::string original = dir.path() + "\\orig\\o.bin";
  expect(r,
         std::string(kDeleting) + announce("deltatool", "r.bin", original, "d.bin") + "deltatool: wrote r.bin\n" +
             kChecking + "OKAY\n",
         0);
  EXPECT_EQ(read_file(dir / "r.bin"), "ORIGINAL+DIFF");
  // The tool was started with its window to be shown normally (SW_SHOWNORMAL).
  EXPECT_EQ(log(), run_record(command_line("deltatool", "r.bin", original, "d.bin"), {"r.bin", "=", original, "+", "d.bin"}));
}

// The procedure's cases as rows: files before, the list file, the exact output and exit code, the
// number of tool runs, and files after ("" for a file that must not exist).
TEST_F(Zekpatch, ProcedureCases) {
  const std::string kDir = "<dir>";   // as file contents: make a folder instead
  struct Row {
    const char* name;
    std::vector<std::pair<std::string, std::string>> before;
    std::vector<std::string> lines;
    std::string out;
    int code;
    long runs;
    std::vector<std::pair<std::string, std::string>> after;
  } rows[] = {
      {"an empty second line gives a rooted original; the tool fails on it",
       {{"d", "x"}},
       {"deltatool", "", "o", "r", "d"},
       std::string(kDeleting) + announce("deltatool", "r", "\\o", "d") + kToolFailed + kChecking + missing("r"),
       2, 1, {{"r", ""}}},
      {"a second group with the same result is skipped",
       {{"o1", "one"}, {"o2", "two"}, {"d", "!"}},
       {"deltatool", ".", "o1", "r", "d", "o2", "r", "d"},
       std::string(kDeleting) + announce("deltatool", "r", ".\\o1", "d") + "deltatool: wrote r\n" + kChecking + "OKAY\n",
       0, 1, {{"r", "one!"}}},
      {"a failing first group is deleted and the run goes on",
       {{"o", "base"}, {"bad", "exit=3\n"}, {"good", "+"}},
       {"deltatool", ".", "o", "r1", "bad", "o", "r2", "good"},
       std::string(kDeleting) + announce("deltatool", "r1", ".\\o", "bad") + kToolFailed +
           announce("deltatool", "r2", ".\\o", "good") + "deltatool: wrote r2\n" + kChecking + missing("r1"),
       2, 2, {{"r1", ""}, {"r2", "base+"}}},
      {"a tool that cannot be started stops the runs",
       {{"r2", "old"}},
       {"no_such_deltatool", ".", "o", "r1", "d", "o", "r2", "d"},
       std::string(kDeleting) + announce("no_such_deltatool", "r1", ".\\o", "d") + "cannot execute deltatool\n" +
           kChecking + missing("r1"),
       2, 0, {{"r2", ""}}},
      {"an undeletable result is skipped and passes the check",
       {{"r", kDir}},
       {"deltatool", ".", "o", "r", "d"},
       std::string(kDeleting) + kChecking + "OKAY\n",
       0, 0, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TempDir case_dir;
    std::string log_file = case_dir / "deltatool.log";
    SetEnvironmentVariableA("DELTATOOL_LOG", log_file.c_str());
    for (auto& f : row.before) {
      if (f.second == kDir) CreateDirectoryA((case_dir / f.first).c_str(), nullptr);
      else write_file(case_dir / f.first, f.second);
    }
    write_list(case_dir, row.lines, "zekpatch.in");
    expect(run_in(case_dir, ""), row.out, row.code);
    std::string runs = file_exists(log_file) ? read_file(log_file) : "";
    EXPECT_EQ(runs_in(runs), row.runs);
    EXPECT_EQ(shown_normally(runs), row.runs);
    for (auto& f : row.after) {
      if (f.second.empty()) EXPECT_FALSE(file_exists(case_dir / f.first)) << f.first;
      else EXPECT_EQ(read_file(case_dir / f.first), f.second);
    }
  }
}

TEST_F(Zekpatch, ArgumentsAndDrootExpansion) {
  struct Row {
    const char* args;
    const char* line2;
    const char* original_dir;
  } rows[] = {
      {"", "$(DROOT)\\orig", "\\orig"},
      {"-droot=C:\\base", "$(DROOT)\\orig", "C:\\base\\orig"},
      {"-droot=D", "$(HOME)x$(DROOT)", "xD"},
      {"-DROOT=x", "$(DROOT)y", "y"},
      {"-droot=A -droot=", "[$(DROOT)]", "[]"},
      {"-droot=X a.in b.in", "$(DROOT)", "X"},   // the later name wins
      {"-droot=X", "a$b$(DROOT", "a$bX"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.args);
    list({"no_such_deltatool", row.line2, "o", "r", "d"}, "b.in");
    list({"no_such_deltatool", "WRONG", "o", "r", "d"});
    std::string args = row.args;
    if (args.find(".in") == std::string::npos) args += " b.in";
    ProcessResult r = run(args);
    std::string original = std::string(row.original_dir) + "\\o";
    EXPECT_EQ(r.out, crlf(std::string(kDeleting) + announce("no_such_deltatool", "r", original, "d") +
                          "cannot execute deltatool\n" + kChecking + missing("r")));
    EXPECT_EQ(r.code, 2);
  }
}

// Paths that end in backslashes, hold blanks or quotes (which no file name can hold, so the tool
// fails on them) reach the tool unchanged: each of its five arguments as its argv holds it, and
// the command line zekpatch prints and passes, written out here as the platform must read it.
TEST_F(Zekpatch, EveryPathReachesTheToolUnchanged) {
  struct Row {
    const char* args;
    std::vector<std::string> lines;   // the list file
    const char* command;
    std::vector<std::string> argv;    // the tool's arguments
  } rows[] = {
      {"-droot=game", {"deltatool", "$(DROOT)\\old", "", "app.cfg", "new\\app.cfg"},
       R"("deltatool" "app.cfg" = "game\old\\" + "new\app.cfg")", {"app.cfg", "=", "game\\old\\", "+", "new\\app.cfg"}},
      {"", {"deltatool", "old\\", "", "out\\", "d\\\\"},
       R"("deltatool" "out\\" = "old\\\\" + "d\\\\")", {"out\\", "=", "old\\\\", "+", "d\\\\"}},
      {"\"-droot=my game\"", {"deltatool", "$(DROOT)\\old dir", "a b.bin", " r ", "d\\ x"},
       R"("deltatool" " r " = "my game\old dir\a b.bin" + "d\ x")", {" r ", "=", "my game\\old dir\\a b.bin", "+", "d\\ x"}},
      {"", {"deltatool", "q", "say \"hi\"", "a\\\"b", "\"\\\\\""},
       R"("deltatool" "a\\\"b" = "q\say \"hi\"" + "\"\\\\\"")", {"a\\\"b", "=", "q\\say \"hi\"", "+", "\"\\\\\""}},
      {"", {"deltatool", "", "o", "", "d"},
       R"("deltatool" "" = "\o" + "d")", {"", "=", "\\o", "+", "d"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.command);
    TempDir case_dir;
    std::string log_file = case_dir / "deltatool.log";
    SetEnvironmentVariableA("DELTATOOL_LOG", log_file.c_str());
    write_list(case_dir, row.lines, "zekpatch.in");
    ProcessResult r = run_in(case_dir, row.args);
    EXPECT_NE(r.out.find(crlf(std::string("\n") + row.command + "\nExecuting deltatool...\n")), std::string::npos)
        << r.out;
    EXPECT_EQ(r.code, 2);   // the tool cannot read a folder or a name with a quote
    ASSERT_TRUE(file_exists(log_file));
    EXPECT_EQ(read_file(log_file), run_record(row.command, row.argv));
  }
}

// Lines longer than one read piece (127) and command lines longer than 511 characters are used whole.
TEST_F(Zekpatch, LongLinesAndCommandLinesAreUsedWhole) {
  std::string folder(90, 'f'), name(110, 'n');   // full paths stay within the platform's 260
  CreateDirectoryA((dir / folder).c_str(), nullptr);
  std::string original = folder + "\\o" + name, result = folder + "\\r" + name, diff = folder + "\\d" + name;
  write_file(dir / original, "long");
  write_file(dir / diff, "!");
  std::string junk = "$(" + std::string(290, 'J') + ")";   // a 300-character second line
  list({"deltatool", junk + ".", original, result, diff});
  std::string joined = ".\\" + original;
  std::string command = command_line("deltatool", result, joined, diff);
  ASSERT_GT(command.size(), 511u);
  ProcessResult r = run();
  expect(r,
         std::string(kDeleting) + announce("deltatool", result, joined, diff) + "deltatool: wrote " + result + "\n" +
             kChecking + "OKAY\n",
         0);
  EXPECT_EQ(read_file(dir / result), "long!");
  EXPECT_EQ(log().substr(0, command.size() + 1), command + "\n");
}

}  // namespace
