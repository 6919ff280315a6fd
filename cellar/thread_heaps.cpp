// thread_heaps.cpp -- the table of thread heaps, their page lists and the locked heap.
#include "thread_heaps.h"
#include "lock.h"
#include "policy.h"
#include "threads.h"

namespace cellar {

ThreadHeap thread_heaps[kThreadSlots];
ThreadHeap locked_heap;

namespace {

const unsigned kProbes = 4;   // slots a thread's id may take, from its hash on
Page empty_page;              // has no free block: sends allocations to the slow path

void push(Page** list, Page* p) {
  p->prev = nullptr;
  p->next = *list;
  if (*list) (*list)->prev = p;
  *list = p;
}

void unlink(Page** list, Page* p) {
  if (p->prev) p->prev->next = p->next;
  else *list = p->next;
  if (p->next) p->next->prev = p->prev;
}

void class_push_front(ClassPages& cp, Page* p) {
  push(&cp.head, p);
  if (!cp.tail) cp.tail = p;
}

void class_push_back(ClassPages& cp, Page* p) {
  p->next = nullptr;
  p->prev = cp.tail;
  if (cp.tail) cp.tail->next = p;
  else cp.head = p;
  cp.tail = p;
}

void class_unlink(ClassPages& cp, Page* p) {
  if (cp.tail == p) cp.tail = p->prev;
  unlink(&cp.head, p);
}

// Points the fast path of class `c` at the head of its list; while the heap watches the clock, at
// the empty page, so that every allocation looks at it.
inline void set_current(ThreadHeap* h, unsigned c) {
  Page* head = h->classes[c].head;
  __atomic_store_n(&h->current[c], head && !policy_watching() ? head : &empty_page, __ATOMIC_RELAXED);
}

// Frees the span of page `p`, on no list. Under the lock.
void free_page_span(Page* p) {
  page_unmap(p);
  span_free(p);
}

// Gives page `p`, on no list, back to the spans.
void page_release(Page* p, bool locked) {
  if (!locked) lock();
  free_page_span(p);
  if (policy_watch_started()) heaps_look_soon();
  if (!locked) unlock();
}

// Files page `p` at the end of its class's list of heap `h`.
void file_at_back(ThreadHeap* h, Page* p) {
  ClassPages& cp = h->classes[p->cls];
  class_push_back(cp, p);
  if (cp.head == p) set_current(h, p->cls);
}

// Moves full page `p` back to its class's list, with the blocks other threads freed into it.
void unfile_full(ThreadHeap* h, Page* p) {
  unlink(&h->classes[p->cls].full, p);
  page_set_full(p, false);
  page_collect(p);
  file_at_back(h, p);
}

inline bool has_room(const Page* p) { return p->free || p->local_free || p->bump + page_stride(p) <= p->end; }

// A page that has just become empty goes back to the spans, unless it is the page its class
// allocates from in a thread's heap (kept for the next block of its size: a thread that takes and
// frees one block at a time pays nothing for pages).
void page_emptied(ThreadHeap* h, Page* p, bool locked) {
  ClassPages& cp = h->classes[p->cls];
  if (h != &locked_heap && cp.head == p) return;
  class_unlink(cp, p);
  set_current(h, p->cls);
  page_release(p, locked);
}

// Looks at the full pages of `h` that other threads freed into: they move back to their class's
// list, or to the spans when they are empty now.
void rescue_full(ThreadHeap* h, bool locked) {
  __atomic_store_n(&h->remote_pending, 0, __ATOMIC_RELAXED);
  if (!h->remote_seen) h->remote_seen = 1;   // marks are cleared from now on
  for (unsigned c = 0; c < kClassCount; ++c) {
    for (Page* p = h->classes[c].full; p;) {
      Page* next = p->next;
      if (__atomic_load_n(&p->thread_free, __ATOMIC_RELAXED) != kFullBit) {
        unfile_full(h, p);
        if (!p->used) page_emptied(h, p, locked);
      }
      p = next;
    }
  }
}

}  // namespace

ThreadHeap* heap_find(unsigned id) {
  for (unsigned k = 0; k < kProbes; ++k) {
    ThreadHeap& h = thread_heaps[slot_of(id, k)];
    if (__atomic_load_n(&h.owner_id, __ATOMIC_RELAXED) == id) return &h;
  }
  return nullptr;
}

ThreadHeap* heap_claim(unsigned id) {
  if (ThreadHeap* h = heap_find(id)) return h;
  for (unsigned k = 0; k < kProbes; ++k) {
    ThreadHeap& h = thread_heaps[slot_of(id, k)];
    if (h.owner_id) continue;
    for (unsigned c = 0; c < kClassCount; ++c) set_current(&h, c);
    __atomic_store_n(&h.countdown, int(kRules.check_every), __ATOMIC_RELAXED);
    __atomic_store_n(&h.owner_id, id, __ATOMIC_RELAXED);
    set_thread_word(&h);
    return &h;
  }
  return nullptr;
}

void heap_retire(ThreadHeap* h) {
  policy_drop_cache(&h->cache);
  for (unsigned c = 0; c < kClassCount; ++c) {
    Page** lists[2] = {&h->classes[c].head, &h->classes[c].full};
    for (Page** list : lists) {
      while (Page* p = *list) {
        unlink(list, p);
        page_collect(p);
        if (!p->used) {
          free_page_span(p);
          continue;
        }
        // The locked heap adopts it: as full while it has nothing to give (its sweep refiles it
        // once threads free into it), else on its class's list.
        __atomic_store_n(&p->owner, static_cast<PageOwner*>(&locked_heap), __ATOMIC_RELAXED);
        if (!has_room(p) && page_mark_full(p)) {
          page_set_full(p, true);
          push(&locked_heap.classes[c].full, p);
          continue;
        }
        page_set_full(p, false);
        page_collect(p);
        if (p->used) file_at_back(&locked_heap, p);
        else free_page_span(p);
      }
    }
    h->classes[c] = ClassPages();
    h->current[c] = &empty_page;
  }
  // Threads that freed into these pages as the owner changed may have told the old one.
  __atomic_store_n(&locked_heap.remote_pending, 1, __ATOMIC_RELAXED);
  if (policy_watch_started()) heaps_look_soon();
  __atomic_store_n(&h->remote_pending, 0, __ATOMIC_RELAXED);
  h->remote_seen = 0;
  __atomic_store_n(&h->owner_id, 0u, __ATOMIC_RELAXED);
}

void heaps_look_soon() {
  for (ThreadHeap& h : thread_heaps) {
    if (!__atomic_load_n(&h.owner_id, __ATOMIC_RELAXED)) continue;
    // The next allocation of any class leaves the fast path; its owner puts the pages back.
    for (Page*& current : h.current) __atomic_store_n(&current, &empty_page, __ATOMIC_RELAXED);
    __atomic_store_n(&h.countdown, 1, __ATOMIC_RELAXED);
  }
  __atomic_store_n(&locked_heap.countdown, 1, __ATOMIC_RELAXED);
}

void* heap_alloc_slow(ThreadHeap* h, unsigned c, bool locked) {
  if (__atomic_load_n(&h->remote_pending, __ATOMIC_RELAXED)) rescue_full(h, locked);
  ClassPages& cp = h->classes[c];
  while (Page* p = cp.head) {
    page_collect(p);
    if (p->free || page_carve(p)) {
      set_current(h, c);
      return page_take(p);
    }
    class_unlink(cp, p);
    if (!page_mark_full(p)) {   // another thread freed into it meanwhile
      class_push_front(cp, p);
      continue;
    }
    page_set_full(p, true);
    push(&cp.full, p);
  }
  if (!locked) lock();
  policy_room_first(h->cache, page_span_size(c));
  void* span = span_alloc_pages(page_span_size(c), policy_budget());
  if (!span && heap_drop_empty(h)) span = span_alloc_pages(page_span_size(c), policy_budget());
  // A heap that fills again stops watching the clock at every call; the cache's flush may leave
  // it nearly empty.
  if (policy_watch_started()) heaps_look_soon();
  if (!locked) unlock();
  if (!span) return nullptr;
  Page* p = page_format(span, c, h);
  class_push_front(cp, p);
  set_current(h, c);
  page_carve(p);
  return page_take(p);
}

void heap_free_slow(ThreadHeap* h, Page* p, void* block, bool locked) {
  page_free_local(p, block);
  if (p->in_full) {
    if (p->used > p->refile_at) return;
    unfile_full(h, p);
  }
  if (!p->used) page_emptied(h, p, locked);
}

bool heap_drop_empty(ThreadHeap* h) {
  bool any = h->cache.bytes != 0;
  cache_flush(h->cache);
  for (unsigned c = 0; c < kClassCount; ++c) {
    for (Page* p = h->classes[c].head; p;) {
      Page* next = p->next;
      page_collect(p);
      if (!p->used) {
        class_unlink(h->classes[c], p);
        set_current(h, c);
        free_page_span(p);
        any = true;
      }
      p = next;
    }
  }
  return any;
}

void locked_heap_sweep() {
  rescue_full(&locked_heap, true);
  heap_drop_empty(&locked_heap);
}

void heaps_reset() {
  for (ThreadHeap& h : thread_heaps) h = ThreadHeap();
  locked_heap = ThreadHeap();
  for (unsigned c = 0; c < kClassCount; ++c) set_current(&locked_heap, c);
}

#ifdef CELLAR_TEST_HOOKS
namespace {

// Checks one page of heap `h`, on the list of class `c` (`full`: the full list).
const char* check_page(ThreadHeap* h, Page* p, unsigned c, bool full) {
  if (__atomic_load_n(&p->owner, __ATOMIC_RELAXED) != h) return "a page on a heap's list has another owner";
  if (p->cls != c) return "a page is on another class's list";
  if (bool(p->in_full) != full) return "a page's full mark disagrees with its list";
  size_t word = __atomic_load_n(&p->thread_free, __ATOMIC_RELAXED);
  // A page off the full list may keep its mark (see PageOwner), one on it must have it.
  if (full && !(word & kFullBit)) return "a page on the full list has no full bit";
  if (full && (p->free || p->bump + page_stride(p) <= p->end || p->used <= p->refile_at))
    return "a page on the full list has blocks to give";
  if (p->slow_at != (full ? p->refile_at + 1 : 1)) return "a page's mark for the owner's frees disagrees with its list";
  if (reinterpret_cast<size_t>(p) % kPageSize) return "a page does not start on a system page";
  if (span_usable(p) < page_span_size(c)) return "a page's span is too small";
  for (char* at = reinterpret_cast<char*>(p); at < reinterpret_cast<char*>(p) + page_span_size(c); at += kPageSize)
    if (page_of(at) != p) return "the page map does not name a page for its system pages";
  char* first = page_first_block(p);
  size_t stride = page_stride(p);
  size_t carved = size_t(p->bump - first) / stride;
  if (p->bump < first || size_t(p->bump - first) % stride || p->bump > p->end) return "a page's carving mark is off";
  size_t listed[3] = {0, 0, 0};   // the owner's free blocks, and those other threads freed
  FreeCell* lists[3] = {p->free, p->local_free, reinterpret_cast<FreeCell*>(word & ~kFullBit)};
  for (int k = 0; k < 3; ++k) {
    for (FreeCell* cell = lists[k]; cell; cell = cell->next) {
      char* at = reinterpret_cast<char*>(cell);
      if (at < first || at >= p->bump || size_t(at - first) % stride) return "a free block lies outside its page's blocks";
      if (++listed[k] > carved) return "a page's free lists hold more blocks than it has";
    }
  }
  // Blocks other threads freed count as in use until the owner takes them over.
  if (listed[0] + listed[1] + p->used != carved || listed[2] > p->used) return "a page's count of blocks in use is wrong";
  return nullptr;
}

const char* check_heap(ThreadHeap* h, size_t* mapped) {
  for (unsigned c = 0; c < kClassCount; ++c) {
    ClassPages& cp = h->classes[c];
    // NULL: the locked heap before it first serves the class; the empty page while the heap is to
    // look at the clock at its next allocation.
    Page* current = h->current[c];
    if (current && current != &empty_page && current != cp.head) return "a heap's current page is not the head of its list";
    for (int full = 0; full < 2; ++full) {
      Page* back = nullptr;
      for (Page* p = full ? cp.full : cp.head; p; p = p->next) {
        if (p->prev != back) return "a page list's back link is wrong";
        if (const char* e = check_page(h, p, c, full)) return e;
        *mapped += page_system_pages(c);
        back = p;
      }
      if (!full && back != cp.tail) return "a class list's tail is wrong";
    }
  }
  return nullptr;
}

}  // namespace

const char* heaps_check() {
  if (empty_page.free || empty_page.local_free || empty_page.used) return "the empty page was written";
  size_t mapped = 0;   // system pages the listed pages span
  for (ThreadHeap& h : thread_heaps) {
    if (!h.owner_id) {
      for (unsigned c = 0; c < kClassCount; ++c)
        if (h.classes[c].head || h.classes[c].full) return "a free slot's heap holds pages";
      continue;
    }
    if (const char* e = check_heap(&h, &mapped)) return e;
    if (const char* e = cache_check(h.cache)) return e;
  }
  if (const char* e = check_heap(&locked_heap, &mapped)) return e;
  size_t named = 0;   // system pages the page maps name
  for (Region* r = regions.list; r; r = r->next) {
    if (!r->shared) continue;
    if (shared_region_of(r) != r) return "a shared region is not in the map of the address space";
    for (void* page : r->page_map) named += page != nullptr;
  }
  if (named != mapped) return "the page maps name pages that no heap lists";
  return nullptr;
}
#endif

}  // namespace cellar
