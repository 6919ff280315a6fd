// small_pages.cpp -- carving, and the lists other threads free into.
#include "small_pages.h"

namespace cellar {

namespace {

// Names `page` (or NULL) in the page map for each system page of page `p`.
void map_pages(Page* p, Page* page) {
  Region* r = shared_region_of(p);
  size_t first = size_t(reinterpret_cast<char*>(p) - reinterpret_cast<char*>(r)) / kPageSize;
  for (size_t k = first; k < first + page_system_pages(p->cls); ++k) r->page_map[k] = page;
}

}  // namespace

Page* page_format(void* span, unsigned c, PageOwner* owner) {
  Page* p = static_cast<Page*>(span);
  *p = Page();
  // map_pages reads the class to size the span, so it is set before that call and must still stand
  // when page_unmap runs.
  p->cls = c;
  __atomic_store_n(&p->owner, owner, __ATOMIC_RELAXED);
  p->bump = page_first_block(p);
  size_t stride = page_stride(p);
  size_t blocks = (page_span_size(c) - size_t(p->bump - static_cast<char*>(span))) / stride;
  p->end = p->bump + blocks * stride;
  // With 40 blocks this gives 40 - 5 = 35; below 8 blocks the share would round to 0, so one block
  // is used instead.
  p->refile_at = unsigned(blocks - (blocks / kRefileShare ? blocks / kRefileShare : 1));
  page_set_full(p, false);
  map_pages(p, p);
  return p;
}

void page_unmap(Page* p) { map_pages(p, nullptr); }

bool page_carve(Page* p) {
  size_t stride = page_stride(p);
  if (p->bump + stride > p->end) return false;
  // Up to the end of the system page the next block starts on, and at least one block.
  char* stop = reinterpret_cast<char*>((reinterpret_cast<size_t>(p->bump) | (kPageSize - 1)) + 1);
  if (stop > p->end) stop = p->end;
  FreeCell* first = nullptr;
  FreeCell** link = &first;
  // The first block is carved even if it crosses `stop`: with a stride of 1024 and `bump` 3584
  // bytes into a 4096-byte page, one block is carved and the loop ends. The old free list then
  // goes behind the new cells.
  do {
    FreeCell* cell = reinterpret_cast<FreeCell*>(p->bump);
    *link = cell;
    link = &cell->next;
    p->bump += stride;
  } while (p->bump + stride <= stop);
  *link = p->free;
  p->free = first;
  return true;
}

void page_collect(Page* p) {
  size_t seen = __atomic_load_n(&p->thread_free, __ATOMIC_RELAXED);
  PageOwner* owner = __atomic_load_n(&p->owner, __ATOMIC_RELAXED);
  if (seen != 0 && (seen != kFullBit || owner->remote_seen)) {
    // One exchange takes the whole list and clears kFullBit. Acquire pairs with the release in
    // page_free_remote, so the links other threads wrote are visible to the walk below.
    size_t word = __atomic_exchange_n(&p->thread_free, size_t(0), __ATOMIC_ACQUIRE);
    if (FreeCell* list = reinterpret_cast<FreeCell*>(word & ~kFullBit)) {
      if (!owner->remote_seen) owner->remote_seen = 1;
      unsigned n = 1;
      FreeCell* tail = list;
      while (tail->next) {
        tail = tail->next;
        ++n;
      }
      tail->next = p->local_free;
      p->local_free = list;
      // Blocks freed by other threads count as used until this point.
      p->used -= n;
    }
  }
  if (!p->free) {
    p->free = p->local_free;
    p->local_free = nullptr;
  }
}

bool page_mark_full(Page* p) {
  if (__atomic_load_n(&p->thread_free, __ATOMIC_RELAXED) == kFullBit) return true;   // still marked
  size_t empty = 0;
  // The strong form matters: a spurious failure would be reported as another thread's free.
  return __atomic_compare_exchange_n(&p->thread_free, &empty, kFullBit, false, __ATOMIC_RELAXED, __ATOMIC_RELAXED);
}

void page_free_remote(Page* p, void* block) {
  PageOwner* owner = __atomic_load_n(&p->owner, __ATOMIC_RELAXED);
  FreeCell* cell = static_cast<FreeCell*>(block);
  size_t word = __atomic_load_n(&p->thread_free, __ATOMIC_RELAXED);
  do {
    // A failed exchange reloads `word`, so the link must be rewritten on each try; kFullBit is
    // masked out of the link but kept in the new word.
    cell->next = reinterpret_cast<FreeCell*>(word & ~kFullBit);
  } while (!__atomic_compare_exchange_n(&p->thread_free, &word, reinterpret_cast<size_t>(cell) | (word & kFullBit),
                                        true, __ATOMIC_RELEASE, __ATOMIC_RELAXED));
  // `word` holds what the push replaced. The page may be gone by now, so `owner` was read
  // beforehand.
  if (word & kFullBit) __atomic_store_n(&owner->remote_pending, 1, __ATOMIC_RELAXED);
}

}  // namespace cellar
