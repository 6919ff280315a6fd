// run.h -- kitcheck --run on the host: the program under Wine where it lies, bound to the kit, with
// the extender emulated by the kit's debugger.
#pragma once
#include <string>
#include <vector>

namespace kitcheck {

// kitcheck --run's own exit codes; any other is the program's.
constexpr int kExitNotStarted = 123;   // it does not load under the kit: not started (or refused by the loader)
constexpr int kExitCrashed = 124;      // it ended by an unhandled exception
constexpr int kExitNotRun = 125;       // it could not be run at all

struct RunOptions {
  std::string debugger;                  // extender_debugger.exe on the host
  std::vector<std::string> kit_modules;  // host paths of the kit's modules to bind (none when deployed)
  bool anyway = false;                   // refuse nothing: Wine supplies what the extender lacks
};

// The Windows half of --run: extender_debugger.exe beside the running tool, else in the kit's
// build folder `built_kit`; "" when neither holds it.
std::string find_debugger(const std::string& built_kit);

// Runs the program in its own folder and the caller's working directory through the kit's debugger
// under Wine, and returns the program's exit code or one of the codes above.
int run_program(const RunOptions& options, const std::string& program, const std::vector<std::string>& args);

}  // namespace kitcheck
