// policy.cpp -- the give-back decisions over the span layer.
#include "policy.h"
#include "lock.h"
#include "spans.h"
#include "threads.h"

namespace cellar {

namespace {

int watching;        // nearly empty, much waiting to go back: every call looks at the clock

bool should_watch() { return spans.in_use < kRules.watch_below && span_free_committed() > kRules.watch_free; }

}  // namespace

size_t policy_budget() {
  size_t share = spans.in_use_high / kRules.budget_share;
  return spans.in_use_high + (share > kRules.budget_least ? share : kRules.budget_least);
}

bool policy_watch_started() {
  bool now = should_watch();
  bool before = __atomic_load_n(&watching, __ATOMIC_RELAXED);
  if (now != before) __atomic_store_n(&watching, int(now), __ATOMIC_RELAXED);
  return now && !before;
}

bool policy_watching() { return __atomic_load_n(&watching, __ATOMIC_RELAXED); }

unsigned policy_tick() {
  uint32_t now = tick_ms();
  lock();
  span_give_back(now - kRules.quiet_ms + 1);
  policy_watch_started();
  unlock();
  return __atomic_load_n(&watching, __ATOMIC_RELAXED) ? 1 : kRules.check_every;
}

}  // namespace cellar
