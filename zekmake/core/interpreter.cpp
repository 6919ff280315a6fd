// interpreter.cpp -- program entry: banner, script source, start-up variables, the main loop and
// the shutdown.
#include "core/interpreter.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "builtins/builtin.h"
#include "core/evaluator.h"
#include "core/labels.h"
#include "core/messages.h"
#include "core/reader.h"
#include "core/statements.h"
#include "core/values.h"
#include "platform/platform.h"

namespace {

int saved_argc = 0;
char** saved_argv = nullptr;
bool from_stdin = false;

// The script: the first argument that is no option, opened in text mode, or standard input (after
// the notice) when there is none. nullptr after the message when the file cannot be opened.
FILE* open_script(int argc, char** argv) {
  const char* path = nullptr;
  for (int i = 1; i < argc && !path; ++i) {
    if (argv[i][0] != '-') path = argv[i];
  }
  if (!path) {
    std::fputs(kMsgStdinNotice, stdout);
    if (platform_stdin_is_console()) std::fputs(kMsgUsageHint, stdout);
    from_stdin = true;
    return stdin;
  }
  FILE* source = std::fopen(path, "r");
  if (!source) diag(kMsgCannotOpenScript, path, std::strerror(errno));
  return source;
}

// pi, argc and argv[0 .. argc-1]; false when the table ran out of memory (reported).
bool create_startup_variables(int argc, char** argv) {
  Value v;
  std::memset(&v, 0, sizeof v);
  set_float(v, 3.1415926535);
  bool ok = add_var("pi", v) >= 0;
  set_int(v, argc);
  ok = ok && add_var("argc", v) >= 0;
  for (int i = 0; ok && i < argc; ++i) {
    char name[kValueNameSize];
    std::snprintf(name, sizeof name, "argv[%d]", i);
    set_text(v, argv[i]);
    ok = add_var(name, v) >= 0;
  }
  return ok;
}

// Runs the script's lines until it ends, exit stops it or a line fails; true when no line failed.
bool run_lines() {
  char* line = nullptr;
  size_t capacity = 0;
  Read read = Read::LINE;
  bool failed = false;
  while (!stop_flag && !failed && (read = readln(&line, &capacity)) == Read::LINE) failed = !process_line(line);
  std::free(line);
  return !failed && read != Read::NO_MEMORY;
}

}  // namespace

int program_argc() { return saved_argc; }
char** program_argv() { return saved_argv; }
bool script_from_stdin() { return from_stdin; }

int zekmake_main(int argc, char** argv) {
  saved_argc = argc;
  saved_argv = argv;
  std::fputs(kMsgBanner, stdout);
  FILE* source = open_script(argc, argv);
  if (!source) return 1;
  open_source(source);
  // No script runs without its start-up variables. A reader that runs out of memory ends the
  // lines early: that is a failure too, not the end of the script.
  bool failed = !create_startup_variables(argc, argv);
  call_builtin("_init", nullptr, 0, nullptr);
  if (!failed) failed = !run_lines();
  call_builtin("_quit", nullptr, 0, nullptr);
  release_lines();
  release_labels();
  release_vars();
  if (source != stdin) std::fclose(source);
  open_source(nullptr);
  release_evaluator();
  std::fflush(stdout);
  return failed ? 1 : 0;
}
