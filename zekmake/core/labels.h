// labels.h -- label lines and jumps.
#pragma once
#include <cstddef>
#include <cstdint>

#include "core/name_index.h"
#include "core/status.h"

struct Context;

struct LabelTable {
  struct Label {
    char* name;
    int32_t line;   // index of the line after the label line
  };
  Label* labels = nullptr;
  int32_t count = 0;
  int32_t capacity = 0;
  NameIndex index;
  char* ahead = nullptr;        // read-ahead buffer of jump_to_label, kept for the run
  size_t ahead_capacity = 0;
};

// process_label: a running label line (text begins with ":") records where its label leads. An
// empty or overlong name is reported and passed over or cut: done; no_memory after the message.
Status process_label(Context& cx, const char* text);
// add_label: records name (at most 255 characters) as leading to line; done, or no_memory after
// the message.
Status add_label(Context& cx, const char* name, int32_t line);

// jump_to_label: makes the line after the named label the next line to run: first among the labels
// that have run, then among the stored lines, then by reading ahead. done; failed when the label is
// nowhere (line_pos is then at the end of the stored lines), without a message; no_memory when the
// read-ahead met a reader failure, which it reported.
Status jump_to_label(Context& cx, const char* name);
void release_labels(LabelTable& table);
