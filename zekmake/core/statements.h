// statements.h -- line kinds and statement forms: labels, if/else, goto, declarations, expressions.
#pragma once
#include <cstddef>

#include "core/status.h"

struct Context;

// process_line: runs one cleaned line (the text may be cut up): done, or failed after its message
// (a memory failure's with "process_line: memory allocation error" where no other says so).
Status process_line(Context& cx, char* text);
// get_word: copies the leading run of letters, digits and "_" (at most 255) into dest, which holds
// 256 bytes; returns its length.
size_t get_word(Context& cx, char* dest, const char* text);
