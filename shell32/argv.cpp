// argv.cpp -- the platform's rules for a command line's arguments.
//
// The first argument, the program's name, is read plainly: inside double quotes up to the next
// quote, or else up to the first blank or tab; backslashes are ordinary characters there. The
// others are separated by blanks and tabs outside quotes, and within them:
//   2n backslashes and a quote     n backslashes; the quote opens or closes a quoted part
//   2n+1 backslashes and a quote   n backslashes and a literal quote
//   backslashes before anything else stay as they are
//   a quote right after a quoted part's closing quote is a literal quote: each run of quotes counts
//   three to a literal one, a pair closing and reopening nothing.
// Both passes below (counting, then copying) follow these rules; the copy is never longer than the
// line.
#include "argv.h"
#include "folders.h"
#include "freestanding/kernel.h"

namespace {
const DWORD kInvalidParameter = 87, kNotEnoughMemory = 8;

bool blank(wchar_t c) { return c == ' ' || c == '\t'; }

// Reads the program's name from s into d (d may be null: count only); returns where the rest
// starts, blanks skipped.
const wchar_t* read_program(const wchar_t* s, wchar_t** d) {
  if (*s == '"') {
    for (++s; *s && *s != '"'; ++s)
      if (d) *(*d)++ = *s;
    if (*s) ++s;
  } else {
    for (; *s && !blank(*s); ++s)
      if (d) *(*d)++ = *s;
    if (*s) ++s;
  }
  if (d) *(*d)++ = 0;
  while (blank(*s)) ++s;
  return s;
}

// Reads the arguments after the program's name; stores each start in argv (when given) and copies
// the text to d; returns how many there are.
int read_arguments(const wchar_t* s, wchar_t* d, wchar_t** argv) {
  int n = 0;
  if (!*s) return 0;
  if (argv) argv[n] = d;
  ++n;
  unsigned quotes = 0, backslashes = 0;
  while (*s) {
    if (blank(*s) && quotes == 0) {
      if (d) *d++ = 0;
      backslashes = 0;
      while (blank(*s)) ++s;
      if (*s) {
        if (argv) argv[n] = d;
        ++n;
      }
    } else if (*s == '\\') {
      if (d) *d++ = *s;
      ++s;
      ++backslashes;
    } else if (*s == '"') {
      if (d) d -= backslashes / 2 + (backslashes & 1);
      if (backslashes & 1) {
        if (d) *d++ = '"';
      } else {
        ++quotes;
      }
      ++s;
      backslashes = 0;
      while (*s == '"') {
        if (++quotes == 3) {
          if (d) *d++ = '"';
          quotes = 0;
        }
        ++s;
      }
      if (quotes == 2) quotes = 0;
    } else {
      if (d) *d++ = *s;
      ++s;
      backslashes = 0;
    }
  }
  if (d) *d = 0;
  return n;
}

// The program's own path as the one argument.
wchar_t** program_path_only(int* count) {
  auto** argv = static_cast<wchar_t**>(LocalAlloc(LMEM_FIXED, 2 * sizeof(wchar_t*) + kMaxPath * sizeof(wchar_t)));
  if (!argv) return nullptr;
  wchar_t* path = reinterpret_cast<wchar_t*>(argv + 2);
  char ansi[kMaxPath];
  const DWORD n = GetModuleFileNameA(nullptr, ansi, kMaxPath);
  if (!n || n >= kMaxPath || MultiByteToWideChar(CP_ACP, 0, ansi, -1, reinterpret_cast<char16_t*>(path), kMaxPath) <= 0)
    path[0] = 0;
  argv[0] = path;
  argv[1] = nullptr;
  *count = 1;
  return argv;
}
}  // namespace

wchar_t** split_command_line(const wchar_t* line, int* count) {
  if (!count) {
    SetLastError(kInvalidParameter);
    return nullptr;
  }
  if (!line || !*line) return program_path_only(count);
  unsigned length = 0;
  while (line[length]) ++length;
  const int argc = 1 + read_arguments(read_program(line, nullptr), nullptr, nullptr);
  auto** argv = static_cast<wchar_t**>(LocalAlloc(LMEM_FIXED, (argc + 1) * sizeof(wchar_t*) + (length + 2) * sizeof(wchar_t)));
  if (!argv) {
    SetLastError(kNotEnoughMemory);
    return nullptr;
  }
  wchar_t* d = reinterpret_cast<wchar_t*>(argv + argc + 1);
  argv[0] = d;
  const wchar_t* rest = read_program(line, &d);
  read_arguments(rest, d, argv + 1);
  argv[argc] = nullptr;
  *count = argc;
  return argv;
}
