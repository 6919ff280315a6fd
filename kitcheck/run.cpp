// run.cpp -- the host side of kitcheck --run: starts Wine on the kit's debugger, which starts the
// program.
//
// The program runs where it lies, so that everything beside it is where it expects it, and in the
// caller's working directory. The debugger (extender_debugger.exe, a Windows program) sets the
// program's load order for the run, binds the kit's modules from their folder, answers the
// extender's services (DOS output, BIOS video, DPMI vectors, cli/sti) and reports run-time loads and
// crashes: a library injected into the program would load only after the program's own imports,
// whose start-up code (hwint's) already needs the DPMI host.
#include "run.h"
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace kitcheck {
namespace {

// Wine maps the Unix root as drive Z:.
std::string windows_path(const fs::path& p) {
  std::string s = "Z:" + fs::absolute(p).lexically_normal().string();
  for (auto& c : s)
    if (c == '/') c = '\\';
  return s;
}

}  // namespace

std::string find_debugger(const std::string& built_kit) {
  std::error_code ec;
  fs::path self = fs::read_symlink("/proc/self/exe", ec);
  for (const fs::path& dir : {ec ? fs::path() : self.parent_path(), fs::path(built_kit)}) {
    if (dir.empty()) continue;
    fs::path p = dir / "extender_debugger.exe";
    if (fs::is_regular_file(p, ec)) return p.string();
  }
  return "";
}

int run_program(const RunOptions& options, const std::string& program, const std::vector<std::string>& args) {
  std::vector<std::string> argv = {"wine", windows_path(options.debugger)};
  for (const std::string& k : options.kit_modules) {
    argv.push_back("--kit-module");
    argv.push_back(windows_path(k));
  }
  if (options.anyway) argv.push_back("--anyway");
  argv.push_back("--");
  argv.push_back(windows_path(program));
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<char*> cargs;
  for (auto& a : argv) cargs.push_back(&a[0]);
  cargs.push_back(nullptr);

  pid_t pid = fork();
  if (pid == 0) {
    // The load order is the program's own, set by the debugger; nothing else may override it.
    setenv("WINEDLLOVERRIDES", "mscoree,mshtml=", 1);
    if (!getenv("WINEDEBUG")) setenv("WINEDEBUG", "-all", 1);
    execvp("wine", cargs.data());
    std::cerr << "kitcheck: cannot start wine\n";
    _exit(kExitNotRun);
  }
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) < 0) return kExitNotRun;
  return WIFEXITED(status) ? WEXITSTATUS(status) : kExitNotRun;
}

}  // namespace kitcheck
