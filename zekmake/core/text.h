// text.h -- short-string helpers for the interpreter's hot paths. Names, tokens and lines are
// short; inline loops beat calls into the run time's string functions for them.
#pragma once
#include <cstddef>

inline size_t str_len(const char* s) {
  const char* p = s;
  while (*p) ++p;
  return static_cast<size_t>(p - s);
}

inline bool str_eq(const char* a, const char* b) {
  while (*a && *a == *b) ++a, ++b;
  return *a == *b;
}

// a[0..n) equals b up to b's zero, which must come right at n.
inline bool str_eq_n(const char* a, size_t n, const char* b) {
  for (size_t i = 0; i < n; ++i) {
    if (a[i] != b[i] || !b[i]) return false;
  }
  return b[n] == 0;
}

// White space of the script language: blank, tab, LF, VT, FF and CR.
inline bool is_space(char c) { return c == ' ' || static_cast<unsigned char>(c - '\t') <= '\r' - '\t'; }

inline void copy_bytes(char* to, const char* from, size_t n) { __builtin_memcpy(to, from, n); }

// The last occurrence of word (not empty) in text, or nullptr.
inline char* find_last(char* text, const char* word) {
  char* last = nullptr;
  for (char* p = text; *p; ++p) {
    size_t i = 0;
    while (word[i] && p[i] == word[i]) ++i;
    if (!word[i]) last = p;
  }
  return last;
}

// The next capacity of a growing table or buffer, the one growth rule of the interpreter: at least
// one more step of the table's fixed size, and half the current capacity once that is more, so that
// filling a large table copies it a few times instead of once per step. Capacities stay multiples
// of the step.
inline size_t next_capacity(size_t capacity, size_t step) {
  size_t half = capacity / 2 / step * step;
  return capacity + (half > step ? half : step);
}

// Grows the block *buffer of *capacity bytes to hold at least needed bytes (by next_capacity, or to
// the next multiple of step above needed when that is more); false when memory runs out (the block
// is unchanged).
bool grow_buffer(char** buffer, size_t* capacity, size_t needed, size_t step);

// A growable text that keeps its memory between uses (the evaluator's buffers live for the run).
// Every operation keeps a terminating zero; false when memory runs out (the text is unchanged).
struct TextBuffer {
  char* data = nullptr;
  size_t size = 0;
  size_t capacity = 0;

  bool reserve(size_t n) { return n + 1 <= capacity || grow_buffer(&data, &capacity, n + 1, 32); }   // n characters and the zero
  bool assign(const char* s, size_t n) { size = 0; return append(s, n); }
  bool assign(const char* s) { return assign(s, str_len(s)); }
  bool append(const char* s, size_t n) {
    if (!reserve(size + n)) return false;
    copy_bytes(data + size, s, n);
    size += n;
    data[size] = 0;
    return true;
  }
  bool append(const char* s) { return append(s, str_len(s)); }
  void clear() { size = 0; if (data) data[0] = 0; }
  bool empty() const { return size == 0; }
  const char* c_str() const { return data ? data : ""; }
  void release();
};

