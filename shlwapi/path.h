// path.h -- the path helpers, written once for both character widths (char: the ANSI forms, one
// byte per character as in the kit's code page 1252; wchar_t: the wide forms). Paths are
// backslash-separated; a root is "\", "X:\" or a UNC "\\server\share". Buffers that grow are
// MAX_PATH (260) characters, as the callers' contract says.
#pragma once
#include "text.h"

namespace path {
const unsigned kMaxPath = 260;

template <typename Char>
bool is_unc(const Char* p) {
  return p && p[0] == '\\' && p[1] == '\\';
}

template <typename Char>
bool is_relative(const Char* p) {
  if (!p || !*p) return true;
  return !(*p == '\\' || p[1] == ':');
}

// "\", "X:\", or "\\" followed by at most one more backslash.
template <typename Char>
bool is_root(const Char* p) {
  if (!p || !*p) return false;
  if (*p == '\\') {
    if (!p[1]) return true;
    if (p[1] != '\\') return false;
    return text::count(p + 2, Char('\\')) <= 1;
  }
  return p[1] == ':' && p[2] == '\\' && p[3] == 0;
}

// "\\server\share" with nothing after the share.
template <typename Char>
bool is_unc_server_share(const Char* p) {
  return p && p[0] == '\\' && p[1] == '\\' && text::count(p + 2, Char('\\')) == 1;
}

// The last component: after the last separator (\ / :) that something other than a separator
// follows; the whole path when there is none.
template <typename Char>
Char* find_file_name(const Char* p) {
  const Char* last = p;
  for (; p && *p; ++p)
    if ((*p == '\\' || *p == '/' || *p == ':') && p[1] && p[1] != '\\' && p[1] != '/') last = p + 1;
  return const_cast<Char*>(last);
}

// The last dot of the last component (a blank also ends the search), or the terminator.
template <typename Char>
Char* find_extension(const Char* p) {
  if (!p) return nullptr;
  const Char* dot = nullptr;
  for (; *p; ++p) {
    if (*p == '\\' || *p == ' ') dot = nullptr;
    else if (*p == '.') dot = p;
  }
  return const_cast<Char*>(dot ? dot : p);
}

// Cuts the last component and the backslash before it (a root's backslash stays).
template <typename Char>
bool remove_file_spec(Char* p) {
  if (!p) return false;
  Char* cut = p;
  if (*p == '\\') cut = ++p;
  if (*p == '\\') cut = ++p;
  for (; *p; ++p) {
    if (*p == '\\') {
      cut = p;
    } else if (*p == ':') {  // past the drive and the backslash after it, which is not looked at
      cut = ++p;
      if (!*p) break;
      if (*p == '\\') ++cut;
    }
  }
  if (!*cut) return false;
  *cut = 0;
  return true;
}

// NULL when the backslash and the terminator would not fit in MAX_PATH (the system's module
// writes one character past the buffer for a text of 259).
template <typename Char>
Char* add_backslash(Char* p) {
  if (!p) return nullptr;
  const unsigned n = text::length(p);
  if (n >= kMaxPath) return nullptr;
  if (!n) return p;
  p += n;
  if (p[-1] != '\\') {
    if (n + 2 > kMaxPath) return nullptr;
    *p++ = '\\';
    *p = 0;
  }
  return p;
}

template <typename Char>
Char* remove_backslash(Char* p) {
  if (!p) return nullptr;
  Char* last = p + text::length(p);
  if (last > p) --last;
  if (!is_root(p) && *last == '\\') *last = 0;
  return last;
}

template <typename Char>
bool strip_to_root(Char* p) {
  if (!p) return false;
  while (!is_root(p))
    if (!remove_file_spec(p)) return false;
  return true;
}

// Steps a ".." back over the last component written to out[0, *end).
template <typename Char>
void back_up(Char* out, Char** end) {
  Char* d = *end;
  *d = 0;
  if (d > out + 1 && d[-1] == '\\' && (d[-2] != '\\' || d > out + 2)) {
    // (the system's module reads out[-1] here when only two characters are written)
    if (d[-2] == ':' && (d > out + 3 || (d > out + 2 && d[-3] == ':'))) {
      d -= 2;
      while (d > out && *d != '\\') --d;
      d = *d == '\\' ? d + 1 : out;
    } else if (d[-2] != ':' && !is_unc_server_share(out)) {
      d -= 2;
    }
  }
  while (d > out && *d != '\\') --d;
  *end = d;
}

// Removes "." components and resolves ".." ones; an empty path becomes "\", a bare drive "X:\".
// The result is never longer than the path plus one character (out holds MAX_PATH).
template <typename Char>
bool canonicalize(Char* out, const Char* p) {
  if (out) *out = 0;
  if (!out || !p || text::length(p) >= kMaxPath) return false;
  if (!*p) {
    out[0] = '\\';
    out[1] = 0;
    return true;
  }
  const Char* s = p;
  Char* d = out;
  if (*s == '\\') {
    *d++ = *s++;
  } else if (s[1] == ':') {
    *d++ = *s++;
    *d++ = *s++;
    if (*s == '\\') *d++ = *s++;
  }
  while (*s) {
    if (*s == '.' && s[1] == '\\' && (s == p || s[-1] == '\\' || s[-1] == ':')) {
      s += 2;
    } else if (*s == '.' && s[1] == '.' && d != out && d[-1] == '\\') {
      back_up(out, &d);
      s += 2;
      if (d == out) {  // back at the start: a new root, and the character after ".." dropped
        *d++ = '\\';
        if (*s) ++s;
      }
    } else {
      *d++ = *s++;
    }
  }
  if (d - out == 2 && d[-1] == ':') *d++ = '\\';
  *d = 0;
  return true;
}

// The directory and the file joined and canonicalized: the file alone when it is absolute (a
// file starting with one backslash goes on the directory's root).
// The output may be the directory itself; it is written only at the end (emptied on failure).
template <typename Char>
Char* combine(Char* out, const Char* dir, const Char* file) {
  if (!out) return nullptr;
  if (!dir && !file) {
    out[0] = 0;
    return nullptr;
  }
  Char tmp[kMaxPath];
  const bool no_dir = !dir || !*dir;
  if ((!file || !*file) && dir) {
    text::copy_n(tmp, dir, kMaxPath);
  } else if ((no_dir || !is_relative(file)) && (no_dir || *file != '\\' || is_unc(file))) {
    text::copy_n(tmp, file, kMaxPath);
  } else {
    text::copy_n(tmp, dir, kMaxPath);
    if (!is_relative(file)) {  // one backslash: on the directory's root
      strip_to_root(tmp);
      ++file;
    }
    if (!add_backslash(tmp) || text::length(tmp) + text::length(file) >= kMaxPath) {
      out[0] = 0;
      return nullptr;
    }
    text::copy_n(tmp + text::length(tmp), file, kMaxPath - text::length(tmp));
  }
  canonicalize(out, tmp);
  return out;
}

// What append joins on: the text past its leading backslashes, unless it is a UNC path.
template <typename Char>
const Char* appended_part(const Char* more) {
  if (!is_unc(more))
    while (*more == '\\') ++more;
  return more;
}

template <typename Char>
bool append(Char* p, const Char* more) {
  if (!p || !more) return false;
  return combine(p, p, appended_part(more)) != nullptr;
}

template <typename Char>
void strip_path(Char* p) {
  if (!p) return;
  Char* name = find_file_name(p);
  if (name != p) text::move(p, name, text::length(name) + 1);
}

template <typename Char>
void remove_extension(Char* p) {
  if (!p) return;
  Char* ext = find_extension(p);
  if (ext && *ext) *ext = 0;
}

template <typename Char>
bool rename_extension(Char* p, const Char* ext) {
  if (!p || !ext) return false;
  Char* at = find_extension(p);
  if (!at || static_cast<unsigned>(at - p) + text::length(ext) >= kMaxPath) return false;
  text::copy_n(at, ext, text::length(ext) + 1);
  return true;
}

template <typename Char>
bool quote_spaces(Char* p) {
  if (!p || !text::find(p, Char(' '))) return false;
  const unsigned n = text::length(p) + 1;
  if (n + 2 >= kMaxPath) return false;
  text::move(p + 1, p, n);
  p[0] = '"';
  p[n] = '"';
  p[n + 1] = 0;
  return true;
}

template <typename Char>
void unquote_spaces(Char* p) {
  if (!p || *p != '"') return;
  const unsigned last = text::length(p) - 1;
  if (p[last] != '"') return;
  p[last] = 0;
  text::move(p, p + 1, last);
}

// After the first blank outside double quotes; the terminator when there is none.
template <typename Char>
Char* get_args(const Char* p) {
  if (!p) return nullptr;
  bool quoted = false;
  for (; *p; ++p) {
    if (*p == ' ' && !quoted) return const_cast<Char*>(p + 1);
    if (*p == '"') quoted = !quoted;
  }
  return const_cast<Char*>(p);
}
}  // namespace path
