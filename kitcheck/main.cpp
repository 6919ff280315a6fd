// main.cpp -- kitcheck: will a 32-bit Windows program or library load under the kit, and how does
// it behave there? The options and the order of the steps; docs/kitcheck.md describes them.
#include "check.h"
#include "run.h"
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#ifndef KITCHECK_DEFAULT_KIT
#define KITCHECK_DEFAULT_KIT "."
#endif
#ifndef KITCHECK_SYSTEM_DIR
#define KITCHECK_SYSTEM_DIR "/usr/lib/i386-linux-gnu/wine/i386-windows"
#endif

namespace {

const char kVersion[] = "kitcheck 2.0\n";

const char kUsage[] =
    "usage: kitcheck [OPTIONS] PROGRAM.exe|LIBRARY.dll\n"
    "       kitcheck [OPTIONS] --run [--anyway] PROGRAM.exe [ARGS...]\n";

const char kHelp[] =
    "Checks whether a 32-bit Windows program (or library) loads under the kit: where only the\n"
    "extender's kernel32, the kit's modules and what lies beside the program are present.\n"
    "\n"
    "  --kit DIR          the folder of the kit's modules (default: $KITCHECK_KIT, else the build's)\n"
    "  --deployed         check and run the program as deployed: only kernel32 and what lies beside\n"
    "                     it, the kit's modules only where they were copied\n"
    "  --kernel32 FILE    the extender's kernel32: a list of function names (one a line) or its\n"
    "                     module; without it kernel32 imports are not checked\n"
    "  --accept-ordinals  imports by ordinal from the kit pass even where they bind to other\n"
    "                     functions than the system module's ordinals mean\n"
    "  --json             write the report as JSON\n"
    "  --run              check, and when it loads run it under Wine with the extender emulated;\n"
    "                     it runs in its own folder and your working directory\n"
    "  --anyway           with --run: start it even when it does not load (Wine then supplies what\n"
    "                     the kit lacks, and says so)\n"
    "  --help, --version\n"
    "\n"
    "Exit codes: 0 it loads, 1 it does not load (or calls other functions by ordinal), 2 a bad file\n"
    "or option. With --run: the program's own, 123 not started (it does not load), 124 it ended by an\n"
    "unhandled exception, 125 it could not be run.\n";

struct Options {
  std::string kit_dir;
  kitcheck::CheckOptions check;
  std::string kernel32_file;
  bool json = false, run = false, anyway = false;
  std::string file;
  std::vector<std::string> args;   // the program's, with --run
};

int usage() {
  std::cerr << kUsage << "(kitcheck --help lists the options)\n";
  return 2;
}

// Parses the options; returns -1 to go on, else the exit code.
int parse(int argc, char** argv, Options& o) {
  const char* env = std::getenv("KITCHECK_KIT");
  o.kit_dir = env && *env ? env : KITCHECK_DEFAULT_KIT;
  const char* sys = std::getenv("KITCHECK_SYSTEM_DIR");
  o.check.system_dir = sys && *sys ? sys : KITCHECK_SYSTEM_DIR;
  int i = 1;
  for (; i < argc; ++i) {
    std::string a = argv[i];
    bool has_value = i + 1 < argc;
    if (a == "--help") {
      std::cout << kUsage << "\n" << kHelp;
      return 0;
    }
    if (a == "--version") {
      std::cout << kVersion;
      return 0;
    }
    if (a == "--kit" && has_value) {
      o.kit_dir = argv[++i];
    } else if (a == "--kernel32" && has_value) {
      o.kernel32_file = argv[++i];
    } else if (a == "--deployed") {
      o.check.deployed = true;
    } else if (a == "--accept-ordinals") {
      o.check.accept_ordinals = true;
    } else if (a == "--json") {
      o.json = true;
    } else if (a == "--run") {
      o.run = true;
    } else if (a == "--anyway") {
      o.anyway = true;
    } else if (a.size() > 1 && a[0] == '-') {
      std::cerr << "kitcheck: unknown option " << a << "\n";
      return usage();
    } else {
      break;
    }
  }
  if (i >= argc || (!o.run && i + 1 != argc) || (o.anyway && !o.run) || (o.json && o.run)) return usage();
  o.file = argv[i];
  o.args.assign(argv + i + 1, argv + argc);
  return -1;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  int code = parse(argc, argv, o);
  if (code >= 0) return code;
  const int bad = o.run ? kitcheck::kExitNotRun : 2;
  std::string error;
  if (!o.kernel32_file.empty()) {
    if (!kitcheck::load_kernel32_list(o.kernel32_file, o.check.kernel32, error)) {
      std::cerr << "kitcheck: " << error << "\n";
      return bad;
    }
    o.check.kernel32_given = true;
  }
  kitcheck::PeResult pe = kitcheck::load_pe(o.file);
  if (pe.error != kitcheck::PeError::none) {
    std::cerr << "kitcheck: " << o.file << ": " << (o.run && pe.error == kitcheck::PeError::unreadable ? "no such program" : pe.message) << "\n";
    return bad;
  }
  kitcheck::Kit kit;
  if (!o.check.deployed && !kitcheck::load_kit(o.kit_dir, kit, error)) {
    std::cerr << "kitcheck: " << error << "\n";
    return bad;
  }
  kitcheck::Report report = kitcheck::check(o.file, o.file, pe.image, kit, o.kit_dir, o.check);
  if (!o.run) {
    if (o.json)
      kitcheck::print_json(report, std::cout);
    else
      kitcheck::print_text(report, std::cout);
    return report.exit_code();
  }

  kitcheck::RunOptions run;
  run.anyway = o.anyway;
  run.debugger = kitcheck::find_debugger(KITCHECK_DEFAULT_KIT);
  if (run.debugger.empty()) {
    std::cerr << "kitcheck: extender_debugger.exe, the Windows half of --run, lies neither beside kitcheck nor in "
              << KITCHECK_DEFAULT_KIT << " (build the kit: bash scripts/build.sh cross)\n";
    return kitcheck::kExitNotRun;
  }
  if (report.file.is_dll) {
    std::cerr << "kitcheck: " << o.file << " is a library; --run starts programs\n";
    return kitcheck::kExitNotRun;
  }
  if (!report.file.passes()) {
    if (!o.anyway) {
      std::cerr << "kitcheck: " << o.file << ": not started (--anyway starts it regardless):\n";
      kitcheck::print_verdict(report, std::cerr);
      return kitcheck::kExitNotStarted;
    }
    std::cerr << "kitcheck: " << o.file << " does not load under the kit; started anyway, Wine supplies what the kit lacks\n";
  }
  if (!o.check.deployed)
    for (const kitcheck::Module& m : kit.modules) run.kit_modules.push_back(m.path);
  return kitcheck::run_program(run, std::filesystem::absolute(o.file).string(), o.args);
}
