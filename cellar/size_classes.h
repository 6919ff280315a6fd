// size_classes.h -- the sizes small blocks come in, and the page each class is served from.
//
// Usable sizes go by one word (W, 4 bytes in the 32-bit build) from 12 to 64 bytes (where a
// program's small records and strings are thickest, so no byte is rounded away there), then by
// eight steps per power of two up to kSmallMax, 1024 bytes (at most 1/8 rounded away, 1/16 on
// average). A page holds its blocks side by side, with nothing between them.
#pragma once
#include <stddef.h>
#include <stdint.h>
#include "pages.h"
#include "spans.h"

namespace cellar {

const size_t kSmallMax = 256 * W;   // larger blocks are spans of their own
const unsigned kClassCount = 14 + 4 * 8;
// A page holds at least this many blocks, so its slow path runs at most once per 16 allocations,
// and spans at least one system page.
const unsigned kPageBlocks = 16;
// A full page goes back to its class's list once 1/kRefileShare of its blocks are free again (at
// least one), its owner's frees until then staying on the page: a page that returns then gives
// several blocks before the slow path runs again, where it would give one when frees are scattered
// over many full pages; what waits on full pages costs at most that share of their bytes.
const unsigned kRefileShare = 8;

struct ClassTable {
  uint16_t usable[kClassCount];
  uint8_t of_words[kSmallMax / W + 1];   // class of a request of n words or fewer (n up to 256)
  constexpr ClassTable() : usable(), of_words() {
    unsigned n = 0;
    for (size_t u = 3 * W; u <= 16 * W; u += W) usable[n++] = uint16_t(u);
    for (size_t base = 16 * W; base < kSmallMax; base *= 2)
      for (size_t step = 1; step <= 8; ++step) usable[n++] = uint16_t(base + step * base / 8);
    unsigned c = 0;
    for (size_t w = 0; w <= kSmallMax / W; ++w) {
      while (usable[c] < w * W) ++c;
      of_words[w] = uint8_t(c);
    }
  }
};
constexpr ClassTable kClasses;
static_assert(kClasses.usable[kClassCount - 1] == kSmallMax, "the last class is the largest small block");

// The class of a request of 1 to kSmallMax bytes.
inline unsigned class_of_request(size_t size) { return kClasses.of_words[(size + W - 1) / W]; }
inline size_t class_usable(unsigned c) { return kClasses.usable[c]; }

}  // namespace cellar
