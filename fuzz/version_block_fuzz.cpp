// version_block_fuzz.cpp -- the version-information block walker on arbitrary blocks: the input is
// a path (one character a byte), a zero byte, then the block. The block lies in a heap buffer of
// its exact size, with its root length set to that size; every query either fails or answers a
// value whose readable bytes lie inside it.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "block.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const uint8_t* zero = static_cast<const uint8_t*>(memchr(data, 0, size));
  if (!zero) return 0;
  std::vector<char16_t> path(data, zero);
  path.push_back(0);
  const size_t n = size - static_cast<size_t>(zero + 1 - data);
  if (n < 8 || n > 0xFFFF) return 0;
  uint8_t* block = static_cast<uint8_t*>(malloc(n));
  memcpy(block, zero + 1, n);
  block[0] = static_cast<uint8_t>(n);
  block[1] = static_cast<uint8_t>(n >> 8);
  VersionValue v{};
  const char16_t* const paths[] = {path.data(), u"\\", u"\\VarFileInfo\\Translation"};
  for (const char16_t* p : paths)
    if (is_wide_block(block) && query_block(block, p, &v)) {
      const uint8_t* value = static_cast<const uint8_t*>(v.data);
      if (value < block || (v.room && value + v.room > block + n) || (!v.room && value > block + n + 3)) abort();
    }
  free(block);
  return 0;
}
