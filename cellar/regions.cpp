// regions.cpp -- the region layer: reservations, their frontiers and the commit bitmap.
#include "regions.h"

namespace cellar {

// Reserves address space in regions, commits and gives back pages inside them, and keeps the
// global totals in step. A region's record lies in its own first bytes, so the initial commit must
// cover it. Extending and shrinking move the frontier, while recommit and decommit work below it
// in shared regions, turning holes into committed pages and back.
RegionTotals regions;
uint8_t shared_region_slots[kRegionSlots];

namespace {

// Page 37, for example, is bit 5 of word 1.
inline void page_set(Region* r, size_t page, bool on) {
  if (on) r->pages[page / 32] |= 1u << (page % 32);
  else r->pages[page / 32] &= ~(1u << (page % 32));
}

// The store is atomic because shared_region_of reads the slot without the lock.
void mark_shared(Region* r, bool on) {
  __atomic_store_n(&shared_region_slots[reinterpret_cast<size_t>(r) >> kRegionShift], uint8_t(on), __ATOMIC_RELAXED);
}

inline bool within_limit(size_t n) { return !regions.commit_limit || regions.committed + n <= regions.commit_limit; }

void mark(Region* r, size_t from, size_t to, bool on) {
  for (size_t page = from; page < to; ++page) page_set(r, page, on);
}

}  // namespace

Region* region_new(size_t reserve, size_t commit, bool shared) {
  if (!within_limit(commit)) return nullptr;
  void* base = shared ? pages_reserve_aligned(reserve, kRegionSize) : pages_reserve(reserve);
  if (!base) return nullptr;
  if (!pages_commit(base, commit)) {
    pages_release(base, reserve);
    return nullptr;
  }
  Region* r = static_cast<Region*>(base);
  r->reserved = reserve;
  r->committed = commit;
  r->shared = shared;
  r->next = regions.list;
  regions.list = r;
  regions.committed += commit;
  regions.reserved += reserve;
  if (shared) {
    mark(r, 0, commit / kPageSize, true);
    regions.shared_committed += commit;
    for (void*& page : r->page_map) page = nullptr;
    mark_shared(r, true);
  }
  return r;
}

void region_drop(Region* r) {
  for (Region** link = &regions.list; *link; link = &(*link)->next) {
    if (*link == r) {
      *link = r->next;
      break;
    }
  }
  // The frontier includes holes, which left the totals when they were given back, so only the rest
  // is subtracted: a frontier of 64 pages with 10 holes takes off 54.
  size_t committed = r->committed;
  if (r->shared) {
    size_t holes = 0;
    for (size_t page = 0; page < r->committed / kPageSize; ++page) holes += !page_committed(r, page);
    regions.holes -= holes;
    committed -= holes * kPageSize;
    regions.shared_committed -= committed;
    mark_shared(r, false);
  }
  regions.committed -= committed;
  regions.reserved -= r->reserved;
  // The record lies in the memory released here, so this has to come last.
  pages_release(r, r->reserved);
}

bool region_extend(Region* r, size_t n) {
  if (!within_limit(n) || !pages_commit(bytes(r) + r->committed, n)) return false;
  if (r->shared) {
    mark(r, r->committed / kPageSize, (r->committed + n) / kPageSize, true);
    regions.shared_committed += n;
  }
  r->committed += n;
  regions.committed += n;
  return true;
}

void region_shrink(Region* r, size_t to) {
  // `to` must not exceed the frontier, or the unsigned difference wraps. The bitmap and the shared
  // total stay untouched, which is right only for a dedicated region.
  size_t cut = r->committed - to;
  pages_decommit(bytes(r) + to, cut);
  r->committed = to;
  regions.committed -= cut;
}

bool region_recommit(Region* r, size_t from, size_t to) {
  for (size_t page = from; page < to; ++page) {
    if (page_committed(r, page)) continue;
    // Each run of missing pages takes one commit: with 4, 5 and 7 missing from [3, 8), the runs
    // are [4, 6) and [7, 8).
    size_t end = page + 1;
    while (end < to && !page_committed(r, end)) ++end;
    size_t n = (end - page) * kPageSize;
    if (!within_limit(n) || !pages_commit(bytes(r) + page * kPageSize, n)) return false;
    mark(r, page, end, true);
    regions.committed += n;
    regions.shared_committed += n;
    regions.holes -= end - page;
    // `end` is either `to` or a page just found committed, so the loop's own increment may skip
    // it.
    page = end;
  }
  return true;
}

void region_decommit(Region* r, size_t from, size_t to) {
  for (size_t page = from; page < to; ++page) {
    if (!page_committed(r, page)) continue;
    size_t end = page + 1;
    while (end < to && page_committed(r, end)) ++end;
    size_t n = (end - page) * kPageSize;
    pages_decommit(bytes(r) + page * kPageSize, n);
    mark(r, page, end, false);
    regions.committed -= n;
    regions.shared_committed -= n;
    regions.holes += end - page;
    page = end;
  }
}

Region* region_of(const void* p) {
  // An address below `r` wraps to a huge unsigned offset, so one comparison rejects both sides.
  // Nothing stops the walk at the list's end.
  Region* r = regions.list;
  while (size_t(bytes(const_cast<void*>(p)) - bytes(r)) >= r->reserved) r = r->next;
  return r;
}

}  // namespace cellar
