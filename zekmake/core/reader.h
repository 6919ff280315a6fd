// reader.h -- the script source and the line store.
//
// Every line read from the source is cleaned (comment and surrounding white space removed) and kept
// for the whole run, so jumps can return to any line read before and read ahead to later ones.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "core/name_index.h"
#include "core/status.h"

struct Context;

struct LineStore {
  FILE* source = nullptr;      // the stream readln reads (a file in text mode, or stdin)
  bool source_is_stdin = false;  // the script comes from stdin: output is flushed before each read
  char** lines = nullptr;
  uint32_t* lengths = nullptr;
  int32_t count = 0;
  int32_t capacity = 0;
  NameIndex label_lines;       // name after ":" -> first stored line
  bool label_lines_stale = false;   // smc replaced a label line: rebuild before the next search
};

// readln: delivers the line at cx.line_pos into *buffer (grown by next_capacity, *capacity
// updated) and advances line_pos. done with the line; end when the source has no more lines;
// no_memory after the message (*buffer is then released and nulled).
Status readln(Context& cx, char** buffer, size_t* capacity);

int32_t stored_line_count(const Context& cx);
const char* stored_line(const Context& cx, int32_t index);   // nullptr outside the store
Status replace_line(Context& cx, int32_t index, const char* text);   // smc: done, or no_memory
int32_t find_stored_label(Context& cx, const char* name);            // first stored line ":name", or -1
void release_lines(LineStore& store);
