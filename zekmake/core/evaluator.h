// evaluator.h -- tokenizer, operator-precedence engine, calls and indexes, and the statement entry eval.
#pragma once
#include "core/values.h"

struct EvalHooks {
  int (*precedence_of)(const char* op);   // -1 for a text that is no operator
  int (*groups_right)(const char* op);
  int (*resolve_operand)(const char* text, Value& out);
  int (*apply_operator)(const char* name, Value& result, int count, Value* args);  // 0 = failure
};

constexpr int FRAME_SLOTS = 32;   // values of one argument frame: 31 arguments and the trailing 0

// next_token: cuts text at the longest separator of seps (items divided by the character 7). A call
// with text == nullptr resets the tokenizer; with a cursor pending, text is not looked at. Returns
// the token (trimmed by nobody) and sets *sep to the separator that ended it ("" at the end), or
// returns nullptr when nothing is left.
char* next_token(const char* text, const char* seps, bool quote_aware, const char** sep);
void unquote(const char* token, Value& out);   // the string value of a quoted token, cut at 511
void trim_left(char* text);
void trim_right(char* text);

// eval: evaluates one statement-level expression into out; 1, or 0 after "eval() failed: ...".
int eval(const char* text, Value& out);
void release_evaluator();   // shutdown: stacks, frames, then the tokenizer's buffer
