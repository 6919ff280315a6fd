// filelist.cpp -- collect_files, match_wildcard and the FileList with its duplicate index.
#include "filelist/filelist.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "core/text.h"
#include "platform/dirscan.h"

namespace {

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c; }

int same_path(const char* a, const char* b) {
  while (*a && lower(*a) == lower(*b)) a++, b++;
  return lower(*a) == lower(*b);
}

// Concatenates a's first a_len characters and up to three texts into a new block; none when memory
// runs out.
char* join(const char* a, size_t a_len, const char* b, const char* c, const char* d = "") {
  size_t b_len = std::strlen(b), c_len = std::strlen(c), d_len = std::strlen(d);
  char* out = static_cast<char*>(std::malloc(a_len + b_len + c_len + d_len + 1));
  if (!out) return nullptr;
  std::memcpy(out, a, a_len);
  std::memcpy(out + a_len, b, b_len);
  std::memcpy(out + a_len + b_len, c, c_len);
  std::memcpy(out + a_len + b_len + c_len, d, d_len + 1);
  return out;
}

// ---- Duplicate index ------------------------------------------------------------------------------
// The kCollectUnique test compares a new path with every path of the list, ignoring case. The index
// (core/name_index.h) answers the same question in constant time over a hash of the lower-cased
// path. It is built lazily, so entries that were appended without kCollectUnique are
// taken in before the next test, and it is dropped and rebuilt when the list shrank under it.

// Brings the index up to date with every entry; 0 when there is no memory for it (the entries
// indexed so far stay indexed).
int index_update(FileList* list) {
  if (list->indexed > list->count) list->index.clear(), list->indexed = 0;
  for (; list->indexed < list->count; list->indexed++) {
    if (!list->index.insert(name_hash_folded(list->items[list->indexed].path), list->indexed)) return 0;
  }
  return 1;
}

}  // namespace

int file_list_holds(FileList* list, const char* path) {
  if (!index_update(list)) {  // no memory for the index: the plain linear test
    for (int i = 0; i < list->count; i++)
      if (same_path(list->items[i].path, path)) return 1;
    return 0;
  }
  return list->index.find(name_hash_folded(path), [&](int32_t pos) { return same_path(list->items[pos].path, path); }) >= 0;
}

// ---- The list -------------------------------------------------------------------------------------

namespace {

int make_room(FileList* list) {
  if (list->count < list->capacity) return 1;
  size_t cap = next_capacity(static_cast<size_t>(list->capacity), 16);
  void* items = std::realloc(list->items, cap * sizeof(FileEntry));
  if (!items) return 0;
  list->items = static_cast<FileEntry*>(items);
  list->capacity = static_cast<int>(cap);
  return 1;
}

}  // namespace

int file_list_append(FileList* list, const char* path) {
  size_t len = std::strlen(path);
  char* copy = make_room(list) ? static_cast<char*>(std::malloc(len + 1)) : nullptr;
  if (!copy) return 0;
  std::memcpy(copy, path, len + 1);
  list->items[list->count].path = copy;
  list->items[list->count].skip = 0;
  list->count++;
  return 1;
}

void release_file_list(FileList* list) {
  for (int i = 0; i < list->count; i++) std::free(list->items[i].path);
  std::free(list->items);
  list->index.release();
  *list = FileList{};
}

int path_dir_length(const char* path) {
  int len = 0;
  for (int i = 0; path[i]; i++)
    if (path[i] == '\\' || path[i] == '/') len = i + 1;
  char d = lower(path[0]);
  if (len == 0 && d >= 'a' && d <= 'z' && path[1] == ':') len = 2;
  return len;
}

namespace {

// Searches the subdirectory name of prefix for the same name part: the entries added, or -1.
int search_subdirectory(const char* prefix, size_t prefix_len, const char* name, const char* name_part,
                               FileList* list, int flags) {
  char* sub_pattern = join(prefix, prefix_len, name, "\\", name_part);
  if (!sub_pattern) return -1;
  int got = std::strlen(sub_pattern) <= kPathTextMax ? collect_files(sub_pattern, list, flags) : 0;
  std::free(sub_pattern);
  return got;
}

// Appends prefix + name unless kCollectUnique finds it held already: 1 added, 0 held, -1 out of memory.
int take_entry(FileList* list, const char* prefix, size_t prefix_len, const char* name, int flags) {
  char* path = nullptr;
  if (!make_room(list) || !(path = join(prefix, prefix_len, name, ""))) return -1;
  if ((flags & kCollectUnique) && file_list_holds(list, path)) {
    std::free(path);
    return 0;
  }
  list->items[list->count].path = path;
  list->items[list->count].skip = 0;
  list->count++;
  return 1;
}

}  // namespace

int collect_files(const char* pattern, FileList* list, int flags) {
  size_t dir_len = path_dir_length(pattern);
  const char* name_part = pattern + dir_len;
  // The prefix is the directory part ending in a separator; a directory part that already ends in "/"
  // gets no "\" after it, so that paths never hold an empty level.
  int add_sep = dir_len && pattern[dir_len - 1] != '\\' && pattern[dir_len - 1] != '/';
  size_t prefix_len = dir_len + add_sep;
  if (prefix_len + 3 > kPathTextMax) return 0;
  char* prefix = join(pattern, dir_len, add_sep ? "\\" : "", "*.*");  // the search pattern first
  if (!prefix) return -1;
  const char* name;
  unsigned attrs;
  errno = 0;
  DirScan* scan = dir_open(prefix, &name, &attrs);
  if (!scan && errno == ENOMEM) {  // out of memory is no empty directory
    std::free(prefix);
    return -1;
  }
  prefix[prefix_len] = 0;
  int added = 0;
  for (int more = scan != nullptr; more; more = dir_next(scan, &name, &attrs)) {
    if (attrs & (kEntryHidden | kEntrySystem)) continue;
    if (attrs & kEntryDir) {
      if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
      if ((flags & kCollectNoLinks) && (attrs & kEntryLink)) continue;
      int got = flags & kCollectRecurse ? search_subdirectory(prefix, prefix_len, name, name_part, list, flags) : 0;
      if (got < 0) {
        added = -1;
        break;
      }
      added += got;
      if (!(flags & kCollectDirs)) continue;  // subdirectories first: a directory follows its contents
    }
    if (!match_wildcard(name, name_part)) continue;
    int got = take_entry(list, prefix, prefix_len, name, flags);
    if (got < 0) {
      added = -1;
      break;
    }
    added += got;
  }
  if (scan) dir_close(scan);
  std::free(prefix);
  return added;
}

// ---- Wildcards ------------------------------------------------------------------------------------
// Both texts are compared lower-cased, with "\" as "/", and only from their last "/" on. A name without
// a dot gets one, and so does a pattern without a dot that is more than "*" and "?" (so readme matches
// README but not readme.txt, and "*" matches everything). "?" takes any one character; "*" followed by
// "?" tries every position, "*" followed by a literal run jumps to the run's first occurrence only.
// The tries of one "*?" at pattern position q fail from some name position on exactly when they
// fail from every later one, so the first failing start found for q is kept and the tries beyond
// it are never repeated: without that, every further "*?" multiplied the work by the name's length.

namespace {

struct Tries {
  const char* name;
  const char* pattern;
  uint16_t fails_from[kPathTextMax + 2];  // per pattern position: from this name position all fail
};

int match_from(Tries& t, const char* n, const char* p) {
  for (;;) {
    if (!*n && !*p) return 1;
    if (!*n) return p[0] == '*' && p[1] == 0;
    if (!*p) return 0;
    if (*p == '?') {
      n++, p++;
      continue;
    }
    if (*p != '*') {
      if (*p != *n) return 0;
      n++, p++;
      continue;
    }
    while (*p == '*') p++;
    if (*p == '?') {
      uint16_t& fails_from = t.fails_from[p - t.pattern];
      uint16_t start = static_cast<uint16_t>(n - t.name);
      for (uint16_t i = start; t.name[i] && i < fails_from; i++)
        if (match_from(t, t.name + i, p)) return 1;
      if (start < fails_from) fails_from = start;
      return 0;
    }
    size_t run = std::strcspn(p, "*?");
    if (run == 0) return 1;  // the pattern ends with "*"
    const char* hit = n;
    while (*hit && std::strncmp(hit, p, run) != 0) hit++;
    if (!*hit) return 0;
    n = hit + run;
    p += run;
  }
}

// Copies the last path level of text lower-cased into out (kPathTextMax + 2 bytes), with a dot
// appended when the rule asks for one; 0 when the level is too long to be a name.
int last_level(const char* text, int pattern_rule, char* out) {
  const char* start = text;
  for (const char* t = text; *t; t++)
    if (*t == '\\' || *t == '/') start = t + 1;
  size_t len = std::strlen(start);
  if (len > kPathTextMax) return 0;
  int dot = 0, literal = 0;
  for (size_t i = 0; i <= len; i++) {
    out[i] = lower(start[i]);
    dot |= start[i] == '.';
    literal |= start[i] && start[i] != '*' && start[i] != '?';
  }
  if (!dot && (!pattern_rule || literal)) std::memcpy(out + len, ".", 2);
  return 1;
}

}  // namespace

int match_wildcard(const char* name, const char* pattern) {
  char n[kPathTextMax + 2], p[kPathTextMax + 2];
  if (!last_level(name, 0, n) || !last_level(pattern, 1, p)) return 0;
  Tries t;
  t.name = n;
  t.pattern = p;
  for (uint16_t& f : t.fails_from) f = UINT16_MAX;
  return match_from(t, n, p);
}
