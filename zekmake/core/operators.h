// operators.h -- the operator table, apply_operator (an operator, else a function of the core's
// table or of the library's, each found by the same mechanism), and format_float.
#pragma once
#include "core/values.h"

struct Context;

// One operator of the language. The engine tokenizes with the texts of this table and reduces by
// its precedences and grouping; "#N" and "#P" are the prefix forms of "-" and "+", which the
// engine makes itself and no script text contains.
struct Operator {
  const char* text;
  int precedence;                                  // higher binds tighter
  bool groups_right;                               // the prefix operators
  int arity;                                       // operands taken: 1 or 2
  Status (*apply)(Context& cx, const Value* args, Value& result);   // failed: the operands do not fit
};

constexpr int kOperatorCount = 17;
extern const Operator kOperators[kOperatorCount];

// apply_operator: sets result's kind to integer, then applies name to the count arguments: an
// operator of the table, a function of the core (print, writeln, smc), or else a built-in through
// call_builtin. failed writes no message of its own (the engine names the operator or function);
// no_memory when a value could not be stored.
Status apply_operator(Context& cx, const char* name, Value& result, int count, Value* args);

// The low 32 bits of v as a signed integer: the wrapping of the language's integer arithmetic.
inline int32_t wrap32(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v))); }

// format_float: a float as the system's C run time writes "%f" (six decimals; on Windows msvcrt,
// with its texts for infinities and NaNs such as 1.#INF00). Writes at most size - 1 characters and
// the zero; returns how many characters it wrote.
int format_float(char* out, int size, double value);
