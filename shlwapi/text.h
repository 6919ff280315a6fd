// text.h -- the few operations on zero-terminated text that the path and string helpers share,
// for both character widths (portable: the native build tests them with char16_t). Case is ignored
// for the letters of ASCII and of code page 1252 / Latin-1 (the kit's fixed settings); other
// characters compare as they are.
#pragma once

namespace text {
template <typename Char>
unsigned length(const Char* s) {
  unsigned n = 0;
  while (s[n]) ++n;
  return n;
}

template <typename Char>
unsigned count(const Char* s, Char c) {
  unsigned n = 0;
  for (; *s; ++s) n += *s == c;
  return n;
}

// The first `c` in s (not the terminator), or null.
template <typename Char>
const Char* find(const Char* s, Char c) {
  for (; *s; ++s)
    if (*s == c) return s;
  return nullptr;
}

// At most n - 1 characters and a terminator, as lstrcpyn copies (n > 0).
template <typename Char>
void copy_n(Char* out, const Char* s, unsigned n) {
  while (n > 1 && *s) {
    *out++ = *s++;
    --n;
  }
  *out = 0;
}

// n characters, the ranges may overlap.
template <typename Char>
void move(Char* out, const Char* s, unsigned n) {
  if (out < s)
    for (unsigned i = 0; i < n; ++i) out[i] = s[i];
  else
    for (unsigned i = n; i-- > 0;) out[i] = s[i];
}

// Upper case of a letter of ASCII and Latin-1 (wide text) or code page 1252 (narrow text).
template <typename Char>
unsigned fold(Char ch) {
  const unsigned c = sizeof(Char) == 1 ? static_cast<unsigned char>(ch) : static_cast<unsigned>(ch);
  if ((c >= 'a' && c <= 'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7)) return c - 0x20u;
  if (sizeof(Char) == 1 && (c == 0x9A || c == 0x9C || c == 0x9E)) return c - 0x10u;
  if (c == 0xFF) return sizeof(Char) == 1 ? 0x9Fu : 0x178u;
  return c;
}

// True when the character is `ch`: a whole unit for wide text, the low byte for narrow text.
template <typename Char>
bool is_char(Char c, unsigned ch) {
  return sizeof(Char) == 1 ? static_cast<unsigned char>(c) == (ch & 0xFF) : static_cast<unsigned>(c) == (ch & 0xFFFF);
}

// True when the first n characters of a and b are the same, case ignored or not.
template <typename Char>
bool same_n(const Char* a, const Char* b, unsigned n, bool ignore_case) {
  for (unsigned i = 0; i < n; ++i) {
    if (ignore_case ? fold(a[i]) != fold(b[i]) : a[i] != b[i]) return false;
    if (!a[i]) return true;
  }
  return true;
}
}  // namespace text
