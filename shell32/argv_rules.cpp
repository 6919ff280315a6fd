// argv_rules.cpp -- the platform's rules for a command line's arguments (portable: the native
// build tests them).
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
#include "argv_rules.h"

namespace {
bool blank(char16_t c) { return c == ' ' || c == '\t'; }

// Reads the program's name from s into d (d may be null: count only); returns where the rest
// starts, blanks skipped.
const char16_t* read_program(const char16_t* s, char16_t** d) {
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
int read_arguments(const char16_t* s, char16_t* d, char16_t** argv) {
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

}  // namespace

unsigned count_arguments(const char16_t* line) {
  return 1 + static_cast<unsigned>(read_arguments(read_program(line, nullptr), nullptr, nullptr));
}

void split_arguments(const char16_t* line, char16_t* texts, char16_t** argv) {
  argv[0] = texts;
  const char16_t* rest = read_program(line, &texts);
  read_arguments(rest, texts, argv + 1);
}
