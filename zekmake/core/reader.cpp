// reader.cpp -- the line reader readln and the line store.
//
// Lines are read once from the source, cleaned and stored; readln then serves stored lines by
// position, so jumps only move line_pos. An index of the stored label lines (":name") lets a jump
// find the first stored line of a label without scanning the store.
#include "core/reader.h"

#include <cstdlib>
#include <cstring>

#include "core/context.h"
#include "core/messages.h"
#include "core/text.h"

namespace {

constexpr size_t kLineStep = 32;

Status fail_read(Context& cx, char** buffer, size_t* capacity, const char* message) {
  diag(cx, "%s", message);
  std::free(*buffer);
  *buffer = nullptr;
  *capacity = 0;
  return Status::no_memory;
}

// Room for one more line in the store (both arrays grow together).
bool grow_store(LineStore& s) {
  if (s.count < s.capacity) return true;
  size_t grown_capacity = next_capacity(s.capacity, kLineStep);
  void* grown_lines = std::realloc(s.lines, grown_capacity * sizeof *s.lines);
  if (!grown_lines) return false;
  s.lines = static_cast<char**>(grown_lines);
  void* grown_lengths = std::realloc(s.lengths, grown_capacity * sizeof *s.lengths);
  if (!grown_lengths) return false;
  s.lengths = static_cast<uint32_t*>(grown_lengths);
  s.capacity = static_cast<int32_t>(grown_capacity);
  return true;
}

// Reads the next source line into *buffer, without its LF (end at the end of the source,
// no_memory, unreported, when the buffer cannot grow).
Status read_source_line(FILE* source, char** buffer, size_t* capacity) {
  size_t n = 0;
  int c = std::getc(source);
  if (c == EOF) return Status::end;
  for (; c != EOF && c != '\n'; c = std::getc(source)) {
    if (!grow_buffer(buffer, capacity, n + 2, kLineStep)) return Status::no_memory;
    (*buffer)[n++] = static_cast<char>(c);
  }
  if (!grow_buffer(buffer, capacity, n + 1, kLineStep)) return Status::no_memory;
  (*buffer)[n] = 0;
  return Status::done;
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

int32_t find_label_line(const LineStore& s, const char* name, size_t n, uint32_t h) {
  return s.label_lines.find(h, [&](int32_t pos) { return str_eq_n(name, n, s.lines[pos] + 1); });
}

// While the index is stale (smc replaced a label line) it may name lines that are no labels any
// more; a new line is then left to the rebuild that the next search makes.
void index_label_line(LineStore& s, int32_t i) {
  if (s.label_lines_stale || s.lines[i][0] != ':') return;
  const char* name = s.lines[i] + 1;
  size_t n = s.lengths[i] - 1;
  uint32_t h = name_hash(name, n);
  if (find_label_line(s, name, n, h) < 0 && !s.label_lines.insert(h, i)) {
    s.label_lines_stale = true;   // searched linearly until a rebuild succeeds
  }
}

void rebuild_label_lines(LineStore& s) {
  s.label_lines.clear();
  s.label_lines_stale = false;
  for (int32_t i = 0; i < s.count; ++i) index_label_line(s, i);
}

}  // namespace

Status readln(Context& cx, char** buffer, size_t* capacity) {
  LineStore& s = cx.reader;
  if (cx.line_pos >= 0 && cx.line_pos < s.count) {
    uint32_t n = s.lengths[cx.line_pos];
    if (!grow_buffer(buffer, capacity, n + 1, kLineStep)) return fail_read(cx, buffer, capacity, kMsgReadlnBuffer);
    copy_bytes(*buffer, s.lines[cx.line_pos], n + 1);
    ++cx.line_pos;
    return Status::done;
  }
  if (cx.line_pos != s.count || !s.source) return Status::end;
  if (s.source_is_stdin) std::fflush(stdout);   // whoever types the script sees what came before
  Status got = read_source_line(s.source, buffer, capacity);
  if (got == Status::no_memory) return fail_read(cx, buffer, capacity, kMsgReadlnBuffer);
  if (got == Status::end) return got;
  if (s.count == 0) drop_byte_order_mark(*buffer);
  if (!grow_store(s)) return fail_read(cx, buffer, capacity, kMsgReadlnStore);
  size_t len = clean_line(*buffer);
  char* copy = static_cast<char*>(std::malloc(len + 1));
  if (!copy) return fail_read(cx, buffer, capacity, kMsgReadlnCopy);
  std::memcpy(copy, *buffer, len + 1);
  s.lines[s.count] = copy;
  s.lengths[s.count] = static_cast<uint32_t>(len);
  index_label_line(s, s.count++);
  ++cx.line_pos;
  return Status::done;
}

int32_t stored_line_count(const Context& cx) { return cx.reader.count; }

const char* stored_line(const Context& cx, int32_t index) {
  return index >= 0 && index < cx.reader.count ? cx.reader.lines[index] : nullptr;
}

Status replace_line(Context& cx, int32_t index, const char* text) {
  LineStore& s = cx.reader;
  if (index < 0 || index >= s.count) return Status::failed;
  size_t n = std::strlen(text);
  char* copy = static_cast<char*>(std::malloc(n + 1));
  if (!copy) return Status::no_memory;
  std::memcpy(copy, text, n + 1);
  if (s.lines[index][0] == ':' || copy[0] == ':') s.label_lines_stale = true;
  std::free(s.lines[index]);
  s.lines[index] = copy;
  s.lengths[index] = static_cast<uint32_t>(n);
  return Status::done;
}

int32_t find_stored_label(Context& cx, const char* name) {
  LineStore& s = cx.reader;
  if (s.label_lines_stale) rebuild_label_lines(s);
  size_t n = std::strlen(name);
  if (!s.label_lines_stale) return find_label_line(s, name, n, name_hash(name, n));
  for (int32_t i = 0; i < s.count; ++i) {
    if (s.lines[i][0] == ':' && std::strcmp(s.lines[i] + 1, name) == 0) return i;
  }
  return -1;
}

void release_lines(LineStore& s) {
  for (int32_t i = 0; i < s.count; ++i) std::free(s.lines[i]);
  std::free(s.lines);
  std::free(s.lengths);
  s.label_lines.release();
  s = LineStore{};
}
