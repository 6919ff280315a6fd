// builtin.h -- what every built-in family shares: the handler signature, the table row, the
// dispatcher, and the reset/release hooks that _init and _quit run.
//
// A family (strings, flow, filegroups, files, archive, dialogs) has builtins/NAME.h, which declares
// its handlers, and NAME.cpp; the rows of all 46 built-ins are written out in table.cpp.
#pragma once
#include "core/core.h"

// The call context of one built-in call. result is nullptr for "_init" and "_quit" from the main
// program; the ret_* setters below do nothing then. args[0 .. count-1] are copies: writing into a
// script variable goes through ref_target(args[i]).
struct BuiltinCall {
  const char* name;
  Value* result;
  int count;
  Value* args;

  void ret_int(int32_t i) const { if (result) set_int(*result, i); }
  void ret_float(double f) const { if (result) set_float(*result, f); }
  void ret_text(const char* s) const { if (result) set_text(*result, s); }
  void ret_text(const char* s, size_t n) const { if (result) set_text(*result, s, n); }
  void ret_value(const Value& v) const { if (result) copy_value(*result, v); }
};

// A handler returns non-zero for success, 0 to fail the call (and with it the script); a failure
// that has a message of its own writes it first. Ordinary outcomes are results, not failures.
// Handlers that start a child or wait for the user flush stdout first (script output is buffered).
using BuiltinHandler = int (*)(const BuiltinCall& call);

// One row of the table. argc: the least number of arguments (-1: no tests at all). types: one
// letter per leading argument: I integer, F float, S string, N anything but a string, any other
// letter (X) anything. Never more letters than argc (checked at compile time).
struct BuiltinRow {
  const char* name;
  BuiltinHandler handler;
  int argc;
  const char* types;
};

// State a family keeps between calls: "_init" runs every reset, "_quit" every release, in the
// order of kLibraryStates (table.cpp): file groups and exclusion list, then the value stack.
struct LibraryState {
  void (*reset)();
  void (*release)();
};

// call_builtin: finds name (byte for byte, first row wins), tests the arguments (writing "function
// %s got ..." messages), runs the handler. Non-zero when the handler ran and succeeded; 0 for an
// unknown name (no message), failed tests or a failed handler.
int call_builtin(const char* name, Value* result, int count, Value* args);

constexpr int kBuiltinCount = 46;
extern const BuiltinRow kBuiltins[kBuiltinCount];
constexpr int kLibraryStateCount = 2;
extern const LibraryState kLibraryStates[kLibraryStateCount];
