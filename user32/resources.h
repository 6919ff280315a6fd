// resources.h -- one string out of a module's string-table block.
#pragma once
#include <stdint.h>

namespace user32 {

// A string block holds 16 strings, each a 16-bit length n and n UTF-16 units, no terminator.
// Copies string `index` (0-15) of the block of `block_size` bytes into `buffer` of `size`
// characters as OEM bytes with a terminating zero: as much as fits beside the zero. Gives the
// number copied; 0 (buffer untouched) for an empty string, a size below 2, or a string that would
// run past the end of the block.
uint32_t load_string(const uint8_t* block, uint32_t block_size, uint32_t index, char* buffer,
                     uint32_t size);

// The same with the string's 16-bit units copied as they are stored.
uint32_t load_string_w(const uint8_t* block, uint32_t block_size, uint32_t index, uint16_t* buffer,
                       uint32_t size);

// Stores in *text the address of string `index` inside the block (not terminated) and gives its
// length; 0 (nothing stored) for an empty or missing string.
uint32_t string_in_place(const uint8_t* block, uint32_t block_size, uint32_t index, const void** text);

}  // namespace user32
