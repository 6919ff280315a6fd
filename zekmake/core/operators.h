// operators.h -- the meaning of every operator, the core functions print, writeln and smc, and the
// hand-over of every other name to the built-in dispatcher.
#pragma once
#include "core/values.h"

// apply_operator: sets result's kind to integer, then applies name to the count arguments. Non-zero
// on success, 0 on failure (no message: the engine names the operator or function).
int apply_operator(const char* name, Value& result, int count, Value* args);
int precedence_of(const char* op);
int groups_right(const char* op);
// format_float: a float as the system's C run time writes "%f" (six decimals; on Windows msvcrt,
// with its texts for infinities and NaNs such as 1.#INF00). Writes at most size - 1 characters and
// the zero; returns how many characters it wrote.
int format_float(char* out, int size, double value);
