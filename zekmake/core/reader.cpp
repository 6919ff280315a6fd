// reader.cpp -- the line reader readln, the line store, and the process-wide position and flags.
//
// Lines are read once from the source, cleaned and stored; readln then serves stored lines by
// position, so jumps only move line_pos. An index of the stored label lines (":name") lets a jump
// find the first stored line of a label without scanning the store.
#include "core/reader.h"

#include <cstdarg>
#include <cstdlib>
#include <cstring>

#include "core/messages.h"
#include "core/name_index.h"
#include "core/text.h"

int32_t line_pos = 0;
int stop_flag = 0;
int fatal_flag = 0;

namespace {

FILE* source = nullptr;
char** lines = nullptr;
uint32_t* lengths = nullptr;
int32_t line_count = 0;
int32_t line_capacity = 0;
NameIndex label_lines;       // name after ":" -> first stored line
bool label_lines_stale = false;   // smc replaced a label line: rebuild before the next search

bool grow_buffer(char** buffer, size_t* capacity, size_t needed) {
  if (*capacity >= needed) return true;
  size_t cap = next_capacity(*capacity, 32);
  if (cap < needed) cap = (needed + 31) / 32 * 32;
  char* grown = static_cast<char*>(std::realloc(*buffer, cap));
  if (!grown) return false;
  *buffer = grown;
  *capacity = cap;
  return true;
}

Read fail_read(char** buffer, size_t* capacity, const char* message) {
  diag("%s", message);
  fatal_flag = 1;
  std::free(*buffer);
  *buffer = nullptr;
  *capacity = 0;
  return Read::NO_MEMORY;
}

// Room for one more line in the store (both arrays grow together).
bool grow_store() {
  if (line_count < line_capacity) return true;
  size_t grown_capacity = next_capacity(line_capacity, 32);
  void* grown_lines = std::realloc(lines, grown_capacity * sizeof *lines);
  if (!grown_lines) return false;
  lines = static_cast<char**>(grown_lines);
  void* grown_lengths = std::realloc(lengths, grown_capacity * sizeof *lengths);
  if (!grown_lengths) return false;
  lengths = static_cast<uint32_t*>(grown_lengths);
  line_capacity = static_cast<int32_t>(grown_capacity);
  return true;
}

// Reads the next source line into *buffer, without its LF (END at the end of the source,
// NO_MEMORY, unreported, when the buffer cannot grow).
Read read_source_line(char** buffer, size_t* capacity) {
  size_t n = 0;
  int c = std::getc(source);
  if (c == EOF) return Read::END;
  for (; c != EOF && c != '\n'; c = std::getc(source)) {
    if (!grow_buffer(buffer, capacity, n + 2)) return Read::NO_MEMORY;
    (*buffer)[n++] = static_cast<char>(c);
  }
  if (!grow_buffer(buffer, capacity, n + 1)) return Read::NO_MEMORY;
  (*buffer)[n] = 0;
  return Read::LINE;
}

// Editors often begin a UTF-8 file with the byte-order mark EF BB BF: the script's first line drops
// it. Nowhere else is it special.
void drop_byte_order_mark(char* first_line) {
  const char kMark[] = "\xEF\xBB\xBF";
  size_t n = sizeof kMark - 1;
  if (std::strncmp(first_line, kMark, n) == 0) {
    std::memmove(first_line, first_line + n, std::strlen(first_line + n) + 1);
  }
}

// Cuts the comment (the first "#" outside quotes) and the white space at both ends, in place.
size_t clean_line(char* text) {
  bool quoted = false;
  for (char* p = text; *p; ++p) {
    if (*p == '\'') quoted = !quoted;
    else if (*p == '#' && !quoted) { *p = 0; break; }
  }
  size_t n = std::strlen(text);
  while (n > 0 && is_space(text[n - 1])) --n;
  text[n] = 0;
  size_t lead = 0;
  while (lead < n && is_space(text[lead])) ++lead;
  std::memmove(text, text + lead, n - lead + 1);
  return n - lead;
}

// While the index is stale (smc replaced a label line) it may name lines that are no labels any
// more; a new line is then left to the rebuild that the next search makes.
void index_label_line(int32_t i) {
  if (label_lines_stale || lines[i][0] != ':') return;
  const char* name = lines[i] + 1;
  size_t n = lengths[i] - 1;
  uint32_t h = name_hash(name, n);
  auto name_at = [](int32_t pos) { return lines[pos] + 1; };
  if (label_lines.find(name, n, h, name_at) < 0 && !label_lines.insert(h, i)) {
    label_lines_stale = true;   // searched linearly until a rebuild succeeds
  }
}

void rebuild_label_lines() {
  label_lines.clear();
  label_lines_stale = false;
  for (int32_t i = 0; i < line_count; ++i) index_label_line(i);
}

}  // namespace

void diag(const char* format, ...) {
  std::fflush(stdout);
  va_list args;
  va_start(args, format);
  std::vfprintf(stderr, format, args);
  va_end(args);
}

void open_source(FILE* stream) { source = stream; }

Read readln(char** buffer, size_t* capacity) {
  if (line_pos >= 0 && line_pos < line_count) {
    uint32_t n = lengths[line_pos];
    if (!grow_buffer(buffer, capacity, n + 1)) return fail_read(buffer, capacity, kMsgReadlnBuffer);
    copy_bytes(*buffer, lines[line_pos], n + 1);
    ++line_pos;
    return Read::LINE;
  }
  if (line_pos != line_count || !source) return Read::END;
  Read got = read_source_line(buffer, capacity);
  if (got == Read::NO_MEMORY) return fail_read(buffer, capacity, kMsgReadlnBuffer);
  if (got == Read::END) return got;
  if (line_count == 0) drop_byte_order_mark(*buffer);
  if (!grow_store()) return fail_read(buffer, capacity, kMsgReadlnStore);
  size_t len = clean_line(*buffer);
  char* copy = static_cast<char*>(std::malloc(len + 1));
  if (!copy) return fail_read(buffer, capacity, kMsgReadlnCopy);
  std::memcpy(copy, *buffer, len + 1);
  lines[line_count] = copy;
  lengths[line_count] = static_cast<uint32_t>(len);
  index_label_line(line_count++);
  ++line_pos;
  return Read::LINE;
}

int32_t stored_line_count() { return line_count; }

int replace_line(int32_t index, const char* text) {
  if (index < 0 || index >= line_count) return 0;
  size_t n = std::strlen(text);
  char* copy = static_cast<char*>(std::malloc(n + 1));
  if (!copy) return 0;
  std::memcpy(copy, text, n + 1);
  if (lines[index][0] == ':' || copy[0] == ':') label_lines_stale = true;
  std::free(lines[index]);
  lines[index] = copy;
  lengths[index] = static_cast<uint32_t>(n);
  return 1;
}

int32_t find_stored_label(const char* name) {
  if (label_lines_stale) rebuild_label_lines();
  size_t n = std::strlen(name);
  if (!label_lines_stale) {
    return label_lines.find(name, n, name_hash(name, n), [](int32_t pos) { return lines[pos] + 1; });
  }
  for (int32_t i = 0; i < line_count; ++i) {
    if (lines[i][0] == ':' && std::strcmp(lines[i] + 1, name) == 0) return i;
  }
  return -1;
}

void release_lines() {
  for (int32_t i = 0; i < line_count; ++i) std::free(lines[i]);
  std::free(lines);
  std::free(lengths);
  lines = nullptr;
  lengths = nullptr;
  line_count = line_capacity = 0;
  label_lines.release();
  label_lines_stale = false;
}
