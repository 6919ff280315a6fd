// textio_native.cpp -- text services of the native build: the C library's clock, units above ASCII
// as "?", and no locale words.
#include "textio.h"
#include "textparse.h"

#include <time.h>

int text_current_year() {
  time_t now = time(nullptr);
  struct tm parts;
  localtime_r(&now, &parts);
  return parts.tm_year + 1900;
}

size_t text_narrow_acp(const OLECHAR* s, uint32_t units, char* out, size_t cap) {
  size_t n = 0;
  for (uint32_t i = 0; i < units && n < cap; ++i) out[n++] = s[i] < 0x80 ? (char)s[i] : '?';
  return n;
}

bool oa::text_word_equal_locale(const char*, size_t, const char*, size_t) { return false; }
