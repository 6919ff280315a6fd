// kickoff_test.cpp -- the shipped kickoff.exe starts the test suite's stubit.exe (found on the
// search path) with the short file name as its one parameter, in the file's short directory, and
// waits for it; it prints nothing and always ends with 0.
#include "process.h"
#include "tempdir.h"
#include <windows.h>
#include <gtest/gtest.h>
#include <string>

namespace {

std::string short_path(const std::string& path) {
  char buffer[MAX_PATH];
  DWORD n = GetShortPathNameA(path.c_str(), buffer, MAX_PATH);
  return n && n < MAX_PATH ? std::string(buffer, n) : std::string();
}

std::string name_part(const std::string& path) { return path.substr(path.find_last_of("\\:") + 1); }

class Kickoff : public testing::Test {
 protected:
  void SetUp() override {
    log = tmp / "stub.log";
    SetEnvironmentVariableA("KICKOFF_STUB_LOG", log.c_str());
    SetEnvironmentVariableA("KICKOFF_STUB_MS", nullptr);
    char old[32768];
    DWORD n = GetEnvironmentVariableA("PATH", old, sizeof old);
    saved_path.assign(old, n < sizeof old ? n : 0);
    std::string stub_dir = bin_dir() + "kickoff_stub";
    SetEnvironmentVariableA("PATH", (stub_dir + ";" + saved_path).c_str());
  }
  void TearDown() override {
    SetEnvironmentVariableA("PATH", saved_path.c_str());
    SetEnvironmentVariableA("KICKOFF_STUB_LOG", nullptr);
    SetEnvironmentVariableA("KICKOFF_STUB_MS", nullptr);
  }
  // Runs kickoff with `args`; it must print nothing and end with 0.
  void kickoff(const std::string& args, const std::string& cwd = "") {
    ProcessOptions options;
    options.no_input = true;
    options.cwd = cwd;
    options.timeout_ms = 20000;
    ProcessResult r = run_process(quote_arg(bin_dir() + "kickoff.exe") + (args.empty() ? "" : " " + args), options);
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
  }
  // What the tool recorded: its arguments, working directory and show state (SW_SHOWNORMAL), and
  // whether it finished.
  std::string expected_log(const std::string& cwd, const std::string& param) const {
    return "argc=1\ncwd=" + cwd + "\nshow=1\narg=" + param + "\nend\n";
  }
  std::string logged() const { return file_exists(log) ? read_file(log) : "(not started)"; }

  TempDir tmp;
  std::string log, saved_path;
};

TEST_F(Kickoff, LongPathWithBlanksReachesTheToolAsShortNameInShortDirectory) {
  std::string dir = tmp / "Long Folder Name";
  ASSERT_TRUE(CreateDirectoryA(dir.c_str(), nullptr));
  std::string file = dir + "\\My Long File.text";
  write_file(file, "x");
  std::string short_file = short_path(file), short_dir = short_path(dir);
  ASSERT_FALSE(short_file.empty());
  ASSERT_EQ(name_part(short_file).find(' '), std::string::npos);  // the test means something
  ASSERT_NE(name_part(short_file), "My Long File.text");
  kickoff(quote_arg(file) + " ignored-second-argument");
  EXPECT_EQ(logged(), expected_log(short_dir, name_part(short_file)));
}

// Quotes around parts of the path are dropped; a backslash before a quote is just a backslash.
TEST_F(Kickoff, QuotedStretchesJoinIntoOneArgument) {
  std::string dir = tmp / "Long Folder Name";
  ASSERT_TRUE(CreateDirectoryA(dir.c_str(), nullptr));
  std::string file = dir + "\\My Long File.text";
  write_file(file, "x");
  std::string short_file = short_path(file);
  ASSERT_FALSE(short_file.empty());
  kickoff("\"" + tmp.path() + "\"\\\"Long Folder Name\"\\\"My Long File.text\" ignored");
  EXPECT_EQ(logged(), expected_log(short_path(dir), name_part(short_file)));
}

// The platform takes a slash as a folder separator too, and the short path keeps the slashes it was
// given: the split is made there as well, so the tool runs in the file's folder with the short name
// alone, for a path relative to the launcher's folder and for a full one.
TEST_F(Kickoff, SlashesSeparateFoldersToo) {
  std::string dir = tmp / "Long Folder Name";
  ASSERT_TRUE(CreateDirectoryA(dir.c_str(), nullptr));
  std::string file = dir + "\\My Document File.txt";
  write_file(file, "x");
  std::string short_name = name_part(short_path(file));
  ASSERT_NE(short_name, "My Document File.txt");
  // The tool's working directory: the folder's short name within the launcher's own for the
  // relative path, the folder's whole short path for the full one.
  std::string short_dir = short_path(dir);
  std::string slashed = file;
  for (char& c : slashed) c = c == '\\' ? '/' : c;
  const std::pair<std::string, std::string> kRows[] = {
      {"Long Folder Name/My Document File.txt", tmp / name_part(short_dir)},
      {slashed, short_dir},
  };
  for (const auto& row : kRows) {
    SCOPED_TRACE(row.first);
    DeleteFileA(log.c_str());
    kickoff(quote_arg(row.first), tmp.path());
    EXPECT_EQ(logged(), expected_log(row.second, short_name));
  }
}

TEST_F(Kickoff, FileInADriveRootRunsInTheRootWithItsBackslash) {
  std::string file = "C:\\kickoff root " + std::to_string(GetCurrentProcessId()) + ".text";
  write_file(file, "x");
  std::string short_file = short_path(file);
  kickoff(quote_arg(file));
  DeleteFileA(file.c_str());
  EXPECT_EQ(logged(), expected_log("C:\\", name_part(short_file)));
}

TEST_F(Kickoff, BareNameRunsInTheLaunchersDirectory) {
  std::string file = tmp / "bare name file.text";
  write_file(file, "x");
  char cwd[MAX_PATH];
  std::string here = tmp.path();
  kickoff(quote_arg("bare name file.text"), here);
  // The tool runs where the launcher ran: ask a process started there how that directory reads.
  SetCurrentDirectoryA(here.c_str());
  GetCurrentDirectoryA(MAX_PATH, cwd);
  std::string expected_param = short_path("bare name file.text");
  SetCurrentDirectoryA(bin_dir().c_str());
  EXPECT_EQ(logged(), expected_log(cwd, expected_param));
}

TEST_F(Kickoff, ReturnsOnlyAfterTheToolHasEnded) {
  std::string file = tmp / "waited.txt";
  write_file(file, "x");
  SetEnvironmentVariableA("KICKOFF_STUB_MS", "500");
  DWORD start = GetTickCount();
  kickoff(quote_arg(file));
  DWORD elapsed = GetTickCount() - start;
  EXPECT_EQ(logged(), expected_log(short_path(tmp.path()), "waited.txt"));  // "end" already there
  EXPECT_GE(elapsed, 450u);
}

TEST_F(Kickoff, StartsNothingWithoutAnExistingFile) {
  for (const std::string& args : {std::string(), quote_arg(tmp / "no such file.txt"), std::string("\"\"")}) {
    SCOPED_TRACE(args);
    kickoff(args);
    EXPECT_FALSE(file_exists(log)) << logged();
  }
}

TEST_F(Kickoff, MissingToolEndsAtOnceWithZero) {
  std::string file = tmp / "a.txt";
  write_file(file, "x");
  SetEnvironmentVariableA("PATH", saved_path.c_str());
  kickoff(quote_arg(file));
  EXPECT_FALSE(file_exists(log)) << logged();
}

}  // namespace
