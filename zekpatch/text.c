/* text.c -- growable byte strings. */
#include "text.h"
#include <stdlib.h>
#include <string.h>

int text_append(Text* t, const char* bytes, size_t n) {
  /* Keeps len + n + 1 within half of size_t, so neither the sum nor the doubling can wrap. */
  if (n >= (size_t)-1 / 2 - t->len) return 0;
  if (t->len + n + 1 > t->cap) {
    /* With len 60 and n 100, 161 bytes are needed, so 64 grows to 256. */
    size_t cap = t->cap ? t->cap : 64;
    while (cap < t->len + n + 1) cap *= 2;
    char* s = (char*)realloc(t->s, cap);
    if (!s) return 0;
    t->s = s;
    t->cap = cap;
  }
  memcpy(t->s + t->len, bytes, n);
  t->len += n;
  t->s[t->len] = '\0';
  return 1;
}

int text_appends(Text* t, const char* s) { return text_append(t, s, strlen(s)); }

char* text_take(Text* t) {
  /* Appending zero bytes still allocates, for the terminator. */
  if (!t->s && !text_append(t, "", 0)) return NULL;
  char* s = t->s;
  /* The caller now owns the buffer; t can be reused. */
  t->s = NULL;
  t->len = t->cap = 0;
  return s;
}

void text_free(Text* t) {
  free(t->s);
  t->s = NULL;
  t->len = t->cap = 0;
}
