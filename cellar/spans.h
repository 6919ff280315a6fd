// spans.h -- the span layer: blocks of any size carved from the shared regions, filed by size when
// free and merged with free neighbours at once; blocks too large for a shared region get a region
// of their own. Every small-block page is one span; so is every block above the small sizes.
//
// Free pages go back only when told: `span_give_back` gives the pages of the free spans that have
// stayed free long enough, and `budget` arguments say how many bytes the shared regions may have
// committed before the oldest free pages go back to make room for more. The span layer decides
// nothing of when; callers hold the lock.
#pragma once
#include <stddef.h>
#include <stdint.h>

namespace cellar {

const size_t W = sizeof(size_t);
const size_t kMinSize = 3 * W;                     // smallest payload
const size_t kHugeMin = 1u << 20;                  // blocks this large have a region of their own
const size_t kNormalMax = kHugeMin - W - kMinSize; // larger requests get one

struct SpanTotals {
  size_t in_use;   // bytes of span blocks in use in the shared regions, their size words included
  size_t in_use_high;   // the most in_use has been
  size_t huge;          // blocks with a region of their own
};
extern SpanTotals spans;

// Committed bytes of the shared regions that no block in use holds.
size_t span_free_committed();

// A block of at least `size` usable bytes (a multiple of W, at least kMinSize); NULL when the
// system refuses. Where it would commit beyond `budget` bytes in the shared regions, the oldest
// free pages go back first.
void* span_alloc(size_t size, size_t budget);
// A block in a shared region of exactly `page_bytes` usable bytes (whole system pages less a word)
// that starts on a system page, as a small-block page needs; NULL when the system refuses.
void* span_alloc_pages(size_t page_bytes, size_t budget);
// Frees block `p`, merging it with its free neighbours; its pages stay committed until given back.
void span_free(void* p);
// Frees block `p` as span_free does, and gives back the whole pages of the free block it becomes
// part of at once, without waiting for the delay.
void span_free_now(void* p);
// Grows or shrinks block `p` where it lies to `size` usable bytes; false when there is no room.
bool span_resize(void* p, size_t size, size_t budget);
size_t span_usable(const void* p);
// Gives back the pages of every span freed before the time `before` (ms, tick_ms), and
// releases the regions that are wholly free, except the one that grows.
void span_give_back(uint32_t before);
// Forgets every span (the regions are released by the caller).
void spans_reset();

// The test build's consistency walker: every region's blocks, the free lists and their maps, the
// queue of spans with pages to give back, the commit bitmap and the counts. NULL when all holds,
// else what does not. Only while no other thread uses the heap.
const char* spans_check();

}  // namespace cellar
