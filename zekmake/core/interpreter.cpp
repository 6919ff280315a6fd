// interpreter.cpp -- one run: banner, script source, start-up variables, the main loop and the
// shutdown, all over the context it is given.
#include "core/interpreter.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/context.h"
#include "core/messages.h"
#include "core/statements.h"

namespace {

constexpr char kStdinName[] = "<stdin>";

// The script: the first argument that is no option, opened in text mode, or standard input (after
// the notice) when there is none. nullptr after the message when the file cannot be opened.
FILE* open_script(Context& cx) {
  const char* path = nullptr;
  for (int i = 1; i < cx.argc && !path; ++i) {
    if (cx.argv[i][0] != '-') path = cx.argv[i];
  }
  if (!path) {
    std::fputs(kMsgStdinNotice, stdout);
    if (cx.stdin_is_console) std::fputs(kMsgUsageHint, stdout);
    cx.script_name = kStdinName;
    return stdin;
  }
  cx.script_name = path;
  FILE* source = std::fopen(path, "r");
  if (!source) diag(cx, kMsgCannotOpenScript, path, std::strerror(errno));
  return source;
}

// pi, argc and argv[0 .. argc-1]; false when the table ran out of memory (reported).
bool create_startup_variables(Context& cx) {
  Value v;
  std::memset(&v, 0, sizeof v);
  set_float(v, 3.1415926535);
  bool ok = add_var(cx, "pi", v) == Status::done;
  set_int(v, cx.argc);
  ok = ok && add_var(cx, "argc", v) == Status::done;
  for (int i = 0; ok && i < cx.argc; ++i) {
    char name[kValueNameSize];
    std::snprintf(name, sizeof name, "argv[%d]", i);
    set_text(v, cx.argv[i]);
    ok = add_var(cx, name, v) == Status::done;
  }
  return ok;
}

// Runs the script's lines until it ends, exit stops it or a line fails; true when no line failed.
// While a line runs, running_line names it for the location of its diagnostics.
bool run_lines(Context& cx) {
  char* line = nullptr;
  size_t capacity = 0;
  Status read = Status::done;
  Status ran = Status::done;
  while (!cx.stop_flag && ran == Status::done && (read = readln(cx, &line, &capacity)) == Status::done) {
    cx.running_line = cx.line_pos;
    ran = process_line(cx, line);
    cx.running_line = 0;
  }
  std::free(line);
  return ran == Status::done && read != Status::no_memory;
}

}  // namespace

int interpret(Context& cx) {
  std::fputs(kMsgBanner, stdout);
  FILE* source = open_script(cx);
  if (!source) return 1;
  cx.reader.source = source;
  cx.reader.source_is_stdin = source == stdin;
  // No script runs without its start-up variables. A reader that runs out of memory ends the
  // lines early: that is a failure too, not the end of the script.
  bool failed = !create_startup_variables(cx);
  call_builtin(cx, "_init", nullptr, 0, nullptr);
  if (!failed) failed = !run_lines(cx);
  call_builtin(cx, "_quit", nullptr, 0, nullptr);
  if (source != stdin) std::fclose(source);
  release_context(cx);
  std::fflush(stdout);
  return failed ? 1 : 0;
}
