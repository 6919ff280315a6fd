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

inline void copy_bytes(char* to, const char* from, size_t n) {
  for (size_t i = 0; i < n; ++i) to[i] = from[i];
}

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
