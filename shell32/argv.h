// argv.h -- splitting a command line into its arguments, by the platform's rules.
#pragma once
#include "freestanding/win_types.h"

// The arguments of `line` as one block from LocalAlloc (the caller frees it with LocalFree): the
// argument pointers, a null pointer, then the texts. An empty (or null) line gives the program's
// own path as its one argument. Null, with the last error set, when count is null or memory is
// short.
wchar_t** split_command_line(const wchar_t* line, int* count);
