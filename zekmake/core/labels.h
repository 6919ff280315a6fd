// labels.h -- label lines and jumps.
#pragma once
#include <cstdint>

// process_label: a running label line (text begins with ":") records where its label leads. An
// empty or overlong name is reported and passed over or cut; false only when memory ran out.
bool process_label(const char* text);
// add_label: records name (at most 255 characters) as leading to line; 1, or 0 without memory
// (reported, fatal_flag set).
int add_label(const char* name, int32_t line);

enum class Jump {
  FOUND,
  NOT_FOUND,   // the label is nowhere in the source; line_pos is at the end of the stored lines
  NO_MEMORY,   // the read-ahead met a reader failure, which it reported
};

// jump_to_label: makes the line after the named label the next line to run: first among the labels
// that have run, then among the stored lines, then by reading ahead. Writes no message of its own.
Jump jump_to_label(const char* name);
void release_labels();
