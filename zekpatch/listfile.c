/* listfile.c -- reading the list file and expanding $(DROOT) in its second line. */
#include "listfile.h"
#include <stdlib.h>
#include <string.h>

enum { kPiece = 127 };   /* a line is read in pieces of up to this many characters and joined */

enum { kLineNone = 0, kLineRead = 1, kLineNoMemory = -1 };

/* Reads the next line into `line` (replacing its contents) without its line feed. kLineNone at
 * the end of the file or on a read error, which differs from an empty line. */
static int read_list_line(FILE* f, Text* line) {
  char piece[kPiece];
  size_t n = 0;
  int c, any = 0;
  line->len = 0;
  if (line->s) line->s[0] = '\0';
  while ((c = getc(f)) != EOF) {
    any = 1;
    if (c == '\n') break;
    piece[n++] = (char)c;
    if (n == kPiece) {
      if (!text_append(line, piece, n)) return kLineNoMemory;
      n = 0;
    }
  }
  if (ferror(f) || !any) return kLineNone;
  return text_append(line, piece, n) ? kLineRead : kLineNoMemory;
}

char* expand_variables(const char* text, const char* droot) {
  Text out = {0};
  const char* p = text;
  while (*p) {
    if (p[0] != '$' || p[1] != '(') {
      /* Searching from p + 1 moves the loop forward even when p stands on a lone '$', which is
         copied as text: "a$b$" goes out as "a", "$b" and "$". */
      const char* next = p + 1;
      while (*next && *next != '$') ++next;
      if (!text_append(&out, p, (size_t)(next - p))) goto no_memory;
      p = next;
      continue;
    }
    const char* name = p + 2;
    const char* close = strchr(name, ')');
    size_t len = close ? (size_t)(close - name) : strlen(name);
    /* The length test comes first so that memcmp stays within the name. Without ')' the name is
       the rest of the text: "$(DROOT" still expands, "$(DRO" gives nothing. */
    if (len == 5 && !memcmp(name, "DROOT", 5) && !text_appends(&out, droot)) goto no_memory;
    if (!close) break;
    p = close + 1;
  }
  return text_take(&out);
no_memory:
  text_free(&out);
  return NULL;
}

/* Appends a complete group to the list; 0 when memory runs out. */
static int add_group(PatchList* list, char* fields[3]) {
  /* The list keeps its old pointer until realloc succeeds, so after a failure free_list can still
     release the earlier groups. */
  PatchGroup* g = (PatchGroup*)realloc(list->groups, (list->count + 1) * sizeof *g);
  if (!g) return 0;
  list->groups = g;
  g[list->count].original = fields[0];
  g[list->count].result = fields[1];
  g[list->count].diff = fields[2];
  list->count++;
  return 1;
}

int read_list(FILE* f, const char* droot, PatchList* list) {
  Text line = {0};
  char* fields[3] = {0};
  size_t have = 0;
  int got, ok = 1;
  memset(list, 0, sizeof *list);
  while ((got = read_list_line(f, &line)) == kLineRead) {
    char* s = text_take(&line);
    if (!s) break;
    if (!list->tool_line) {
      list->tool_line = s;
      continue;
    }
    if (!list->original_dir) {
      list->original_dir = expand_variables(s, droot);
      free(s);
      if (!list->original_dir) break;
      continue;
    }
    fields[have++] = s;
    if (have == 3) {
      if (!add_group(list, fields)) break;
      have = 0;
    }
  }
  if (got != kLineNone) ok = 0;   /* stopped early: out of memory */
  while (have) free(fields[--have]);   /* an incomplete group is never used */
  text_free(&line);
  if (!ok) free_list(list);
  return ok;
}

void free_list(PatchList* list) {
  for (size_t i = 0; i < list->count; ++i) {
    free(list->groups[i].original);
    free(list->groups[i].result);
    free(list->groups[i].diff);
  }
  free(list->groups);
  free(list->tool_line);
  free(list->original_dir);
  memset(list, 0, sizeof *list);
}
