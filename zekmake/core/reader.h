// reader.h -- the script source, the line store, the line position and the interpreter's flags.
//
// Every line read from the source is cleaned (comment and surrounding white space removed) and kept
// for the whole run, so jumps can return to any line read before and read ahead to later ones.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>

// Index of the next line readln delivers; while a line runs, its 1-based number in the source.
// Every "at line %d" message prints it. Jumps set it; call and ret save and restore it.
extern int32_t line_pos;
extern int stop_flag;    // raised by exit: the main loop stops before the next line
extern int fatal_flag;   // raised when a table cannot grow; the failure also travels back as a result

// Writes one diagnostic to standard error (script output written so far is flushed first).
void diag(const char* format, ...) __attribute__((format(printf, 1, 2)));

void open_source(FILE* source);       // the stream readln reads (a file in text mode, or stdin)

enum class Read {
  LINE,        // the line is in *buffer
  END,         // the source has no more lines
  NO_MEMORY,   // reported; *buffer is released and nulled
};

// readln: delivers the line at line_pos into *buffer (grown in steps of 32 characters, *capacity
// updated) and advances line_pos.
Read readln(char** buffer, size_t* capacity);

int32_t stored_line_count();
int replace_line(int32_t index, const char* text);   // smc: 1, or 0 without memory
int32_t find_stored_label(const char* name);          // first stored line ":name", or -1
void release_lines();
