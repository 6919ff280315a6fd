// resources.cpp -- reading a string-table block.
#include "resources.h"
#include "codepage.h"

namespace user32 {

namespace {
uint16_t unit_at(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
}  // namespace

uint32_t load_string(const uint8_t* block, uint32_t block_size, uint32_t index, char* buffer,
                     uint32_t size) {
  if (!block || !buffer) return 0;
  uint32_t units = block_size / 2, at = 0;  // position in 16-bit units
  for (uint32_t skip = 0;; ++skip) {
    if (at >= units) return 0;
    uint32_t len = unit_at(block + 2 * at);
    if (skip == index) break;
    at += 1 + len;
  }
  uint32_t len = unit_at(block + 2 * at);
  if (len > units - at - 1) return 0;  // the string would run past the block
  uint32_t n = len < size ? len : size == 0 ? 0 : size - 1;
  if (n == 0) return 0;
  const uint8_t* s = block + 2 * (at + 1);
  for (uint32_t i = 0; i < n; ++i) buffer[i] = static_cast<char>(wide_to_oem(unit_at(s + 2 * i)));
  buffer[n] = 0;
  return n;
}

}  // namespace user32
