// main.cpp -- kitcheck: will a 32-bit Windows program or library load under the kit, and how does
// it behave there?
//
//   kitcheck [--kit DIR] FILE            report every import and a verdict (exit 0, 1 or 2)
//   kitcheck [--kit DIR] --run PROGRAM [ARGS...]
//                                        run PROGRAM under Wine bound to the kit's modules, with the
//                                        extender's services emulated; its output and exit code
#include "check.h"
#include "wine_launch.h"
#include <cstdlib>
#include <filesystem>
#include <cstring>
#include <iostream>

#ifndef KITCHECK_DEFAULT_KIT
#define KITCHECK_DEFAULT_KIT "."
#endif

namespace {

const char kUsage[] =
    "usage: kitcheck [--kit DIR] PROGRAM.exe|LIBRARY.dll\n"
    "       kitcheck [--kit DIR] --run PROGRAM.exe [ARGS...]\n";

int check_file(const std::string& path, const std::string& kit_dir) {
  kitcheck::PeResult pe = kitcheck::load_pe(path);
  if (pe.error != kitcheck::PeError::none) {
    std::cerr << "kitcheck: " << path << ": " << pe.message << "\n";
    return 2;
  }
  kitcheck::Kit kit;
  std::string error;
  if (!kitcheck::load_kit(kit_dir, kit, error)) {
    std::cerr << "kitcheck: " << error << "\n";
    return 2;
  }
  return kitcheck::report(path, pe.image, kit, std::filesystem::path(path).parent_path().string(), std::cout);
}

}  // namespace

int main(int argc, char** argv) {
  const char* env = std::getenv("KITCHECK_KIT");
  std::string kit_dir = env && *env ? env : KITCHECK_DEFAULT_KIT;
  int i = 1;
  if (i + 1 < argc && std::strcmp(argv[i], "--kit") == 0) {
    kit_dir = argv[i + 1];
    i += 2;
  }
  if (i < argc && std::strcmp(argv[i], "--run") == 0) {
    if (i + 1 >= argc) {
      std::cerr << kUsage;
      return 2;
    }
    return kitcheck::run_under_kit(kit_dir, argv[i + 1], argc - i - 2, argv + i + 2);
  }
  if (i + 1 != argc || argv[i][0] == '-') {
    std::cerr << kUsage;
    return 2;
  }
  return check_file(argv[i], kit_dir);
}
