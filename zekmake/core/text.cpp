// text.cpp -- TextBuffer's memory: it grows in steps of 32 characters and is kept until released.
#include "core/text.h"

#include <cstdlib>

bool TextBuffer::reserve(size_t n) {
  if (n + 1 <= capacity) return true;
  size_t cap = (n + 1 + 31) / 32 * 32;
  char* grown = static_cast<char*>(std::realloc(data, cap));
  if (!grown) return false;
  data = grown;
  capacity = cap;
  return true;
}

void TextBuffer::release() {
  std::free(data);
  data = nullptr;
  size = capacity = 0;
}
