// policy.h -- when free memory goes back to the system: the policy decides, the span layer obeys.
//
// Free pages go back once they have stayed free for a quiet delay, looked at during later calls:
// each thread looks at the clock once every few dozen calls that leave the fast path (a few
// thousand allocations at most), and at its next allocation while the heap is nearly empty with
// much waiting to go back, so a heap that has been emptied gives back at its
// first call after the delay. A heap that would commit more than a share beyond the most it has
// held in use gives back its oldest free pages first, which bounds what it commits at its peak.
#pragma once
#include <stddef.h>
#include <stdint.h>

namespace cellar {

struct SpanCache;

// Every constant of the policy, each with its reason.
struct GiveBackRules {
  // Free pages go back once free this long: two to three ticks of a 55 ms clock, so a coarse clock
  // cannot bring it under 100 ms, and a program that pauses for less keeps its pages.
  uint32_t quiet_ms;
  // Calls of a thread that leave the fast path between looks at the clock: an allocation leaves it
  // at least once per page's worth of blocks (16 to a few hundred), so the clock is read at least
  // every few thousand allocations, far within a delay, and costs nothing measurable.
  unsigned check_every;
  // The shared regions commit up to the most bytes they have held in use and 1/budget_share
  // more; past that, the heap gives back its oldest free pages before it commits more. Holes left
  // by blocks that moved then cost the peak at most an eighth, leaving room for size rounding
  // and partly filled pages within 1.3 times the live bytes; below its peak a heap refills its
  // holes and pays no page faults.
  unsigned budget_share;
  // ... and at least this many bytes more: a small heap does not trade page faults for so little.
  size_t budget_least;
  // With fewer bytes than this in use besides what the threads' caches may hold, and more than
  // watch_free free and committed, every call looks at the clock (and the caches go back): an
  // emptied heap then keeps at most about 1 MB after its first call past the delay, and a busy
  // heap never pays for the clock on every call.
  size_t watch_below;
  size_t watch_free;
  // A thread's bins of freed larger blocks (span_cache.h) hold at most 1/cache_share of the most
  // bytes the heap has held in use, and never more than cache_most: what they keep from the spans
  // costs the peak at most that share, and a thread that stops calling keeps no more than that.
  unsigned cache_share;
  size_t cache_most;
};

constexpr GiveBackRules kRules = {
    150,          // quiet_ms
    64,           // check_every
    8,            // budget_share
    256u << 10,   // budget_least
    1u << 20,     // watch_below
    512u << 10,   // watch_free
    32,           // cache_share
    256u << 10,   // cache_most
};

// The bytes the shared regions may commit before the oldest free pages go back. Under the lock.
size_t policy_budget();
// Before the spans serve `need` bytes for the calling thread: when committing that much more would
// pass the budget, its cache `cache` goes back to the spans first, so that cached blocks merge into
// room before older free pages are given back to make it. Under the lock.
void policy_room_first(SpanCache& cache, size_t need);
// After span blocks were allocated or freed, under the lock: true when the heap has just become
// nearly empty with much waiting to go back, so that every thread should look at the clock at
// its next call.
bool policy_watch_started();
// True while the heap is nearly empty with much waiting to go back: each allocation then looks at
// the clock.
bool policy_watching();
// Looks at the clock and gives back, under the lock, the pages that have stayed free for the delay;
// flushes the calling thread's cache `cache` (NULL: it has none) when it served no request since
// the last look, when it holds more than its new limit, or while the heap is nearly empty with much
// waiting to go back. Returns how many calls the thread makes before it looks again; sets
// `*watch_started` when the heap has just become nearly empty (the flush may do that), so that every
// thread should look at the clock at its next call.
unsigned policy_tick(SpanCache* cache, bool* watch_started);
// Flushes cache `cache` of a thread that ends; it holds nothing from then on. Under the lock.
void policy_drop_cache(SpanCache* cache);
// Forgets every decision, as the heap starts empty again. Under the lock.
void policy_reset();

}  // namespace cellar
