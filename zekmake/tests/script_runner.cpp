// script_runner.cpp -- zekmake as a child process: zekmake.exe through the kit's Win32 process
// helper in the cross build, the host build through fork and exec in the native build.
#include "script_runner.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>

// The extern declaration in the header makes this const visible to other files; without it a const
// at this level stays local.
const char* const kBanner = "zekmake  v0.4  by the dosxkit developers\n";

namespace {

std::string lf_only(const std::string& s) {   // the console's CR LF line ends, as LF
  std::string t;
  for (size_t i = 0; i < s.size(); ++i) {
    // A CR goes just when an LF follows, so 'a\r\r\n' becomes 'a\r\n' and a lone CR stays.
    if (s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n') continue;
    t += s[i];
  }
  return t;
}

}  // namespace

std::string read_text(const std::string& path) {
  // A file that cannot be opened reads as an empty string, the same as an empty file.
  std::ifstream f(path, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

namespace {

void write_text(const std::string& path, const std::string& text) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f << text;
}

ScriptRun finish(const std::string& out, const std::string& err, int code) {
  ScriptRun r;
  r.raw_out = out;
  r.out = lf_only(out);
  // The comparison needs the LF form, as kBanner ends in a plain LF. Without the banner the marker
  // makes the comparisons of out fail visibly.
  if (r.out.compare(0, std::strlen(kBanner), kBanner) == 0) r.out.erase(0, std::strlen(kBanner));
  else r.out = "<no banner>" + r.out;
  r.err = lf_only(err);
  r.code = code;
  return r;
}

}  // namespace

#ifdef _WIN32
#include "process.h"
#include "tempdir.h"

ScriptRun run_script(const std::string& script, const ScriptOptions& options) {
  TempDir tmp;
  std::string cwd = options.cwd.empty() ? tmp.path() : options.cwd;
  std::string cmd = quote_arg(bin_dir() + "zekmake.exe");
  ProcessOptions po;
  po.cwd = cwd;
  po.input = options.input;
  for (const std::string& a : options.before) cmd += " " + quote_arg(a);
  // A script on standard input takes the place of options.input, and no file name is passed.
  if (options.script_on_stdin) {
    po.input = script;
  } else {
    write_text(cwd + "\\script.zek", script);
    cmd += " script.zek";
  }
  for (const std::string& a : options.args) cmd += " " + quote_arg(a);
  ProcessResult p = run_process(cmd, po);
  return finish(p.out, p.err, p.code);
}

#else
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <vector>

ScriptRun run_script(const std::string& script, const ScriptOptions& options) {
  // mkdtemp writes the name into this array, so it cannot be a string literal.
  char tmpl[] = "/tmp/zekmake_test_XXXXXX";
  std::string tmp = mkdtemp(tmpl);
  std::string cwd = options.cwd.empty() ? tmp : options.cwd;
  write_text(tmp + "/in", options.script_on_stdin ? script : options.input);
  std::vector<std::string> argv = {ZEKMAKE_BIN};
  for (const std::string& a : options.before) argv.push_back(a);
  if (!options.script_on_stdin) {
    write_text(cwd + "/script.zek", script);
    argv.push_back("script.zek");
  }
  for (const std::string& a : options.args) argv.push_back(a);
  pid_t pid = fork();
  if (pid == 0) {
    int in = open((tmp + "/in").c_str(), O_RDONLY);
    int out = open((tmp + "/out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int err = open((tmp + "/err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    // _exit ends the forked copy without the parent's exit handlers and buffered output, which
    // exit would run and write a second time. 127 stands for a child that never became zekmake.
    if (chdir(cwd.c_str()) != 0) _exit(127);
    std::vector<char*> args;
    for (std::string& a : argv) args.push_back(&a[0]);
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(127);
  }
  int status = 0;
  // The output files are complete once the child has ended, so they are read after this wait. A
  // child killed by a signal gives -1.
  waitpid(pid, &status, 0);
  ScriptRun r = finish(read_text(tmp + "/out"), read_text(tmp + "/err"), WIFEXITED(status) ? WEXITSTATUS(status) : -1);
  std::string rm = "rm -rf '" + tmp + "'";
  if (std::system(rm.c_str()) != 0) ADD_FAILURE() << "cannot remove " << tmp;
  return r;
}
#endif

std::string without_locations(const std::string& err) {
  std::string kept, previous;
  size_t start = 0;
  for (size_t end; (end = err.find('\n', start)) != std::string::npos; start = end + 1) {
    std::string line = err.substr(start, end - start + 1);
    if (line.compare(0, 5, "  at ") == 0) {
      // "  at SCRIPT:LINE: TEXT" follows a diagnostic that does not name its line itself.
      EXPECT_TRUE(line.compare(0, 16, "  at script.zek:") == 0 || line.compare(0, 13, "  at <stdin>:") == 0) << line;
      EXPECT_TRUE(!previous.empty() && previous.compare(0, 5, "  at ") != 0 &&
                  previous.find("at line ") == std::string::npos)
          << "after " << previous << line;
    } else {
      kept += line;
    }
    previous = line;
  }
  return kept + err.substr(start);
}

void check_cases(const std::vector<ScriptCase>& cases) {
  for (const ScriptCase& c : cases) {
    SCOPED_TRACE(c.script);
    ScriptOptions o;
    o.args = c.args;
    ScriptRun r = run_script(c.script, o);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(without_locations(r.err), c.err);
    EXPECT_EQ(r.code, c.code);
  }
}
