// span_cache.cpp -- flushing a thread's bins to the spans, and their check.
#include "span_cache.h"
#include "spans.h"

namespace cellar {

// Empties a thread's bins into the span layer and, in the test build, checks a cache's bins
// against its byte count and limit.
void cache_flush(SpanCache& c, bool now) {
  for (void*& bin : c.bins) {
    while (void* block = bin) {
      // The link lies in the block's first word, which the span layer may overwrite once the block
      // is freed.
      bin = *static_cast<void**>(block);
      if (now) span_free_now(block);
      else span_free(block);
    }
  }
  c.bytes = 0;
  c.hits = 0;
}

#ifdef CELLAR_TEST_HOOKS
const char* cache_check(const SpanCache& c) {
  size_t bytes = 0;
  for (unsigned b = 0; b < kBinCount; ++b) {
    for (void* block = c.bins[b]; block; block = *static_cast<void**>(block)) {
      size_t usable = span_usable(block);
      if (usable < bin_size(b) || (b + 1 < kBinCount && usable >= bin_size(b + 1)))
        return "a cached span is in a bin of another size";
      bytes += bin_size(b);
      // Testing inside the loop also ends the walk when a damaged list runs in a circle.
      if (bytes > c.limit) return "a cache holds more than its limit";
    }
  }
  if (bytes != c.bytes) return "a cache's count of bytes is wrong";
  return nullptr;
}
#endif

}  // namespace cellar
