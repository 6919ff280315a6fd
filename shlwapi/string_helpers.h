// string_helpers.h -- the string helpers, for both character widths (see text.h for how case is read).
#pragma once
#include "text.h"

namespace strings {
// The first place the search text starts in s, or null (also for an empty search text).
template <typename Char>
Char* find_text(const Char* s, const Char* search, bool ignore_case) {
  if (!s || !search || !*search) return nullptr;
  const unsigned n = text::length(search);
  for (const Char* end = s + text::length(s); s + n <= end; ++s)
    if (text::same_n(s, search, n, ignore_case)) return const_cast<Char*>(s);
  return nullptr;
}

// The first character c in s, or null; the wide form finds the terminator for c == 0.
template <typename Char>
Char* find_char(const Char* s, unsigned c) {
  if (!s) return nullptr;
  for (; *s; ++s)
    if (text::is_char(*s, c)) return const_cast<Char*>(s);
  return sizeof(Char) > 1 && c == 0 ? const_cast<Char*>(s) : nullptr;
}

// The last character c up to `end` (null: the whole text), or null. The narrow form looks at the
// character at `end` too, the wide form stops before it, as the system's forms do.
template <typename Char>
Char* find_last(const Char* s, const Char* end, unsigned c) {
  if (!s) return nullptr;
  if (!end) end = s + text::length(s);
  if (sizeof(Char) == 1) ++end;
  const Char* found = nullptr;
  for (; s < end && *s; ++s)
    if (text::is_char(*s, c)) found = s;
  return const_cast<Char*>(found);
}

// A decimal number with an optional minus sign, read up to the first other character; 0 when
// the text starts with anything else. Overflow wraps, as the system's does.
template <typename Char>
int to_int(const Char* s) {
  if (!s || !(*s == '-' || (*s >= '0' && *s <= '9'))) return 0;
  const bool negative = *s == '-';
  if (negative) ++s;
  unsigned value = 0;
  for (; *s >= '0' && *s <= '9'; ++s) value = value * 10 + static_cast<unsigned>(*s - '0');
  return static_cast<int>(negative ? 0u - value : value);
}

// Removes the characters of `trim` from both ends of s; true when anything was removed.
template <typename Char>
bool trim(Char* s, const Char* set) {
  if (!s || !*s || !set) return false;
  Char* p = s;
  while (*p && text::find(set, *p)) ++p;
  const unsigned n = text::length(p);
  bool changed = p != s;
  if (changed) text::move(s, p, n + 1);
  if (n > 0) {
    Char* end = s + n;
    while (end > s && text::find(set, end[-1])) --end;
    if (end != s + n) {
      *end = 0;
      changed = true;
    }
  }
  return changed;
}
}  // namespace strings
