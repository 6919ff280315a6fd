// evaluator.h -- tokenizer, operator-precedence engine, calls and indexes, and the statement entry eval.
#pragma once
#include "core/values.h"

constexpr int kFrameSlots = 32;   // values of one argument frame: 31 arguments and the trailing 0

void unquote(const char* token, Value& out);   // the string value of a quoted token, cut at 511

// eval: evaluates one statement-level expression into out; 1, or 0 after "eval() failed: ..." (a
// memory failure on the way included: "out of memory").
int eval(const char* text, Value& out);
void release_evaluator();   // shutdown: stacks, frames, then the tokenizer's buffer
