// policy.cpp -- the give-back decisions over the span layer.
#include "policy.h"
#include "lock.h"
#include "regions.h"
#include "span_cache.h"
#include "spans.h"
#include "threads.h"

namespace cellar {

namespace {

int watching;         // nearly empty, much waiting to go back: every call looks at the clock
size_t cache_limits;  // what the threads' caches may hold together, in use to the spans

// Nearly empty: the spans in use hold less than watch_below besides what the caches may hold.
bool should_watch() {
  return spans.in_use < kRules.watch_below + cache_limits && span_free_committed() > kRules.watch_free;
}

void set_cache_limit(SpanCache* cache, size_t limit) {
  cache_limits += limit - cache->limit;
  cache->limit = limit;
}

}  // namespace

size_t policy_budget() {
  size_t share = spans.in_use_high / kRules.budget_share;
  return spans.in_use_high + (share > kRules.budget_least ? share : kRules.budget_least);
}

void policy_room_first(SpanCache& cache, size_t need) {
  if (cache.bytes && regions.shared_committed + need > policy_budget()) cache_flush(cache);
}

bool policy_watch_started() {
  bool now = should_watch();
  bool before = __atomic_load_n(&watching, __ATOMIC_RELAXED);
  if (now != before) __atomic_store_n(&watching, int(now), __ATOMIC_RELAXED);
  return now && !before;
}

bool policy_watching() { return __atomic_load_n(&watching, __ATOMIC_RELAXED); }

unsigned policy_tick(SpanCache* cache, bool* watch_started) {
  uint32_t now = tick_ms();
  lock();
  if (cache) {
    size_t share = spans.in_use_high / kRules.cache_share;
    set_cache_limit(cache, share < kRules.cache_most ? share : kRules.cache_most);
    // A thread that went a whole delay without looking was quiet: what it cached before goes back
    // to the system at once, as pages freed as long ago would.
    bool quiet = now - cache->last_look >= kRules.quiet_ms;
    cache->last_look = now;
    if (cache->bytes && (quiet || !cache->hits || cache->bytes > cache->limit || policy_watching()))
      cache_flush(*cache, quiet);
    cache->hits = 0;
  }
  span_give_back(now - kRules.quiet_ms + 1);
  *watch_started = policy_watch_started();
  unlock();
  return __atomic_load_n(&watching, __ATOMIC_RELAXED) ? 1 : kRules.check_every;
}

void policy_drop_cache(SpanCache* cache) {
  cache_flush(*cache);
  set_cache_limit(cache, 0);
}

void policy_reset() {
  watching = 0;
  cache_limits = 0;
}

}  // namespace cellar
