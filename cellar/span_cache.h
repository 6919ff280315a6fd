// span_cache.h -- each thread's bins of span blocks of 1 to 4 KB that it freed, taken again
// without the lock and without merging.
//
// Span blocks above the small sizes and up to kCacheMax come in bin sizes, sixteen steps per power
// of two (at most 1/16 rounded away, 1/32 on average), so a block freed into a bin serves the next
// request of its size whatever its size was asked as. Larger blocks are not cached: they are rarer,
// a program touches more of each, and what their rounding and their stay in a bin would cost the
// heap's peak grows with them. A block freed by a thread goes onto that
// thread's bin of the largest size it holds, while the bins hold less than their limit; an
// allocation of a bin's size takes the bin's newest block. Blocks in a bin are in use to the span
// layer (never merged, their pages never given back) until the thread flushes its bins: the
// policy says when (see policy.h). Only the owning thread touches its cache, the flush under the
// lock.
#pragma once
#include <stddef.h>
#include <stdint.h>
#include "regions.h"
#include "size_classes.h"

namespace cellar {

const unsigned kBinSteps = 16;                 // bin sizes per power of two
const unsigned kStepLog = __builtin_ctz(kBinSteps);
const unsigned kCachePowers = 2;               // powers of two the bins span above kSmallMax
const unsigned kBinCount = kCachePowers * kBinSteps;
const size_t kCacheMax = kSmallMax << kCachePowers;   // larger blocks are not cached (4 KB in 32 bits)
const unsigned kSmallLog = __builtin_ctz(kSmallMax);
static_assert(kSmallMax == size_t(1) << kSmallLog, "the bins start at a power of two");

struct SpanCache {
  void* bins[kBinCount];   // each a list through the blocks' first words, newest first
  size_t bytes;            // usable bytes the bins hold
  size_t limit;            // what they may hold: 0 until the policy first sets it
  unsigned hits;           // requests served since the policy last looked
  uint32_t last_look;      // when it last looked (tick_ms)
};

// The bin of a request of `n` bytes (kSmallMax < n <= kCacheMax): the smallest bin size >= n.
inline unsigned bin_of_request(size_t n) {
  unsigned lg = fls(n - 1);
  return (lg - kSmallLog) * kBinSteps + unsigned((n - 1) >> (lg - kStepLog)) - kBinSteps;
}
inline size_t bin_size(unsigned b) {
  size_t base = kSmallMax << (b / kBinSteps);
  return base + (b % kBinSteps + 1) * (base / kBinSteps);
}

// A usable size as a span is asked for: rounded up to its bin's size when a block of that size is
// cached.
inline size_t span_request(size_t n) {
  return n > kSmallMax && n <= kCacheMax ? bin_size(bin_of_request(n)) : n;
}

// A block of bin `b` from the cache, or NULL.
inline void* cache_take(SpanCache& c, unsigned b) {
  void* block = c.bins[b];
  if (!block) return nullptr;
  c.bins[b] = *static_cast<void**>(block);
  c.bytes -= bin_size(b);
  ++c.hits;
  return block;
}

// Puts span block `block` of `usable` bytes in the cache; false when it does not go there (too
// small or large, or the bins are at their limit), and the caller frees it to the spans.
inline bool cache_put(SpanCache& c, void* block, size_t usable) {
  if (usable < bin_size(0) || usable > kCacheMax) return false;
  unsigned b = bin_of_request(usable + 1) - 1;   // the largest bin size <= usable
  if (c.bytes + bin_size(b) > c.limit) return false;
  *static_cast<void**>(block) = c.bins[b];
  c.bins[b] = block;
  c.bytes += bin_size(b);
  return true;
}

// Frees every cached block to the spans; with `now`, their whole pages go back to the system at
// once. Under the lock, by the owning thread (or while it ends).
void cache_flush(SpanCache& c, bool now = false);
// The test build's walker over a cache; NULL when all holds.
const char* cache_check(const SpanCache& c);

}  // namespace cellar
