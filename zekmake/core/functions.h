// functions.h -- the one mechanism by which a call reaches a function: a table of rows (name,
// handler, argument tests), the dispatcher, and the core's own table (print, writeln, smc). The
// built-in library hands its table to the context; the core knows nothing else of it.
#pragma once
#include "core/values.h"

struct Context;

// The call context of one function call. result is nullptr for "_init" and "_quit" from the main
// program; the ret_* setters below do nothing then. args[0 .. count-1] are copies: writing into a
// script variable goes through ref_target(cx, args[i]).
struct BuiltinCall {
  Context& cx;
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

// A handler answers done; failed to fail the call (and with it the script), after a message of its
// own when it has one; no_memory when memory ran out, so the line fails with the memory message.
// Ordinary outcomes (not found, nothing to do) are results, not failures.
using BuiltinHandler = Status (*)(const BuiltinCall& call);

// One row of a table. argc: the least number of arguments (-1: no tests at all). types: one letter
// per leading argument: I integer, F float, S string, N anything but a string, any other letter
// (X) anything. Never more letters than argc (checked at compile time).
struct BuiltinRow {
  const char* name;
  BuiltinHandler handler;
  int argc;
  const char* types;
};

struct BuiltinTable {
  const BuiltinRow* rows;
  int count;
};

constexpr bool letters_fit(const BuiltinRow* rows, int n) {
  for (int r = 0; r < n; ++r) {
    int letters = 0;
    while (rows[r].types[letters]) ++letters;
    if (rows[r].argc >= 0 && letters > rows[r].argc) return false;
  }
  return true;
}

// The row of name in the table (byte for byte, the first wins), or nullptr.
const BuiltinRow* find_function(const BuiltinTable& table, const char* name);
// Tests the arguments against the row (writing "function %s got ..." messages: failed), then runs
// the handler.
Status run_function(Context& cx, const BuiltinRow& row, const char* name, Value* result, int count, Value* args);
// call_builtin: name in the library's table: what run_function answers; failed, without a message,
// for a name the table does not hold.
Status call_builtin(Context& cx, const char* name, Value* result, int count, Value* args);

extern const BuiltinTable kCoreFunctions;   // print, writeln, smc
