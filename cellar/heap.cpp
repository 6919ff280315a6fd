// heap.cpp -- the heap's three operations over the layers below them: a small request is served
// from the calling thread's pages (thread_heaps, small_pages), anything larger is a span of its
// own (spans) under the lock, and every few dozen calls that leave the fast path a thread lets
// the give-back policy look at the clock (policy). The spans sit on the regions, the regions on the system's pages.
//
// Layers call downwards only: heap -> thread heaps -> small pages -> spans -> regions -> pages,
// and heap and thread heaps ask the policy, which tells the spans what to give back.
#include "heap.h"
#include "lock.h"
#include "policy.h"
#include "regions.h"
#include "spans.h"
#include "thread_heaps.h"
#include "threads.h"

namespace cellar {

int heap_lock;

__attribute__((noinline)) void lock_wait() {
  for (unsigned spin = 0;; ++spin) {
    if (!__atomic_load_n(&heap_lock, __ATOMIC_RELAXED) && !__atomic_exchange_n(&heap_lock, 1, __ATOMIC_ACQUIRE))
      return;
    if (spin < 64) {
#if defined(__i386__) || defined(__x86_64__)
      __builtin_ia32_pause();
#endif
    } else {
      thread_sleep(spin < 256 ? 0 : 1);
    }
  }
}

namespace {

#ifdef CELLAR_TEST_HOOKS
// Counters of the test build, kept with interlocked instructions outside the lock.
struct Counters {
  size_t live_blocks, allocations, fail_at;
};
Counters counters;

// Counts an allocation point; true when it is the one armed to fail.
bool injected_failure() {
  __atomic_fetch_add(&counters.allocations, 1, __ATOMIC_RELAXED);
  size_t k = __atomic_load_n(&counters.fail_at, __ATOMIC_RELAXED);
  while (k && !__atomic_compare_exchange_n(&counters.fail_at, &k, k - 1, true, __ATOMIC_RELAXED, __ATOMIC_RELAXED)) {
  }
  return k == 1;
}

inline void count_live(int delta) { __atomic_fetch_add(&counters.live_blocks, size_t(delta), __ATOMIC_RELAXED); }
#else
inline bool injected_failure() { return false; }
inline void count_live(int) {}
#endif

// Growth by realloc of at most 1/kSmallStep of a block's usable size is a small step; a block that
// must move on such a step gets 1/kGrowthRoom more room.
const size_t kSmallStep = 4, kGrowthRoom = 8;

// Rounds a request up to a usable size; 0 when the arithmetic would wrap.
inline size_t usable_for(size_t size) {
  if (size > SIZE_MAX - 4 * kReserveGrain) return 0;
  size = round_up(size, W);
  return size < kMinSize ? kMinSize : size;
}

// The calling thread's heap, found the quickest way: through its own word where the system keeps
// one, else in the first slot its id may take. NULL sends the caller out of line.
__attribute__((always_inline)) inline ThreadHeap* quick_heap() {
  if (void* word = thread_word()) return static_cast<ThreadHeap*>(word);
  return heap_first_slot(thread_id());
}

// One call of heap `h`'s thread: false when it is time to look at the clock.
__attribute__((always_inline)) inline bool count_call(ThreadHeap* h) {
  int left = __atomic_load_n(&h->countdown, __ATOMIC_RELAXED) - 1;
  if (__builtin_expect(left <= 0, 0)) return false;
  __atomic_store_n(&h->countdown, left, __ATOMIC_RELAXED);
  return true;
}

// The look at the clock that count_call asked for; also sweeps the heap of pages no thread owns
// when threads freed into its full pages.
__attribute__((noinline)) void look_at_clock(ThreadHeap* h) {
  bool watch_started = false;
  __atomic_store_n(&h->countdown, int(policy_tick(h == &locked_heap ? nullptr : &h->cache, &watch_started)),
                   __ATOMIC_RELAXED);
  if (watch_started) heaps_look_soon();
  if (__atomic_load_n(&locked_heap.remote_pending, __ATOMIC_RELAXED)) {
    lock();
    locked_heap_sweep();
    unlock();
  }
}

// Counts a call that went out of line.
inline void count_slow_call(ThreadHeap* h) {
  if (!count_call(h)) look_at_clock(h);
}

// The calling thread's heap, claimed on its first call; NULL when it has no slot (it then uses
// the locked heap).
ThreadHeap* own_heap() {
  if (ThreadHeap* h = quick_heap()) return h;
  unsigned id = thread_id();
  if (ThreadHeap* h = heap_find(id)) return h;
  lock();
  ThreadHeap* h = heap_claim(id);
  unlock();
  return h;
}

// Leaves the lock after spans were freed or resized: when the heap has just become nearly empty
// with much waiting to go back, every thread looks at the clock at its next call.
void unlock_watching() {
  bool look = policy_watch_started();
  unlock();
  if (look) heaps_look_soon();
}

// A span block of `size` usable bytes for the thread of heap `h` (or NULL), under the lock. When
// the system refuses, the thread's empty pages go back and the request is tried once more.
void* span_block(size_t size, ThreadHeap* h) {
  lock();
  if (h) policy_room_first(h->cache, size);
  void* p = span_alloc(size, policy_budget());
  if (!p && h && heap_drop_empty(h)) p = span_alloc(size, policy_budget());
  unlock_watching();   // the cache's flush may leave the heap nearly empty
  return p;
}

void free_span_block(void* p) {
  lock();
  span_free(p);
  unlock_watching();
}

// Frees span block `block`, out of line: into the calling thread's cache where it goes there.
__attribute__((noinline)) void free_span_slow(void* block) {
  if (ThreadHeap* h = own_heap()) {
    count_slow_call(h);
    if (cache_put(h->cache, block, span_usable(block))) return;
  }
  free_span_block(block);
}

// A block of `size` (1 or more) bytes when the fast path found none.
__attribute__((noinline)) void* alloc_slow(size_t size) {
  ThreadHeap* h = own_heap();
  if (h) count_slow_call(h);
  if (size > kSmallMax) {
    size_t n = usable_for(size);
    if (!n) return nullptr;
    if (n <= kCacheMax) {
      unsigned b = bin_of_request(n);
      if (h)
        if (void* block = cache_take(h->cache, b)) return block;
      n = bin_size(b);
    }
    return span_block(n, h);
  }
  unsigned c = class_of_request(size);
  if (h) {
    Page* p = __atomic_load_n(&h->current[c], __ATOMIC_RELAXED);
    return p->free ? page_take(p) : heap_alloc_slow(h, c, false);
  }
  count_slow_call(&locked_heap);   // before the lock: the look at the clock may take it
  lock();
  Page* p = locked_heap.current[c];   // NULL until the locked heap first serves its class
  void* block = p && p->free ? page_take(p) : heap_alloc_slow(&locked_heap, c, true);
  unlock();
  return block;
}

// Frees small block `block` of page `p` when the fast path could not: into the calling thread's
// own page, under the lock into a page of the locked heap (which no thread owns, so that pages a
// thread left behind go back as they empty), else onto the page's list of blocks other threads
// freed.
__attribute__((noinline)) void free_small_slow(Page* p, void* block) {
  ThreadHeap* h = own_heap();
  if (h) count_slow_call(h);
  PageOwner* owner = __atomic_load_n(&p->owner, __ATOMIC_RELAXED);
  if (h && owner == h) return heap_free_slow(h, p, block, false);
  if (owner != &locked_heap) return page_free_remote(p, block);
  lock();   // a page the locked heap holds stays there
  heap_free_slow(&locked_heap, p, block, true);
  unlock_watching();
}

// A block of at least `size` bytes; NULL for 0 and when the system refuses.
__attribute__((always_inline)) inline void* alloc_block(size_t size) {
  if (size - 1 < kSmallMax) {
    if (ThreadHeap* h = quick_heap()) {
      Page* p = __atomic_load_n(&h->current[class_of_request(size)], __ATOMIC_RELAXED);
      if (__builtin_expect(p->free != nullptr, 1)) return page_take(p);
    }
  }
  if (!size) return nullptr;
  return alloc_slow(size);
}

__attribute__((always_inline)) inline void free_block(void* block) {
  if (Page* p = page_of(block)) {
    ThreadHeap* h = quick_heap();
    // The owner frees onto the page's list, unless the page would empty without being the one its
    // class allocates from (only the current page stays when empty), or is full and has enough
    // free blocks again to go back to its class's list. Frees are not counted for the clock: the
    // calls that allocate are.
    if (h && __atomic_load_n(&p->owner, __ATOMIC_RELAXED) == h &&
        (p->used > p->slow_at || __atomic_load_n(&h->current[p->cls], __ATOMIC_RELAXED) == p)) {
      page_free_local(p, block);
      return;
    }
    return free_small_slow(p, block);
  }
  free_span_slow(block);
}

size_t usable_size(const void* block) {
  if (Page* p = page_of(block)) return class_usable(p->cls);
  return span_usable(block);
}

// Resizes `block` to `n` usable bytes where it lies; false when it must move.
bool resize_in_place(void* block, size_t n) {
  if (Page* p = page_of(block)) {
    size_t have = class_usable(p->cls);
    return n <= have && n * 2 > have;   // shrunk to half or less, it moves to a smaller class
  }
  // A span shrunk by less than a quarter keeps its room (often given it to grow into), untouched.
  size_t have = span_usable(block);
  if (n <= have && n > have - have / 4) return true;
  lock();
  bool done = span_resize(block, span_request(n), policy_budget());
  unlock_watching();
  return done;
}

}  // namespace

void* heap_malloc(size_t size) {
  if (size == 0 || injected_failure()) return nullptr;
  void* p = alloc_block(size);
  if (p) count_live(1);
  return p;
}

void heap_free(void* block) {
  if (!block) return;
  count_live(-1);
  free_block(block);
}

void* heap_realloc(void* block, size_t size) {
  if (size == 0) {
    heap_free(block);
    return nullptr;
  }
  if (!block) return heap_malloc(size);
  if (injected_failure()) return nullptr;
  size_t n = usable_for(size);
  if (!n) return nullptr;
  if (resize_in_place(block, n)) return block;
  size_t old = usable_size(block);
  // A block that grows by a small step (a string appended to) is likely to grow again: when it
  // must move, it moves into room for kGrowthRoom more, so that the next steps stay in place. A
  // block that doubles moves to its exact new size.
  bool small_step = n > old && n - old <= old / kSmallStep && n <= SIZE_MAX / 2;
  size_t want = small_step ? n + n / kGrowthRoom : n;
  void* moved = alloc_block(want);
  if (!moved) moved = want != n ? alloc_block(n) : nullptr;
  if (!moved) return nullptr;
  __builtin_memcpy(moved, block, old < n ? old : n);
  free_block(block);
  return moved;
}

void heap_thread_exit() {
  unsigned id = thread_id();
  lock();
  if (ThreadHeap* h = heap_find(id)) heap_retire(h);
  set_thread_word(nullptr);
  unlock();
}

void heap_release_all() {
  lock();
  set_thread_word(nullptr);
  while (regions.list) region_drop(regions.list);
  regions = RegionTotals();
  spans_reset();
  heaps_reset();
  policy_reset();
#ifdef CELLAR_TEST_HOOKS
  counters = Counters();
#endif
  unlock();
}

#ifdef CELLAR_TEST_HOOKS
HeapStats heap_stats() {
  lock();
  HeapStats s = {__atomic_load_n(&counters.live_blocks, __ATOMIC_RELAXED),
                 __atomic_load_n(&counters.allocations, __ATOMIC_RELAXED), regions.committed, regions.reserved};
  unlock();
  return s;
}
void heap_fail_at(size_t k) { __atomic_store_n(&counters.fail_at, k, __ATOMIC_RELAXED); }
void heap_set_commit_limit(size_t n) {
  lock();
  regions.commit_limit = n;
  unlock();
}
size_t heap_usable_size(const void* block) { return block ? usable_size(block) : 0; }
const char* heap_check() {
  lock();
  const char* e = spans_check();
  if (!e) e = heaps_check();
  unlock();
  return e;
}
#endif

}  // namespace cellar
