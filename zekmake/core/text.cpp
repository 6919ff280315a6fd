// text.cpp -- the growth of text blocks: TextBuffer and the reader's line buffers.
#include "core/text.h"

#include <cstdlib>

bool grow_buffer(char** buffer, size_t* capacity, size_t needed, size_t step) {
  if (*capacity >= needed) return true;
  size_t cap = next_capacity(*capacity, step);
  if (cap < needed) cap = (needed + step - 1) / step * step;
  char* grown = static_cast<char*>(std::realloc(*buffer, cap));
  if (!grown) return false;
  *buffer = grown;
  *capacity = cap;
  return true;
}

void TextBuffer::release() {
  std::free(data);
  data = nullptr;
  size = capacity = 0;
}
