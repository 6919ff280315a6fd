// interpreter.cpp -- program entry: banner, script source, start-up variables, the main loop and
// the shutdown in its fixed order.
#include "core/interpreter.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "builtins/builtin.h"
#include "core/evaluator.h"
#include "core/labels.h"
#include "core/reader.h"
#include "core/statements.h"
#include "core/values.h"
#include "platform/platform.h"

namespace {

// Shown after the standard-input notice when someone types at a console rather than feeding a file.
const char kUsageHint[] = "usage: zekmake [-OPTION ...] SCRIPT [ARGUMENT ...], or zekmake < SCRIPT (all arguments reach the script)";

int saved_argc = 0;
char** saved_argv = nullptr;
bool from_stdin = false;

void create_startup_variables(int argc, char** argv) {
  Value v;
  std::memset(&v, 0, sizeof v);
  set_float(v, 3.1415926535);
  add_var("pi", v);
  set_int(v, argc);
  add_var("argc", v);
  for (int i = 0; i < argc; ++i) {
    char name[VALUE_NAME_SIZE];
    std::snprintf(name, sizeof name, "argv[%d]", i);
    set_text(v, argv[i]);
    add_var(name, v);
  }
}

}  // namespace

int program_argc() { return saved_argc; }
char** program_argv() { return saved_argv; }
bool script_from_stdin() { return from_stdin; }

int zekmake_main(int argc, char** argv) {
  saved_argc = argc;
  saved_argv = argv;
  std::printf("zekmake  v0.4  by the dosxkit developers\n");
  const char* path = nullptr;
  for (int i = 1; i < argc && !path; ++i) {
    if (argv[i][0] != '-') path = argv[i];
  }
  FILE* source = stdin;
  if (!path) {
    std::printf("no filename specified, using stdin, press Ctrl+Z/Enter to quit\n");
    if (platform_stdin_is_console()) std::printf("%s\n", kUsageHint);
    from_stdin = true;
  } else {
    source = std::fopen(path, "r");
    if (!source) {
      diag("cannot open %s: %s\n", path, std::strerror(errno));
      return 1;
    }
  }
  open_source(source);
  create_startup_variables(argc, argv);
  call_builtin("_init", nullptr, 0, nullptr);

  char* line = nullptr;
  size_t capacity = 0;
  bool failed = false;
  while (!stop_flag) {
    char* text = readln(&line, &capacity);
    if (!text) break;
    if (!process_line(text)) {
      failed = true;
      break;
    }
  }

  // A reader that ran out of memory ended the loop as if the script ended: that is a failure too.
  if (fatal_flag) failed = true;
  std::free(line);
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
