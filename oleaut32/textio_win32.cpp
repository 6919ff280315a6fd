// textio_win32.cpp -- text services of the target: the kernel's code-page conversion, clock and
// case-blind comparison.
#include "freestanding/kernel.h"
#include "textio.h"
#include "textparse.h"

int text_current_year() {
  SYSTEMTIME now;
  GetLocalTime(&now);
  return now.wYear;
}

size_t text_narrow_acp(const OLECHAR* s, uint32_t units, char* out, size_t cap) {
  int n = WideCharToMultiByte(CP_ACP, 0, s, (int)units, out, (int)cap, nullptr, nullptr);
  return n > 0 ? (size_t)n : 0;
}

bool oa::text_word_equal_locale(const char* s, size_t n, const char* word, size_t len) {
  return CompareStringA(LOCALE_USER_DEFAULT, NORM_IGNORECASE, s, (int)n, word, (int)len) == CSTR_EQUAL;
}
