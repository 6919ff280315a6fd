// process.h -- run a program as a child process with captured standard output and error.
#pragma once
#include <string>

struct ProcessResult {
  std::string out;    // bytes written to standard output
  std::string err;    // bytes written to standard error
  int code = -1;      // exit code; -1 when the program could not be started
};

struct ProcessOptions {
  std::string input;          // standard input; the whole text, then end of file
  bool no_input = false;      // standard input is the NUL device instead of a file
  std::string cwd;            // working directory, empty for the caller's
  unsigned timeout_ms = 60000;  // the child is killed (code -2) if it runs longer
};

// Runs the command line exactly as given (the first word names the program, found as CreateProcessA finds it).
ProcessResult run_process(const std::string& command_line, const ProcessOptions& options = {});

// The folder holding the running test program, with a trailing backslash: the kit's binaries live there.
std::string bin_dir();

// One argument for a command line: as it stands, or in the kit's quoted form when it is empty or
// holds blanks or quotes (see childproc.h).
std::string quote_arg(const std::string& arg);
