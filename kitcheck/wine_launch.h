// wine_launch.h -- kitcheck --run on the host: the program under Wine, bound to the kit, with the
// extender emulated by the kit's debugger.
#pragma once
#include <string>

namespace kitcheck {

// Copies the program (and the DLLs beside it) with the kit's modules into a temporary folder, runs
// it there through the kit's debugger (bin/extender_debugger.exe) under Wine with the kit's modules
// preferred over Wine's own, and returns the program's exit code (125 when it could not be run).
int run_under_kit(const std::string& kit_dir, const std::string& program, int argc, char** argv);

}  // namespace kitcheck
