// context.h -- the interpreter's whole state, one record handed to every stage and every handler.
//
// Nothing of a run lives anywhere else: the line store, the labels, the variables, the evaluator's
// stacks and buffers, the library's state (the call and value stacks, the file groups), the position
// and the run flags. Two runs in one process share nothing.
#pragma once
#include <cstdint>

#include "core/evaluator.h"
#include "core/functions.h"
#include "core/labels.h"
#include "core/reader.h"
#include "core/values.h"

struct Library;   // the built-in library's own state (builtins/library.h); the core never looks inside

struct Context {
  // Index of the next line readln delivers; while a line runs, its 1-based number in the source.
  // Every "at line %d" message prints it. Jumps set it; call and ret save and restore it.
  int32_t line_pos = 0;
  bool stop_flag = false;      // raised by exit: the main loop stops before the next line
  int32_t running_line = 0;    // the store index + 1 of the line that runs, 0 between lines
  const char* script_name = "";   // as locations show it: the path given, or "<stdin>"
  bool stdin_is_console = false;
  int argc = 0;                // the command line as the program received it (argument 0 is the
  char** argv = nullptr;       // program); unlike argc/argv of the script the script cannot change it

  LineStore reader;
  LabelTable labels;
  VarTable vars;
  EvalState eval;

  const BuiltinTable* builtins = nullptr;   // the library's functions, reached by call_builtin
  Library* library = nullptr;
};

// Writes one diagnostic to standard error (script output written so far is flushed first), then,
// while a line runs, the line "  at SCRIPT:LINE: TEXT" that says where.
void diag(Context& cx, const char* format, ...) __attribute__((format(printf, 2, 3)));
// The same for a message that names its line itself ("... at line N"): no location line follows.
void diag_numbered(Context& cx, const char* format, ...) __attribute__((format(printf, 2, 3)));

void release_context(Context& cx);   // the core's tables and buffers; the library releases its own
