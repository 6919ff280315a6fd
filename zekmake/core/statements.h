// statements.h -- line kinds and statement forms: labels, if/else, goto, declarations, expressions.
#pragma once
#include <cstddef>

// process_line: runs one cleaned line (the text may be cut up); 1 for success, 0 for a failure,
// whose message is written (a memory failure's with "process_line: memory allocation error").
int process_line(char* text);
// get_word: copies the leading run of letters, digits and "_" (at most 255) into dest, which holds
// 256 bytes; returns its length.
size_t get_word(char* dest, const char* text);
