// script_runner.h -- runs zekmake on a script text as a process and checks a table of cases.
//
// The same rows run against zekmake.exe under Wine (cross build) and against the host build under
// the sanitizers (native build). Family test programs link zekmake_runner and use these too.
#pragma once
#include <string>
#include <vector>

struct ScriptRun {
  std::string out;   // standard output, the banner line removed, CR LF read as LF
  std::string raw_out;   // standard output byte for byte
  std::string err;   // standard error
  int code = -1;     // exit code
};

struct ScriptOptions {
  std::vector<std::string> before; // before the script's path
  std::vector<std::string> args;   // after the script's path
  std::string input;               // standard input (end of file after it)
  std::string cwd;                 // working directory; empty: a fresh temporary one
  bool script_on_stdin = false;    // feed the script as standard input instead of a file
};

// Writes the script into script.zek of the working directory and runs zekmake on it.
ScriptRun run_script(const std::string& script, const ScriptOptions& options = {});

// One row: script, arguments, expected standard output (without the banner), standard error, exit code.
struct ScriptCase {
  std::string script;
  std::vector<std::string> args;
  std::string out;
  std::string err;
  int code;
};

// Runs every row and reports each mismatch with the row's script. The rows give the diagnostics
// alone: each location line ("  at SCRIPT:LINE: TEXT") must follow a diagnostic that does not name
// its line, and is then left out of the comparison (the location table checks them exactly).
void check_cases(const std::vector<ScriptCase>& cases);
// Standard error without its location lines, each checked as check_cases does.
std::string without_locations(const std::string& err);

extern const char* const kBanner;   // the first line zekmake prints

std::string read_text(const std::string& path);   // a whole file, bytes as they are
