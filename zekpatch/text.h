/* text.h -- growable byte strings: the list file's lines and the command lines have no length limit. */
#pragma once
#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct {
  char* s;      /* NUL-terminated once anything was appended; NULL while empty */
  size_t len;
  size_t cap;
} Text;

/* Appends n bytes (or a C string); 0 when memory runs out, the text then unchanged. */
int text_append(Text* t, const char* bytes, size_t n);
int text_appends(Text* t, const char* s);
/* Hands the bytes over as a malloc'd C string ("" for an empty text); NULL when memory runs out. */
char* text_take(Text* t);
void text_free(Text* t);

#ifdef __cplusplus
}
#endif
