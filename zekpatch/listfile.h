/* listfile.h -- the list file "zekpatch.in" and the model read from it.
 *
 * Line 1 is the tool line, taken unchanged; line 2 the folder of the originals, after
 * expand_variables; every further three lines are one group: the original (relative to that
 * folder), the result to rebuild, and the difference file. There are no comments and no skipped
 * lines; one or two lines left over at the end form an incomplete group, never used. The file is
 * read in text mode, lines end at a line feed and may be of any length.
 */
#pragma once
#include "text.h"
#include <stdio.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct {
  char* original;
  char* result;
  char* diff;
} PatchGroup;

typedef struct {
  char* tool_line;      /* NULL when the file has no first line */
  char* original_dir;   /* NULL when it has no second line */
  PatchGroup* groups;   /* the complete groups, in list order */
  size_t count;
} PatchList;

/* Copies `text`, replacing each "$(DROOT)" by `droot` and dropping every other "$(name)"; a
 * reference without ')' runs to the end. A malloc'd string, NULL when memory runs out. */
char* expand_variables(const char* text, const char* droot);

/* Reads a whole list file; 0 when memory runs out (the list is then empty). Reading stops at the
 * end of the file or at a read error (ferror tells which). */
int read_list(FILE* f, const char* droot, PatchList* list);
void free_list(PatchList* list);

#ifdef __cplusplus
}
#endif
