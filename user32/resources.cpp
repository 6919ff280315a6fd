// resources.cpp -- reading a string-table block.
#include "resources.h"
#include "codepage.h"

namespace user32 {

namespace {
uint16_t unit_at(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

// Finds string `index` of the block: its first unit's address and its length, or false when the
// block ends before it or the string would run past the block.
bool find_string(const uint8_t* block, uint32_t block_size, uint32_t index, const uint8_t** text,
                 uint32_t* length) {
  if (!block) return false;
  uint32_t units = block_size / 2, at = 0;  // position in 16-bit units
  for (uint32_t skip = 0;; ++skip) {
    if (at >= units) return false;
    uint32_t len = unit_at(block + 2 * at);
    if (skip == index) break;
    at += 1 + len;
  }
  uint32_t len = unit_at(block + 2 * at);
  if (len > units - at - 1) return false;
  *text = block + 2 * (at + 1);
  *length = len;
  return true;
}

// Copies what fits beside the terminating zero in `size` units, each unit through `out`.
template <typename Unit, Unit (*Out)(uint16_t)>
uint32_t copy_string(const uint8_t* block, uint32_t block_size, uint32_t index, Unit* buffer, uint32_t size) {
  const uint8_t* s;
  uint32_t len;
  if (!buffer || !find_string(block, block_size, index, &s, &len)) return 0;
  uint32_t n = len < size ? len : size == 0 ? 0 : size - 1;
  if (n == 0) return 0;
  for (uint32_t i = 0; i < n; ++i) buffer[i] = Out(unit_at(s + 2 * i));
  buffer[n] = 0;
  return n;
}

char oem_char(uint16_t u) { return static_cast<char>(wide_to_oem(u)); }
uint16_t as_stored(uint16_t u) { return u; }
}  // namespace

uint32_t load_string(const uint8_t* block, uint32_t block_size, uint32_t index, char* buffer,
                     uint32_t size) {
  return copy_string<char, oem_char>(block, block_size, index, buffer, size);
}

uint32_t load_string_w(const uint8_t* block, uint32_t block_size, uint32_t index, uint16_t* buffer,
                       uint32_t size) {
  return copy_string<uint16_t, as_stored>(block, block_size, index, buffer, size);
}

uint32_t string_in_place(const uint8_t* block, uint32_t block_size, uint32_t index, const void** text) {
  const uint8_t* s;
  uint32_t len;
  if (!text || !find_string(block, block_size, index, &s, &len) || len == 0) return 0;
  *text = s;
  return len;
}

}  // namespace user32
