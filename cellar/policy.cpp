// policy.cpp -- the give-back decisions over the span layer.
#include "policy.h"
#include "lock.h"
#include "spans.h"
#include "threads.h"

namespace cellar {

namespace {

uint32_t clock_ms;   // the last clock read, by any thread
int watching;        // nearly empty, much waiting to go back: every call looks at the clock

bool should_watch() { return spans.in_use < kRules.watch_below && span_free_committed() > kRules.watch_free; }

}  // namespace

uint32_t policy_now() { return __atomic_load_n(&clock_ms, __ATOMIC_RELAXED); }

size_t policy_slack() {
  size_t share = spans.in_use / kRules.slack_share;
  return share > kRules.slack_least ? share : kRules.slack_least;
}

bool policy_watch_started() {
  bool now = should_watch();
  bool before = __atomic_load_n(&watching, __ATOMIC_RELAXED);
  if (now != before) __atomic_store_n(&watching, int(now), __ATOMIC_RELAXED);
  return now && !before;
}

unsigned policy_tick() {
  uint32_t now = tick_ms();
  __atomic_store_n(&clock_ms, now, __ATOMIC_RELAXED);
  uint32_t oldest;
  if (span_oldest(&oldest) && now - oldest >= kRules.quiet_ms) {
    lock();
    span_give_back(now - kRules.quiet_ms + 1);
    policy_watch_started();
    unlock();
  }
  return __atomic_load_n(&watching, __ATOMIC_RELAXED) ? 1 : kRules.check_every;
}

}  // namespace cellar
