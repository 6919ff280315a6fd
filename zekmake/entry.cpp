// entry.cpp -- zekmake_main: the interpreter core, the built-in library and the platform brought
// together for one run. The only file that knows all three.
#include "entry.h"

#include "builtins/builtin.h"
#include "core/context.h"
#include "core/interpreter.h"
#include "platform/platform.h"

int zekmake_main(int argc, char** argv) {
  platform_setup_output();
  Library library{};
  Context cx;
  cx.argc = argc;
  cx.argv = argv;
  cx.stdin_is_console = platform_stdin_is_console();
  cx.builtins = &kBuiltins;
  cx.library = &library;
  return interpret(cx);
}
