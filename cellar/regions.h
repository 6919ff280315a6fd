// regions.h -- address space reserved from the system in regions, committed page by page, with a
// bitmap of the committed pages of each shared region.
//
// A shared region holds many blocks of the span layer and may give pages back below its frontier
// (`committed`: nothing beyond it is committed); bit n of `pages` is set while page n is
// committed. Shared regions start at multiples of kRegionSize and are marked in a map of the
// address space, so an address finds its shared region, and `page_map` says which small-block
// page (if any) each of its system pages belongs to. A dedicated region holds one huge block,
// every page below its frontier committed.
// The region layer counts what is committed and reserved; it knows nothing of blocks. Callers hold
// the heap's lock.
#pragma once
#include <stddef.h>
#include <stdint.h>
#include "pages.h"

namespace cellar {

const unsigned kRegionShift = 24;
const size_t kRegionSize = size_t(1) << kRegionShift;   // address space a shared region reserves
const size_t kRegionPages = kRegionSize / kPageSize;
// Shared regions the address space can hold: all of 4 GB, or the 47 bits of a 64-bit user space.
const size_t kRegionSlots = size_t(1) << ((sizeof(void*) == 4 ? 32 : 47) - kRegionShift);

struct Region {
  Region* next;       // every region, newest first
  size_t reserved;
  size_t committed;   // the frontier
  bool shared;
  uint32_t pages[kRegionPages / 32];   // shared regions only
  void* page_map[kRegionPages];        // the small-block page each system page belongs to, or NULL
};

struct RegionTotals {
  Region* list;
  size_t committed, reserved;
  size_t shared_committed;   // committed bytes of the shared regions
  size_t holes;              // pages given back below the frontiers of the shared regions
  size_t commit_limit;       // the test build refuses commits beyond this (0: none)
};
extern RegionTotals regions;
extern uint8_t shared_region_slots[kRegionSlots];   // 1 where a shared region starts at n << kRegionShift

// The shared region holding address `p`; NULL when `p` lies in none. Needs no lock (the caller holds
// a block in that region, so the region stays).
inline Region* shared_region_of(const void* p) {
  size_t slot = reinterpret_cast<size_t>(p) >> kRegionShift;
  if (sizeof(void*) > 4 && slot >= kRegionSlots) return nullptr;
  if (!__atomic_load_n(&shared_region_slots[slot], __ATOMIC_RELAXED)) return nullptr;
  return reinterpret_cast<Region*>(reinterpret_cast<size_t>(p) & ~(kRegionSize - 1));
}

inline char* bytes(void* p) { return static_cast<char*>(p); }
inline size_t round_up(size_t n, size_t to) { return (n + to - 1) & ~(to - 1); }
// The index of the highest bit set in `n`, which is not 0.
static_assert(sizeof(unsigned long) == sizeof(size_t), "fls works on size_t");
inline unsigned fls(size_t n) { return sizeof(size_t) * 8 - 1 - __builtin_clzl(n); }

inline bool page_committed(const Region* r, size_t page) { return r->pages[page / 32] & (1u << (page % 32)); }

// Reserves `reserve` bytes (a multiple of kReserveGrain, at most kRegionSize for a shared region)
// and commits the first `commit`; NULL when the system refuses.
Region* region_new(size_t reserve, size_t commit, bool shared);
// Returns region `r` to the system, whatever it holds.
void region_drop(Region* r);
// Commits `n` more bytes (whole pages) at the frontier of `r`; false when the system refuses.
bool region_extend(Region* r, size_t n);
// Moves the frontier of dedicated region `r` back to `to` bytes, giving the pages beyond back.
void region_shrink(Region* r, size_t to);
// Commits the given-back pages among pages [from, to) of shared region `r`; false when the system
// refuses (pages committed until then stay so).
bool region_recommit(Region* r, size_t from, size_t to);
// Gives the committed pages among pages [from, to) of shared region `r` back to the system.
void region_decommit(Region* r, size_t from, size_t to);
// The region holding address `p`, which must lie in one.
Region* region_of(const void* p);

}  // namespace cellar
