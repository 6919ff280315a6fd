// small_pages.h -- the size-class pages: each page is one span holding blocks of one class, with
// its own list of free blocks, so that a small allocation or free is a few instructions.
//
// A page is a span of whole system pages starting on one, and its shared region's page map names
// it for each of them: a block finds its page from its address alone (the region from the address's
// top bits, the page from the map), without reading the block. Blocks are carved from the page's
// untouched end a system page at a time, as they are needed.
//
// A page belongs to one thread heap (`owner`). Only the owner's thread touches `free`,
// `local_free`, `used`, `in_full` and `slow_at`. The owner frees onto `local_free` and allocates from `free`,
// so that however few blocks a thread takes and frees, its allocations leave the fast path once
// per page's worth of blocks (where the heap looks at the clock); another thread frees a block by pushing it onto `thread_free` with an interlocked
// compare-exchange, and the owner takes that list over when it runs short. Bit 0 of `thread_free`
// is set while the page sits on its heap's list of full pages (the owner sets it only while the
// list is empty, in one interlocked step): a thread whose push finds it set raises the heap's
// `remote_pending`, so the owner looks at its full pages again. A thread that frees into a page
// reads the page before its push and never after, since the block it pushed may be the last one
// the owner was waiting for.
#pragma once
#include <stddef.h>
#include "size_classes.h"
#include "regions.h"
#include "spans.h"

namespace cellar {

// What a page knows of the heap that owns it: the flag another thread raises when it frees into
// one of that heap's full pages, and whether any thread has freed into its pages yet.
struct PageOwner {
  int remote_pending;
  // The owner's alone. Until another thread has freed into one of its pages, a page keeps kFullBit
  // once it first went full, through its moves off the full list and back, so that the owner pays
  // an interlocked instruction once per page rather than twice each time the page fills: a thread
  // that frees into a page so marked raises `remote_pending` as for a full page, and from the
  // owner's next look on, marks are cleared as the page leaves the full list.
  int remote_seen;
};

struct FreeCell {
  FreeCell* next;
};

const size_t kFullBit = 1;

struct Page {
  FreeCell* free;          // the owner's free blocks, allocations come from here
  FreeCell* local_free;    // the owner's frees, which become `free` once that is empty
  unsigned used;           // blocks handed out and not yet taken back by the owner
  unsigned cls;
  PageOwner* owner;        // read by every thread that frees into the page
  size_t thread_free;      // blocks freed by other threads, and kFullBit
  int in_full;             // on the full list
  unsigned slow_at;        // the owner's frees leave the fast path at this count in use: 1, or
                           // refile_at + 1 while the page is on the full list
  unsigned refile_at;      // a full page goes back to its class's list once its count falls to this
  char* bump;              // the next block never carved
  char* end;               // the end of the last whole block
  Page* next;              // in the owner's list of the class, or of full pages
  Page* prev;
};

// The system pages a page of class `c` spans.
inline size_t page_system_pages(unsigned c) {
  return round_up(sizeof(Page) + kPageBlocks * class_usable(c) + W, kPageSize) / kPageSize;
}
// Its span's usable bytes: one word short of those pages, the next span's size word ends them, so
// that a page carved right behind another starts on a system page too.
inline size_t page_span_size(unsigned c) { return page_system_pages(c) * kPageSize - W; }

// The page of block `p`, or NULL when `p` is a span block of its own.
inline Page* page_of(const void* p) {
  Region* r = shared_region_of(p);
  if (!r) return nullptr;
  return static_cast<Page*>(r->page_map[(reinterpret_cast<size_t>(p) >> 12) & (kRegionPages - 1)]);
}

// Marks page `p` as on its heap's full list, or as off it.
inline void page_set_full(Page* p, bool full) {
  p->in_full = full;
  p->slow_at = full ? p->refile_at + 1 : 1;
}

inline char* page_first_block(Page* p) { return reinterpret_cast<char*>(p) + round_up(sizeof(Page), W); }
inline size_t page_stride(const Page* p) { return class_usable(p->cls); }

// Takes a block off the owner's free list of page `p`, which must have one; the owner only.
inline void* page_take(Page* p) {
  FreeCell* cell = p->free;
  p->free = cell->next;
  ++p->used;
  return cell;
}
// Frees `block` of page `p` onto the owner's list; the owner only.
inline void page_free_local(Page* p, void* block) {
  FreeCell* cell = static_cast<FreeCell*>(block);
  cell->next = p->local_free;
  p->local_free = cell;
  --p->used;
}

// Lays out a page of class `c` owned by `owner` over `span` (page_span_size(c) bytes starting on a
// system page of a shared region) and names it in the region's page map; nothing carved.
Page* page_format(void* span, unsigned c, PageOwner* owner);
// Takes page `p` out of its region's page map, before its span is freed.
void page_unmap(Page* p);
// Carves up to a system page of untouched blocks onto the free list; false when none is left.
bool page_carve(Page* p);
// Takes the blocks other threads freed into the page onto its local list, and that list over as
// the free list once this is empty; the owner only. Clears kFullBit, unless the owner has seen no
// other thread free into its pages yet (see PageOwner).
void page_collect(Page* p);
// Sets kFullBit while no other thread has freed into the page (or finds it still set); false when
// one has (nothing done).
bool page_mark_full(Page* p);
// Frees block `block` of page `p` from a thread that does not own it.
void page_free_remote(Page* p, void* block);

}  // namespace cellar
