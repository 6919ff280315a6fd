// operators.h -- the operator table, apply_operator (operators, the core functions print, writeln
// and smc, and the hand-over of every other name to the built-in dispatcher), and format_float.
#pragma once
#include "core/values.h"

// One operator of the language. The engine tokenizes with the texts of this table and reduces by
// its precedences and grouping; "#N" and "#P" are the prefix forms of "-" and "+", which the
// engine makes itself and no script text contains.
struct Operator {
  const char* text;
  int precedence;                                  // higher binds tighter
  bool groups_right;                               // the prefix operators
  int arity;                                       // operands taken: 1 or 2
  Status (*apply)(const Value* args, Value& result);   // FAILED: the operands do not fit
};

constexpr int kOperatorCount = 17;
extern const Operator kOperators[kOperatorCount];

// apply_operator: sets result's kind to integer, then applies name to the count arguments: an
// operator of the table, a core function, or else a built-in through call_builtin. FAILED writes
// no message (the engine names the operator or function); NO_MEMORY comes from "=" only.
Status apply_operator(const char* name, Value& result, int count, Value* args);

// format_float: a float as the system's C run time writes "%f" (six decimals; on Windows msvcrt,
// with its texts for infinities and NaNs such as 1.#INF00). Writes at most size - 1 characters and
// the zero; returns how many characters it wrote.
int format_float(char* out, int size, double value);
