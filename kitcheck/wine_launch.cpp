// wine_launch.cpp -- the host side of kitcheck --run: prepares the folder and starts Wine.
//
// Wine binds a program to the kit's user32, advapi32, ole32 and OleAut32 only when they sit in the
// program's own folder and the DLL overrides prefer native modules, so the program runs from a
// temporary folder that holds a copy of it, of the DLLs beside it and of the kit's modules. Its
// working directory stays the caller's. The kit's debugger (extender_debugger.exe, a Windows
// program) starts it as a debuggee and answers the extender's services (DOS output, BIOS video,
// DPMI vectors, cli/sti) for it: a library injected into the program would load only after the program's own imports,
// whose start-up code (hwint's) already needs the DPMI host.
#include "wine_launch.h"
#include "check.h"
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace kitcheck {
namespace {

bool is_kit_file(const fs::path& p) {
  std::string n = p.filename().string();
  for (auto& c : n) c = char(std::tolower(static_cast<unsigned char>(c)));
  for (const char* k : kKitModuleFiles) {
    std::string kl = k;
    for (auto& c : kl) c = char(std::tolower(static_cast<unsigned char>(c)));
    if (n == kl) return true;
  }
  return false;
}

// Wine maps the Unix root as drive Z:.
std::string windows_path(const fs::path& p) {
  std::string s = "Z:" + fs::absolute(p).lexically_normal().string();
  for (auto& c : s)
    if (c == '/') c = '\\';
  return s;
}

}  // namespace

int run_under_kit(const std::string& kit_dir, const std::string& program, int argc, char** argv) {
  std::error_code ec;
  fs::path prog = fs::absolute(program, ec);
  if (ec || !fs::is_regular_file(prog)) {
    std::cerr << "kitcheck: " << program << ": no such program\n";
    return 125;
  }
  fs::path debugger = fs::path(kit_dir) / "extender_debugger.exe";
  if (!fs::is_regular_file(debugger)) {
    std::cerr << "kitcheck: " << debugger.string() << " is missing (build the kit first)\n";
    return 125;
  }
  char tmpl[] = "/tmp/kitcheck.XXXXXX";
  if (!mkdtemp(tmpl)) {
    std::cerr << "kitcheck: cannot create a temporary folder\n";
    return 125;
  }
  fs::path dir = tmpl;
  // The program's own DLLs first, then the kit's modules over any of the same name.
  for (const auto& e : fs::directory_iterator(prog.parent_path(), ec)) {
    std::string ext = e.path().extension().string();
    for (auto& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
    if (e.is_regular_file() && ext == ".dll" && !is_kit_file(e.path()))
      fs::copy_file(e.path(), dir / e.path().filename(), ec);
  }
  for (const char* k : kKitModuleFiles)
    if (fs::is_regular_file(fs::path(kit_dir) / k)) fs::copy_file(fs::path(kit_dir) / k, dir / k, ec);
  fs::path copy = dir / prog.filename();
  fs::copy_file(prog, copy, ec);

  std::vector<std::string> args = {"wine", windows_path(debugger), windows_path(copy)};
  for (int i = 0; i < argc; ++i) args.push_back(argv[i]);
  std::vector<char*> cargs;
  for (auto& a : args) cargs.push_back(&a[0]);
  cargs.push_back(nullptr);

  pid_t pid = fork();
  if (pid == 0) {
    setenv("WINEDLLOVERRIDES", "user32,advapi32,ole32,oleaut32=n,b;mscoree,mshtml=", 1);
    if (!getenv("WINEDEBUG")) setenv("WINEDEBUG", "-all", 1);
    execvp("wine", cargs.data());
    std::cerr << "kitcheck: cannot start wine\n";
    _exit(125);
  }
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) < 0) status = 125 << 8;
  fs::remove_all(dir, ec);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 125;
}

}  // namespace kitcheck
