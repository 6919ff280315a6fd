// statements.h -- line kinds and statement forms: labels, if/else, goto, declarations, expressions.
#pragma once
#include <cstddef>

int process_line(char* text);        // one cleaned line; 1 for success, 0 for failure
int process_statement(char* text);   // a goto, a declaration or an expression
// get_word: copies the leading run of letters, digits and "_" (at most 255) into dest, which holds
// 256 bytes; returns its length.
size_t get_word(char* dest, const char* text);
