/* quote.c -- one command-line argument in the quoted form the platform's argument parser reads back
 * unchanged. Portable: the tools' logic uses it in the native build too. */
#include "childproc.h"
#include <string.h>

int arg_needs_quotes(const char* arg) { return arg[0] == '\0' || strpbrk(arg, " \t\"") != NULL; }

/* Calls emit for each byte of the quoted form; the one walk both functions below share. The run
 * of backslashes seen so far is doubled when a quote (embedded or the closing one) follows it. */
static void quote_walk(const char* arg, void (*emit)(char c, void* state), void* state) {
  size_t backslashes = 0;
  emit('"', state);
  for (const char* p = arg;; ++p) {
    if (*p == '\\') {
      ++backslashes;
      continue;
    }
    size_t copies = *p == '"' || *p == '\0' ? 2 * backslashes : backslashes;
    for (size_t i = 0; i < copies; ++i) emit('\\', state);
    backslashes = 0;
    if (*p == '\0') break;
    if (*p == '"') emit('\\', state);
    emit(*p, state);
  }
  emit('"', state);
}

static void count_byte(char c, void* state) {
  (void)c;
  ++*(size_t*)state;
}

static void store_byte(char c, void* state) {
  char** out = (char**)state;
  *(*out)++ = c;
}

size_t quoted_arg_length(const char* arg) {
  size_t n = 0;
  quote_walk(arg, count_byte, &n);
  return n;
}

char* write_quoted_arg(char* out, const char* arg) {
  quote_walk(arg, store_byte, &out);
  return out;
}
