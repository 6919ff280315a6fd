// labels.h -- label lines and jumps.
#pragma once
#include <cstdint>

// process_label: a running label line (text begins with ":") records where its label leads.
void process_label(const char* text);
// add_label: records name (at most 255 characters) as leading to line; 1, or 0 without memory.
int add_label(const char* name, int32_t line);
// jump_to_label: makes the line after the named label the next line to run: first among the labels
// that have run, then among the stored lines, then by reading ahead. 1 on success, 0 when the
// label is nowhere in the source (line_pos is then at the end of the stored lines). No message.
int jump_to_label(const char* name);
void release_labels();
