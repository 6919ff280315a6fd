// thread_heaps.h -- one heap of small-block pages per thread, found without the lock, and one more
// under the lock: it adopts the pages of threads that end, and serves threads that find no slot.
//
// A thread's heap sits in a fixed table, found through the thread's own word where the system
// keeps one, else by its thread id; the table never moves or shrinks, so a thread that reads a
// page's owner while that owner ends reads valid memory. The first page of each class's list is
// the one allocations come from (`current`, the empty page while there is none); pages with
// nothing left to give move to the class's list of full pages, and back to the end of the class's
// list once 1/kRefileShare of their blocks are free again (or at the first block another thread
// freed into them), so that they gather more free blocks before they serve.
#pragma once
#include "small_pages.h"
#include "span_cache.h"

namespace cellar {

const unsigned kThreadSlots = 64;   // threads that can have a heap at once; more use the locked heap

struct ClassPages {
  Page* head;   // pages that may have blocks to give, the current one first, the longest
  Page* tail;   // refiled last
  Page* full;   // pages that had none
};

struct ThreadHeap : PageOwner {
  int countdown;                  // calls until the thread looks at the clock
  unsigned owner_id;              // the thread's id; 0 while the slot is free
  Page* current[kClassCount];
  ClassPages classes[kClassCount];
  SpanCache cache;                // larger blocks the thread freed
};

extern ThreadHeap thread_heaps[kThreadSlots];
extern ThreadHeap locked_heap;

inline unsigned slot_of(unsigned id, unsigned probe) { return ((id >> 2) + probe) % kThreadSlots; }

// The heap of thread `id` when it lies in the first slot its id may take, as it nearly always
// does; else NULL. Needs no lock.
inline ThreadHeap* heap_first_slot(unsigned id) {
  ThreadHeap& h = thread_heaps[slot_of(id, 0)];
  return __builtin_expect(__atomic_load_n(&h.owner_id, __ATOMIC_RELAXED) == id, 1) ? &h : nullptr;
}
// The heap of thread `id` in any slot it may take; NULL while it has none. Needs no lock.
ThreadHeap* heap_find(unsigned id);
// Gives thread `id` a heap; NULL when the slots its id may take are all held. Under the lock.
ThreadHeap* heap_claim(unsigned id);
// Hands heap `h`'s pages to the locked heap (the empty ones back to the spans) and frees its slot.
// Under the lock.
void heap_retire(ThreadHeap* h);
// Makes every heap look at the clock at its next allocation.
void heaps_look_soon();

// A block of class `c` from heap `h` when its current page has none left: from its other pages,
// the blocks other threads freed, or a new page. `locked` when the caller holds the lock already
// (the locked heap). NULL when the system refuses.
void* heap_alloc_slow(ThreadHeap* h, unsigned c, bool locked);
// Frees `block` of page `p`, owned by `h`, when the fast path cannot: the page was full or
// becomes empty.
void heap_free_slow(ThreadHeap* h, Page* p, void* block, bool locked);
// Gives every empty page of `h` back to the spans, those its classes keep too, and its cached spans,
// as when the system refuses more memory; false when there was none. Under the lock, by `h`'s
// thread.
bool heap_drop_empty(ThreadHeap* h);
// Gives the locked heap's empty pages back to the spans and refiles the full ones other threads
// freed into. Under the lock.
void locked_heap_sweep();

// Forgets every heap (the spans are released by the caller).
void heaps_reset();
// The test build's walker over every heap's pages; NULL when all holds.
const char* heaps_check();

}  // namespace cellar
