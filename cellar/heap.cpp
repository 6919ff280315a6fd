// heap.cpp -- a two-level segregated-fit heap over reserved regions committed page by page.
//
// Block layout (W is one machine word, 4 bytes in the 32-bit build):
//
//   ... | prev_phys | size+flags | payload (size bytes) ........................ | next block
//         ^ the last word of the previous block's payload, meaningful only while that block is free
//
// A `Block*` points at its prev_phys word; the caller's address is two words further on, and the
// next block starts at block + W + size, so a block in use costs one word of header. Free blocks keep
// their list links in the first two payload words and their own address in the last one (the next
// block's prev_phys), which is why a payload is never less than three words. Flag bit 0 marks a
// free block, bit 1 a free predecessor.
//
// Every region starts with a Region record; its committed part ends in a sentinel block of size 0
// that is always in use, so merging stops there and growth turns the old sentinel into free space.
// Free blocks are filed by size in classes: below kSmall one class per word, above it 32 classes
// between consecutive powers of two, with a bitmap per level, so finding and filing are O(1).
// Requests above kNormalMax get a region of their own, given back to the system on free; every such
// block is at least kHugeMin bytes and every other block in use is smaller, so its size tells.
//
// In front of the classes, freed blocks of up to kBinMax bytes go onto exact-size LIFO bins, linked
// through their first payload word and still marked in use, so that the next request of that size
// takes one back without searching or splitting, and a free costs no merging. Binned blocks return
// to the classes (freed and merged there) when a request finds no filed block before the heap
// grows, and a bin is emptied when resizing in place meets a block in use of its size.
//
// Threads: the bins are per thread (a Cache, found by thread id in a small table), so the common
// allocation and free touch nothing shared and take no lock. Everything else -- the classes, the
// regions, the table of caches -- is behind one spin lock. Any thread may free any block: a binned
// block is still in use as far as the classes know, so whichever thread bins it owns it until it
// files it. A thread's cache is filed back when the thread ends (heap_thread_exit).
#include "heap.h"
#include "pages.h"
#include "threads.h"
#include <stdint.h>

namespace cellar {
namespace {

const size_t W = sizeof(size_t);
const size_t kFree = 1, kPrevFree = 2, kFlags = 3;
const size_t kMinSize = 3 * W;                        // smallest payload
const size_t kSlLog = 5, kSlCount = 1u << kSlLog;     // second-level classes per power of two
const size_t kFlShift = kSlLog + (W == 8 ? 3 : 2);    // log2(kSmall)
const size_t kSmall = size_t(1) << kFlShift;          // below: one class per word
const size_t kFlCount = 32 - kFlShift + 1;            // free blocks stay below 4 GB
const size_t kRegionSize = 16u << 20;                 // address space reserved at a time
const size_t kCommitStep = 16 * kPageSize;            // pages committed at a time, when there is room
const size_t kHugeMin = 1u << 20;                     // blocks this large have a region of their own
const size_t kNormalMax = kHugeMin - W - kMinSize;    // larger requests get one
const size_t kBinMax = 128 * W - W;                   // freed blocks up to this size are binned
const size_t kBinCount = kBinMax / W + 1;             // one bin per word size
const size_t kBinDepth = 4;   // blocks a bin holds at most: few enough that bins pin no free space
const unsigned kThreadSlots = 64;   // threads that can have a cache at once; more go through the lock
const unsigned kProbes = 4;         // slots a thread's id may occupy, from its hash on

struct Block {
  Block* prev_phys;
  size_t size;
  Block* next_free;   // these two exist only while the block is free
  Block* prev_free;
};

struct Region {
  Region* next;
  size_t reserved;
  size_t committed;
};

const size_t kHeader = (sizeof(Region) + W - 1) & ~(W - 1);

struct Bin {
  Block* head;   // newest first, linked through next_free
  size_t count;
};

// One thread's bins: bin n holds freed blocks of n words.
struct Cache {
  Bin bins[kBinCount];
};

// A thread's entry in the table of caches. `owner` is read without the lock (only the owning thread
// compares it equal to its own id); it and `cache` are written under the lock.
struct ThreadSlot {
  unsigned owner;
  Cache* cache;
};

struct Heap {
  uint32_t fl_map;
  uint32_t sl_map[kFlCount];
  Block* lists[kFlCount][kSlCount];
  ThreadSlot threads[kThreadSlots];
  Region* regions;    // every region, newest first
  Region* top;        // the newest shared region: the one that grows
  size_t committed, reserved;
#ifdef CELLAR_TEST_HOOKS
  size_t commit_limit;
#endif
};

#ifdef CELLAR_TEST_HOOKS
// Counters of the test build, kept with interlocked instructions outside the lock.
struct Counters {
  size_t live_blocks, allocations, fail_at;
};
Counters counters;
#endif

Heap heap;        // zero-initialised: an empty heap
int heap_lock;    // 1 while a thread works on the shared part of `heap`

inline void cpu_pause() {
#if defined(__i386__) || defined(__x86_64__)
  __builtin_ia32_pause();
#endif
}

// Waits for the lock: spins briefly, then yields to other ready threads, then sleeps a tick at a
// time so that a holder that lost its processor gets to run.
__attribute__((noinline)) void lock_wait() {
  for (unsigned spin = 0;; ++spin) {
    if (!__atomic_load_n(&heap_lock, __ATOMIC_RELAXED) && !__atomic_exchange_n(&heap_lock, 1, __ATOMIC_ACQUIRE))
      return;
    if (spin < 64) cpu_pause();
    else thread_sleep(spin < 256 ? 0 : 1);
  }
}

inline void lock() {
  if (__atomic_exchange_n(&heap_lock, 1, __ATOMIC_ACQUIRE)) lock_wait();
}
inline void unlock() { __atomic_store_n(&heap_lock, 0, __ATOMIC_RELEASE); }

inline char* bytes(void* p) { return static_cast<char*>(p); }
// The size word of a block in use may be read by the thread holding the block while the lock
// holder sets or clears the kPrevFree flag of that word (its predecessor was freed or taken): the
// two sides access it as relaxed atomics, plain word moves on the machine.
inline size_t block_size(const Block* b) { return __atomic_load_n(&b->size, __ATOMIC_RELAXED) & ~kFlags; }
inline void set_prev_flag(Block* b, bool free) {
  size_t s = b->size;
  __atomic_store_n(&b->size, free ? s | kPrevFree : s & ~kPrevFree, __ATOMIC_RELAXED);
}
inline bool is_free(const Block* b) { return b->size & kFree; }
inline bool prev_is_free(const Block* b) { return b->size & kPrevFree; }
inline void* payload(Block* b) { return bytes(b) + 2 * W; }
inline Block* block_of(const void* p) { return reinterpret_cast<Block*>(bytes(const_cast<void*>(p)) - 2 * W); }
inline Block* next_phys(Block* b) { return reinterpret_cast<Block*>(bytes(b) + W + block_size(b)); }
inline Block* first_block(Region* r) { return reinterpret_cast<Block*>(bytes(r) + kHeader); }
inline Block* sentinel_of(Region* r) { return reinterpret_cast<Block*>(bytes(r) + r->committed - 2 * W); }
inline size_t round_up(size_t n, size_t to) { return (n + to - 1) & ~(to - 1); }

static_assert(sizeof(unsigned long) == sizeof(size_t), "fls works on size_t");
inline unsigned fls(size_t n) { return sizeof(size_t) * 8 - 1 - __builtin_clzl(n); }
inline unsigned ffs32(uint32_t n) { return __builtin_ctz(n); }

// Class of a free block of `size` bytes.
inline void class_of(size_t size, unsigned* fl, unsigned* sl) {
  if (size < kSmall) {
    *fl = 0;
    *sl = static_cast<unsigned>(size / W);
    return;
  }
  unsigned top = fls(size);
  *sl = static_cast<unsigned>((size >> (top - kSlLog)) ^ kSlCount);
  *fl = top - static_cast<unsigned>(kFlShift) + 1;
}

// Marks `b` free and links its successor back to it.
inline void set_free(Block* b) {
  b->size |= kFree;
  Block* n = next_phys(b);
  n->prev_phys = b;
  set_prev_flag(n, true);
}

inline void set_used(Block* b) {
  b->size &= ~kFree;
  set_prev_flag(next_phys(b), false);
}

void insert_free(Block* b) {
  unsigned fl, sl;
  class_of(block_size(b), &fl, &sl);
  Block* head = heap.lists[fl][sl];
  b->next_free = head;
  b->prev_free = nullptr;
  if (head) head->prev_free = b;
  heap.lists[fl][sl] = b;
  heap.fl_map |= 1u << fl;
  heap.sl_map[fl] |= 1u << sl;
}

void remove_free(Block* b) {
  unsigned fl, sl;
  class_of(block_size(b), &fl, &sl);
  if (b->next_free) b->next_free->prev_free = b->prev_free;
  if (b->prev_free) {
    b->prev_free->next_free = b->next_free;
    return;
  }
  heap.lists[fl][sl] = b->next_free;
  if (!b->next_free) {
    heap.sl_map[fl] &= ~(1u << sl);
    if (!heap.sl_map[fl]) heap.fl_map &= ~(1u << fl);
  }
}

// The first filed block in class (fl, sl) or any larger class; NULL when there is none.
Block* find_from(unsigned fl, unsigned sl) {
  uint32_t sl_map = heap.sl_map[fl] & (~0u << sl);
  if (!sl_map) {
    uint32_t fl_map = heap.fl_map & (~0u << (fl + 1));
    if (!fl_map) return nullptr;
    fl = ffs32(fl_map);
    sl_map = heap.sl_map[fl];
  }
  return heap.lists[fl][ffs32(sl_map)];
}

// A free block of at least `size` bytes, taken off its list; NULL when none is filed. The head of
// the request's own class is tried first (small classes are exact); otherwise the search starts one
// class up, where every block fits.
Block* take_free(size_t size) {
  unsigned fl, sl;
  class_of(size, &fl, &sl);
  Block* b = heap.lists[fl][sl];
  if (!b || block_size(b) < size) {
    if (size >= kSmall) class_of(size + (size_t(1) << (fls(size) - kSlLog)) - 1, &fl, &sl);
    b = find_from(fl, sl);
    if (!b) return nullptr;
  }
  remove_free(b);
  return b;
}

// Cuts the tail beyond `size` off block `b` (in use or about to be) when it can stand as a block of
// its own, merges it with a free successor and files it.
void split_tail(Block* b, size_t size) {
  size_t have = block_size(b);
  if (have < size + W + kMinSize) return;
  Block* tail = reinterpret_cast<Block*>(bytes(b) + W + size);
  b->size = size | (b->size & kFlags);
  tail->size = have - size - W;   // predecessor in use
  Block* n = next_phys(tail);
  if (is_free(n)) {
    remove_free(n);
    tail->size += W + block_size(n);
  }
  set_free(tail);
  insert_free(tail);
}

// Merges free block `b` with free neighbours (taking them off their lists) and returns the result.
Block* merge(Block* b) {
  if (prev_is_free(b)) {
    Block* p = b->prev_phys;
    remove_free(p);
    p->size += W + block_size(b);
    b = p;
  }
  Block* n = next_phys(b);
  if (is_free(n)) {
    remove_free(n);
    b->size += W + block_size(n);
  }
  return b;
}

// Asks the system for `n` more committed bytes at the end of region `r`.
bool commit_more(Region* r, size_t n) {
#ifdef CELLAR_TEST_HOOKS
  if (heap.commit_limit && heap.committed + n > heap.commit_limit) return false;
#endif
  if (!pages_commit(bytes(r) + r->committed, n)) return false;
  r->committed += n;
  heap.committed += n;
  return true;
}

// Commits at least `need` more bytes at the end of region `r`, in steps of kCommitStep where the
// reservation and the system allow. The new space, merged with a free last block, is filed and
// returned; NULL when the region cannot grow that far.
Block* extend_region(Region* r, size_t need) {
  size_t room = r->reserved - r->committed;
  need = round_up(need, kPageSize);
  if (need > room) return nullptr;
  size_t step = need >= kCommitStep ? need : kCommitStep < room ? kCommitStep : room;
  Block* b = sentinel_of(r);   // the old sentinel heads the new space
  if (!commit_more(r, step) && (step == need || !commit_more(r, need))) return nullptr;
  b->size = (bytes(sentinel_of(r)) - bytes(b) - W) | (b->size & kPrevFree);
  sentinel_of(r)->size = 0;
  b = merge(b);
  set_free(b);
  insert_free(b);
  return b;
}

// Reserves a region of `reserve` bytes, commits `commit` of them and lays out one free block and the
// sentinel. NULL when the system refuses.
Region* new_region(size_t reserve, size_t commit) {
#ifdef CELLAR_TEST_HOOKS
  if (heap.commit_limit && heap.committed + commit > heap.commit_limit) return nullptr;
#endif
  void* base = pages_reserve(reserve);
  if (!base) return nullptr;
  if (!pages_commit(base, commit)) {
    pages_release(base, reserve);
    return nullptr;
  }
  Region* r = static_cast<Region*>(base);
  r->reserved = reserve;
  r->committed = commit;
  r->next = heap.regions;
  heap.regions = r;
  heap.committed += commit;
  heap.reserved += reserve;
  Block* b = first_block(r);
  b->size = bytes(sentinel_of(r)) - bytes(b) - W;
  sentinel_of(r)->size = 0;
  set_free(b);
  return r;
}

void drop_region(Region* r) {
  for (Region** link = &heap.regions; *link; link = &(*link)->next) {
    if (*link == r) {
      *link = r->next;
      break;
    }
  }
  heap.committed -= r->committed;
  heap.reserved -= r->reserved;
  pages_release(r, r->reserved);
}

// Overhead of a region around a payload: the header, the block's size word and the sentinel.
const size_t kRegionOverhead = kHeader + 3 * W;

// A free block of at least `size` bytes made from new address space, not on any list. The newest
// region grows first; when it is full, a new one is reserved and the old one's tail stays filed.
Block* grow(size_t size) {
  if (Region* r = heap.top) {
    Block* s = sentinel_of(r);
    Block* last = prev_is_free(s) ? s->prev_phys : nullptr;
    size_t have = last ? block_size(last) : 0;
    Block* b = have >= size ? last : extend_region(r, last ? size - have : size + W);
    if (b) {
      remove_free(b);
      return b;
    }
  }
  size_t commit = round_up(size + kRegionOverhead, kPageSize);
  if (commit < kCommitStep) commit = kCommitStep;
  Region* r = new_region(kRegionSize, commit);
  if (!r) r = new_region(round_up(commit, kReserveGrain), commit);   // short of address space
  if (!r) return nullptr;
  heap.top = r;
  return first_block(r);
}

inline bool is_huge(const Block* b) { return block_size(b) >= kHugeMin; }
inline Region* region_of_huge(Block* b) { return reinterpret_cast<Region*>(bytes(b) - kHeader); }

// Rounds a request up to a block size; 0 when the arithmetic would wrap.
inline size_t block_size_for(size_t size) {
  if (size > SIZE_MAX - 4 * kReserveGrain) return 0;
  size = round_up(size, W);
  return size < kMinSize ? kMinSize : size;
}

void* huge_malloc(size_t size) {
  size_t commit = round_up(size + kRegionOverhead, kPageSize);
  Region* r = new_region(round_up(commit, kReserveGrain), commit);
  if (!r) return nullptr;
  Block* b = first_block(r);
  set_used(b);
  return payload(b);
}

// Resizes the block of dedicated region `r` within its reservation; false when it does not fit.
bool huge_resize(Region* r, size_t size) {
  size_t want = round_up(size + kRegionOverhead, kPageSize);
  if (want > r->reserved) return false;
  if (want > r->committed && !commit_more(r, want - r->committed)) return false;
  if (want < r->committed) {
    char* end = bytes(r) + want;
    size_t cut = r->committed - want;
    r->committed = want;
    sentinel_of(r)->size = 0;
    pages_decommit(end, cut);
    heap.committed -= cut;
  }
  Block* b = first_block(r);
  b->size = bytes(sentinel_of(r)) - bytes(b) - W;
  sentinel_of(r)->size = 0;
  return true;
}

// Files block `b`, in use and not huge, in its class after merging it with free neighbours.
void release_block(Block* b) {
  b->size |= kFree;
  b = merge(b);
  set_free(b);
  insert_free(b);
}

// Takes the newest block of exactly `size` bytes (at most kBinMax) off its bin; NULL when it is empty.
inline Block* bin_take(Cache& c, size_t size) {
  size_t i = size / W;
  Bin& bin = c.bins[i];
  Block* b = bin.head;
  if (b) {
    bin.head = b->next_free;
    --bin.count;
  }
  return b;
}

// Puts block `b` in use, of at most kBinMax bytes, onto its bin; false when the bin is full.
inline bool bin_put(Cache& c, Block* b, size_t size) {
  size_t i = size / W;
  Bin& bin = c.bins[i];
  if (bin.count == kBinDepth) return false;
  ++bin.count;
  b->next_free = bin.head;
  bin.head = b;
  return true;
}

// Frees the blocks of bin `i` into the classes.
void bin_flush(Cache& c, size_t i) {
  Block* b = c.bins[i].head;
  c.bins[i] = Bin();
  while (b) {
    Block* next = b->next_free;
    release_block(b);
    b = next;
  }
}

// Frees every binned block of `c` (which may be NULL) into the classes; false when there was none.
bool bins_flush_all(Cache* c) {
  if (!c) return false;
  bool any = false;
  for (size_t i = 0; i < kBinCount; ++i) {
    if (!c->bins[i].head) continue;
    any = true;
    bin_flush(*c, i);
  }
  return any;
}

// A block of `size` bytes (a block size) from the classes or new space; the bins of `c` (the
// calling thread's, or NULL) are filed first when no filed block fits. Under the lock.
void* alloc_filed(size_t size, Cache* c) {
  if (size > kNormalMax) return huge_malloc(size);
  Block* b = take_free(size);
  if (!b && bins_flush_all(c)) b = take_free(size);
  if (!b) b = grow(size);
  if (!b) return nullptr;
  set_used(b);
  split_tail(b, size);
  return payload(b);
}

// Gives back block `b` of `size` bytes that no bin takes. Under the lock.
void free_unbinned(Block* b, size_t size) {
  if (size >= kHugeMin) {
    drop_region(region_of_huge(b));
  } else {
    release_block(b);
  }
}

inline unsigned slot_of(unsigned id, unsigned probe) { return ((id >> 2) + probe) % kThreadSlots; }

// The cache of thread `id`, or NULL while it has none. Needs no lock.
__attribute__((noinline)) Cache* cache_probed(unsigned id) {
  for (unsigned k = 1; k < kProbes; ++k) {
    ThreadSlot& t = heap.threads[slot_of(id, k)];
    if (__atomic_load_n(&t.owner, __ATOMIC_RELAXED) == id) return t.cache;
  }
  return nullptr;
}

inline Cache* cache_of(unsigned id) {
  ThreadSlot& t = heap.threads[slot_of(id, 0)];
  if (__builtin_expect(__atomic_load_n(&t.owner, __ATOMIC_RELAXED) == id, 1)) return t.cache;
  return cache_probed(id);
}

// The cache of thread `id`, made on its first use; NULL when the table is full or memory is short.
// Under the lock.
Cache* claim_cache(unsigned id) {
  if (Cache* c = cache_of(id)) return c;
  for (unsigned k = 0; k < kProbes; ++k) {
    ThreadSlot& t = heap.threads[slot_of(id, k)];
    if (t.owner) continue;
    Cache* c = static_cast<Cache*>(alloc_filed(block_size_for(sizeof(Cache)), nullptr));
    if (!c) return nullptr;
    *c = Cache();
    t.cache = c;
    __atomic_store_n(&t.owner, id, __ATOMIC_RELAXED);
    return c;
  }
  return nullptr;
}

// Files the bins of thread `id` and gives its cache back. Under the lock.
void retire_cache(unsigned id) {
  for (unsigned k = 0; k < kProbes; ++k) {
    ThreadSlot& t = heap.threads[slot_of(id, k)];
    if (t.owner != id) continue;
    bins_flush_all(t.cache);
    release_block(block_of(t.cache));
    __atomic_store_n(&t.owner, 0u, __ATOMIC_RELAXED);
    t.cache = nullptr;
    return;
  }
}

// A block of `size` bytes for thread `id` under the lock, with `c` its cache or NULL.
__attribute__((noinline)) void* alloc_locked(size_t size, unsigned id, Cache* c) {
  lock();
  void* p = alloc_filed(size, c ? c : claim_cache(id));
  unlock();
  return p;
}

// Gives back block `b` of `size` bytes for thread `id` under the lock, with `c` its cache or NULL.
__attribute__((noinline)) void free_locked(Block* b, size_t size, unsigned id, Cache* c) {
  lock();
  if (size <= kBinMax && !c && (c = claim_cache(id)) && bin_put(*c, b, size)) {
    unlock();
    return;
  }
  free_unbinned(b, size);
  unlock();
}

// A block of `size` bytes for thread `id`: from its bin when it has one there, else under the lock.
__attribute__((always_inline)) inline void* alloc_block(size_t size, unsigned id) {
  Cache* c = cache_of(id);
  if (c && size <= kBinMax) {
    if (Block* b = bin_take(*c, size)) return payload(b);
  }
  return alloc_locked(size, id, c);
}

// Gives back block `p` for thread `id`: onto its bin when that has room, else under the lock.
__attribute__((always_inline)) inline void free_block(void* p, unsigned id) {
  Block* b = block_of(p);
  size_t size = block_size(b);
  Cache* c = size <= kBinMax ? cache_of(id) : nullptr;
  if (c && bin_put(*c, b, size)) return;
  free_locked(b, size, id, c);
}

// Takes the free successor of `b` into it and cuts it back to `size` bytes.
void absorb_next(Block* b, size_t size) {
  Block* n = next_phys(b);
  remove_free(n);
  b->size += W + block_size(n);
  set_used(b);
  split_tail(b, size);
}

// Grows or shrinks `b` where it lies; false when its neighbours leave no room or the block must
// change between a shared and a dedicated region. `c` is the calling thread's cache or NULL. Under
// the lock.
bool resize_in_place(Block* b, size_t size, Cache* c) {
  if (is_huge(b)) return size > kNormalMax && huge_resize(region_of_huge(b), size);
  if (size > kNormalMax) return false;
  size_t have = block_size(b);
  if (size <= have) {
    split_tail(b, size);
    return true;
  }
  Block* n = next_phys(b);
  if (c && !is_free(n) && block_size(n) <= kBinMax && c->bins[block_size(n) / W].head)
    bin_flush(*c, block_size(n) / W);   // the neighbour may be in our bins: free it where it lies
  size_t reach = have + (is_free(n) ? W + block_size(n) : 0);
  if (reach < size) {
    // The last block of the growing region: commit behind it.
    Block* s = heap.top ? sentinel_of(heap.top) : nullptr;
    if (!s || (n != s && !(is_free(n) && next_phys(n) == s))) return false;
    if (!extend_region(heap.top, n == s ? size - have : size - reach)) return false;
  }
  absorb_next(b, size);
  return true;
}

#ifdef CELLAR_TEST_HOOKS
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

}  // namespace

void* heap_malloc(size_t size) {
  if (size == 0 || injected_failure()) return nullptr;
  unsigned id = thread_id();
  size_t n = block_size_for(size);
  if (!n) return nullptr;
  void* p = alloc_block(n, id);
  if (p) count_live(1);
  return p;
}

void heap_free(void* block) {
  if (!block) return;
  unsigned id = thread_id();
  count_live(-1);
  free_block(block, id);
}

void* heap_realloc(void* block, size_t size) {
  if (size == 0) {
    heap_free(block);
    return nullptr;
  }
  if (!block) return heap_malloc(size);
  if (injected_failure()) return nullptr;
  size_t n = block_size_for(size);
  if (!n) return nullptr;
  unsigned id = thread_id();
  Block* b = block_of(block);
  lock();
  bool in_place = resize_in_place(b, n, cache_of(id));
  unlock();
  if (in_place) return block;
  size_t old = block_size(b);
  void* moved = alloc_block(n, id);
  if (!moved) return nullptr;
  __builtin_memcpy(moved, block, old < n ? old : n);
  free_block(block, id);
  return moved;
}

void heap_thread_exit() {
  lock();
  retire_cache(thread_id());
  unlock();
}

void heap_release_all() {
  lock();
  while (heap.regions) drop_region(heap.regions);
  heap = Heap();
#ifdef CELLAR_TEST_HOOKS
  counters = Counters();
#endif
  unlock();
}

#ifdef CELLAR_TEST_HOOKS
HeapStats heap_stats() {
  lock();
  HeapStats s = {__atomic_load_n(&counters.live_blocks, __ATOMIC_RELAXED),
                 __atomic_load_n(&counters.allocations, __ATOMIC_RELAXED), heap.committed, heap.reserved};
  unlock();
  return s;
}
void heap_fail_at(size_t k) { __atomic_store_n(&counters.fail_at, k, __ATOMIC_RELAXED); }
void heap_set_commit_limit(size_t n) {
  lock();
  heap.commit_limit = n;
  unlock();
}
size_t heap_usable_size(const void* block) { return block ? block_size(block_of(block)) : 0; }
#endif

}  // namespace cellar
