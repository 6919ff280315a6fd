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
// grows, and one leaves its bin when resizing in place meets it behind the block being grown.
//
// Threads: the bins are per thread (a Cache, found through the thread's own word or by its id in a
// small table), so the common allocation and free touch nothing shared and take no lock. Everything
// else -- the classes, the regions, the table of caches -- is behind one spin lock. Any thread may
// free any block: a binned block is still in use as far as the classes know, so whichever thread
// bins it owns it until it files it. A thread's cache is filed back when the thread ends
// (heap_thread_exit).
//
// Memory goes back: a shared region's pages below its frontier may be given back inside free
// spans (a bitmap in the Region record says which are committed), and a region left empty is
// released unless it is the one that grows. When and how much is pace_trim's hysteresis, and
// before the heap grows, trim_before_growth gives back the pages of the holes it already has.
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

const size_t kRegionPages = kRegionSize / kPageSize;
const size_t kTrimHigh = 384u << 10;   // free committed bytes of the shared regions tolerated ...
const size_t kTrimLow = 64u << 10;     // ... before trimming them down to this much
const size_t kTrimShare = 6;           // plus 1/6 of the bytes in use, so a busy heap keeps its slack
const size_t kShrunk = 3;              // a heap has shrunk once this many times more is free than in use
const size_t kIdleShare = 2;           // idle bytes beyond 1/2 of those in use ...
const size_t kIdleSlack = 1u << 20;    // ... and this much more go back at the end of an epoch
const size_t kTrimBlock = 64u << 10;   // free blocks smaller than this keep their pages
const size_t kGrowTrimBlock = 4u << 10;   // ... except before the heap grows: these give them back
const size_t kGrowShare = 6;           // when more than 1/6 of the bytes in use is free and committed,
const size_t kGrowKeep = 8;            // down to 1/8 of them,
const size_t kGrowNear = 8;            // while the bytes in use are within 1/8 of their most
const unsigned kEpoch = 8192;          // operations under the lock between looks at idle memory

// A reservation. Shared regions lay blocks out up to `committed` (the frontier: nothing beyond it
// is committed) and may have given pages below it back: bit n of `pages` is set while page n is
// committed. A dedicated region has every page below its frontier committed and no use for the map.
struct Region {
  Region* next;
  size_t reserved;
  size_t committed;
  uint32_t pages[kRegionPages / 32];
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
// compares it equal to its own id); it and `cache` are written under the lock. The cache belongs to
// the owner, and to the lock holder once the owner has ended.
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
  size_t shared_committed;   // committed bytes of the shared regions
  size_t in_use;             // bytes of blocks in use in shared regions (headers, bins and caches too)
  size_t holes;              // pages given back below the frontiers of the shared regions
  size_t trim_floor;         // free committed bytes the last trim could not give back
  size_t use_high;           // the most bytes in use seen when the heap grew
  size_t epoch_low;          // the fewest free committed bytes since the epoch began
  unsigned epoch_ops;        // operations under the lock in this epoch
  int shrinking;             // set while far more is free than in use: frees skip the bins
  bool trimmed_top_only;     // the last trim spared the older regions, which may yet empty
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

inline bool page_on(const Region* r, size_t page) { return r->pages[page / 32] & (1u << (page % 32)); }
inline void page_set(Region* r, size_t page, bool on) {
  if (on) r->pages[page / 32] |= 1u << (page % 32);
  else r->pages[page / 32] &= ~(1u << (page % 32));
}

// Marks pages [from, to) of shared region `r` committed (just laid out at its frontier).
void pages_laid_out(Region* r, size_t from, size_t to) {
  for (size_t page = from; page < to; ++page) page_set(r, page, true);
  heap.shared_committed += (to - from) * kPageSize;
}

// Commits the given-back pages among pages [from, to) of shared region `r`; false when the system
// refuses (pages committed until then stay so).
bool recommit_pages(Region* r, size_t from, size_t to) {
  for (size_t page = from; page < to; ++page) {
    if (page_on(r, page)) continue;
    size_t end = page + 1;
    while (end < to && !page_on(r, end)) ++end;
    size_t n = (end - page) * kPageSize;
#ifdef CELLAR_TEST_HOOKS
    if (heap.commit_limit && heap.committed + n > heap.commit_limit) return false;
#endif
    if (!pages_commit(bytes(r) + page * kPageSize, n)) return false;
    for (size_t k = page; k < end; ++k) page_set(r, k, true);
    heap.committed += n;
    heap.shared_committed += n;
    heap.holes -= end - page;
    page = end;
  }
  return true;
}

// Gives the committed pages among pages [from, to) of shared region `r` back to the system.
void decommit_pages(Region* r, size_t from, size_t to) {
  for (size_t page = from; page < to; ++page) {
    if (!page_on(r, page)) continue;
    size_t end = page + 1;
    while (end < to && page_on(r, end)) ++end;
    size_t n = (end - page) * kPageSize;
    pages_decommit(bytes(r) + page * kPageSize, n);
    for (size_t k = page; k < end; ++k) page_set(r, k, false);
    heap.committed -= n;
    heap.shared_committed -= n;
    heap.holes += end - page;
    page = end;
  }
}

// The region holding address `p`.
Region* region_of(const void* p) {
  Region* r = heap.regions;
  while (size_t(bytes(const_cast<void*>(p)) - bytes(r)) >= r->reserved) r = r->next;
  return r;
}

void trim_before_growth(size_t need);

// Makes bytes [from, to) of a shared region committed where pages were given back, and while at it
// up to kCommitStep bytes from `from` on if they lie before `limit` (the end of the free space being
// taken), so that a block carved off piece by piece does not cost a system call per page. False
// when the system refuses.
bool ensure_committed(const void* from, const void* to, const void* limit) {
  if (!heap.holes) return true;
  Region* r = region_of(from);
  size_t start = size_t(bytes(const_cast<void*>(from)) - bytes(r));
  size_t end = size_t(bytes(const_cast<void*>(to)) - bytes(r));
  size_t most = size_t(bytes(const_cast<void*>(limit)) - bytes(r));
  size_t ahead = start + kCommitStep < most ? start + kCommitStep : most;
  if (ahead > end) end = ahead;
  size_t first = start / kPageSize, last = (end + kPageSize - 1) / kPageSize;
  for (size_t page = first; page < last; ++page) {
    if (page_on(r, page)) continue;
    trim_before_growth((last - page) * kPageSize);
    return recommit_pages(r, first, last);
  }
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
  trim_before_growth(step);
  Block* b = sentinel_of(r);   // the old sentinel heads the new space
  size_t from = r->committed / kPageSize;
  if (!commit_more(r, step) && (step == need || !commit_more(r, need))) return nullptr;
  pages_laid_out(r, from, r->committed / kPageSize);
  b->size = (bytes(sentinel_of(r)) - bytes(b) - W) | (b->size & kPrevFree);
  sentinel_of(r)->size = 0;
  b = merge(b);
  set_free(b);
  insert_free(b);
  return b;
}

// Reserves a region of `reserve` bytes, commits `commit` of them and lays out one free block and the
// sentinel (a shared region's pages marked committed). NULL when the system refuses.
Region* new_region(size_t reserve, size_t commit, bool shared) {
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
  if (shared) pages_laid_out(r, 0, commit / kPageSize);
  Block* b = first_block(r);
  b->size = bytes(sentinel_of(r)) - bytes(b) - W;
  sentinel_of(r)->size = 0;
  set_free(b);
  return r;
}

// Returns region `r` to the system; `committed` of its bytes were committed.
void drop_region(Region* r, size_t committed) {
  for (Region** link = &heap.regions; *link; link = &(*link)->next) {
    if (*link == r) {
      *link = r->next;
      break;
    }
  }
  heap.committed -= committed;
  heap.reserved -= r->reserved;
  pages_release(r, r->reserved);
}

// Returns shared region `r`, whose one block is free and on no list.
void drop_shared(Region* r) {
  size_t holes = 0;
  for (size_t page = 0; page < r->committed / kPageSize; ++page) holes += !page_on(r, page);
  size_t committed = r->committed - holes * kPageSize;
  heap.holes -= holes;
  heap.shared_committed -= committed;
  if (heap.top == r) heap.top = nullptr;
  drop_region(r, committed);
}

void trim(size_t keep, bool top_only, size_t least);
inline size_t free_committed();

// Before the heap grows -- new pages at a region's frontier, or pages it gave back taken again --
// while its bytes in use are near the most they have been (within 1/kGrowNear), the holes it has
// give their pages back: once more than a step (64 KB plus 1/kGrowShare of the bytes in use) is
// free and committed, and more than the last trim could not give back, the pages inside free blocks
// of kGrowTrimBlock bytes or more go back, oldest first, about as many as the heap is to grow by,
// and never below 64 KB plus 1/kGrowKeep of the bytes in use. Blocks that move as they grow leave
// such holes behind, and a heap at its peak would otherwise grow by them. A heap well below its
// peak -- filling again after it emptied, or after it shrank -- takes its holes back and pays
// nothing for them. `need` is the bytes about to be committed.
void trim_before_growth(size_t need) {
  if (heap.in_use > heap.use_high) heap.use_high = heap.in_use;
  if (heap.in_use + heap.in_use / kGrowNear < heap.use_high) return;
  size_t step = kTrimLow + heap.in_use / kGrowShare;
  size_t fc = free_committed();
  if (fc <= step || fc <= heap.trim_floor + kTrimLow) return;
  size_t keep = kTrimLow + heap.in_use / kGrowKeep;
  if (fc > keep + need) keep = fc - need;
  trim(keep, false, kGrowTrimBlock);
  // What stays beyond the target is what no trim can give back; a trim that met it leaves no floor.
  heap.trim_floor = free_committed() > keep ? free_committed() : 0;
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
  trim_before_growth(commit);
  Region* r = new_region(kRegionSize, commit, true);
  if (!r) r = new_region(round_up(commit, kReserveGrain), commit, true);   // short of address space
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
  Region* r = new_region(round_up(commit, kReserveGrain), commit, false);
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

// A free block of kTrimBlock bytes or more keeps, in its third payload word, a tag saying that its
// pages were given back at its present size; merging changes the size and so the tag. (A stale
// word that happens to match only keeps some pages committed.)
const size_t kHeadWords = 5;   // prev_phys, size, the two links and the tag: always committed
inline size_t& trim_tag(Block* b) { return reinterpret_cast<size_t*>(payload(b))[2]; }
inline size_t tag_for(Block* b) { return block_size(b) ^ reinterpret_cast<size_t>(b) ^ size_t(0x5A17C0DE); }

// Gives back the committed pages inside free block `b` when it has `least` bytes or more: all but
// those holding its first kHeadWords words and the successor's header, which every free block needs.
void decommit_inside(Block* b, size_t least = kTrimBlock) {
  if (block_size(b) < least || trim_tag(b) == tag_for(b)) return;
  Region* r = region_of(b);
  size_t from = (size_t(bytes(b) - bytes(r)) + kHeadWords * W + kPageSize - 1) / kPageSize;
  size_t to = size_t(bytes(next_phys(b)) - bytes(r)) / kPageSize;
  if (from < to) decommit_pages(r, from, to);
  trim_tag(b) = tag_for(b);
}

// True when free block `b` spans the whole laid-out part of its shared region `r`.
inline bool fills_region(Block* b, Region* r) { return b == first_block(r) && next_phys(b) == sentinel_of(r); }

// Files block `b`, in use and not huge, in its class after merging it with free neighbours. A
// region left empty goes back to the system, unless it is the one that grows.
void release_block(Block* b) {
  heap.in_use -= W + block_size(b);
  // What the last trim could not give back may merge with this block into a span it can.
  heap.trim_floor -= heap.trim_floor < W + block_size(b) ? heap.trim_floor : W + block_size(b);
  b->size |= kFree;
  b = merge(b);
  set_free(b);
  if (block_size(b) >= kCommitStep) {
    Region* r = region_of(b);
    if (r != heap.top && fills_region(b, r)) return drop_shared(r);
  }
  insert_free(b);
  // A heap nearly empty gives back each large span as it forms: merging can make spans that
  // no trim could give back a moment ago, and the last frees must not leave them committed.
  if (heap.in_use < kTrimHigh && heap.shrinking) decommit_inside(b);
}

inline size_t free_committed() { return heap.shared_committed - heap.in_use; }

// Gives back the pages of free blocks of `least` bytes and more, largest classes first, until at
// most `keep` free committed bytes remain or nothing more can go; with `top_only`, only those of
// the growing region. Under the lock.
void trim(size_t keep, bool top_only, size_t least = kTrimBlock) {
  unsigned lowest, sl_lowest;
  class_of(least, &lowest, &sl_lowest);
  for (unsigned fl = kFlCount; fl-- > lowest;) {
    if (!(heap.fl_map & (1u << fl))) continue;
    for (unsigned sl = kSlCount; sl-- > 0;) {
      Block* b = heap.lists[fl][sl];
      while (b && b->next_free) b = b->next_free;
      for (; b; b = b->prev_free) {   // oldest first: the newest are the next to be taken again
        if (free_committed() <= keep) return;
        if (!top_only || region_of(b) == heap.top) decommit_inside(b, least);
      }
    }
  }
}

// Decides, after an operation under the lock, whether free pages go back. Two rules give the
// hysteresis. A heap that has shrunk (kShrunk times more bytes free than in use, and more than
// kTrimHigh) trims at once when a step more is free than the last trim left -- half the bytes in
// use but at least kTrimHigh, or kTrimLow once less than kTrimHigh is in use -- so that a heap
// emptying itself trims a few times, not at every free. Until it is nearly empty such a trim
// spares the older regions: they are likely to empty and go back whole, in one call and with no
// page given back one span at a time. While the heap has shrunk, frees skip the bins (binned
// blocks would pin their pages and keep space from merging) and each thread files its own bins
// when it next frees under the lock. Otherwise only memory that stayed free through a whole epoch
// of kEpoch operations goes back, and only when there is much of it (more than kIdleSlack plus
// 1/kIdleShare of the bytes in use), so a busy heap that frees and takes back the same memory pays
// no system call and no page faults. A trim keeps kTrimLow plus 1/kTrimShare of the bytes in use.
void pace_trim(bool freed) {
  size_t fc = free_committed();
  size_t keep = kTrimLow + heap.in_use / kTrimShare;
  bool shrunk = fc > kTrimHigh && fc / kShrunk > heap.in_use;
  if (shrunk != bool(heap.shrinking)) __atomic_store_n(&heap.shrinking, int(shrunk), __ATOMIC_RELAXED);
  if (fc < heap.epoch_low) heap.epoch_low = fc;
  if (fc < heap.trim_floor) heap.trim_floor = fc;
  bool nearly_empty = heap.in_use < kTrimHigh;
  size_t step = nearly_empty ? kTrimLow : heap.in_use / 2 > kTrimHigh ? heap.in_use / 2 : kTrimHigh;
  if (freed && shrunk && (fc > heap.trim_floor + step || (nearly_empty && heap.trimmed_top_only))) {
    trim(keep, !nearly_empty);
    heap.trimmed_top_only = !nearly_empty;
    heap.trim_floor = free_committed();
  } else if (++heap.epoch_ops >= kEpoch) {
    if (heap.epoch_low > keep + kIdleSlack + heap.in_use / kIdleShare) trim(fc - (heap.epoch_low - keep), false);
  } else {
    return;
  }
  heap.epoch_ops = 0;
  heap.epoch_low = free_committed();
}

// Takes the newest block of exactly `size` bytes (at most kBinMax) off its bin; NULL when it is empty.
inline Block* bin_take(Cache& c, size_t size) {
  Bin& bin = c.bins[size / W];
  Block* b = bin.head;
  if (b) {
    bin.head = b->next_free;
    --bin.count;
  }
  return b;
}

// Puts block `b` in use, of at most kBinMax bytes, onto its bin; false when the bin is full.
inline bool bin_put(Cache& c, Block* b, size_t size) {
  Bin& bin = c.bins[size / W];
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

// Takes block `b`, in use and of at most kBinMax bytes, off its bin in `c` and frees it into the
// classes; false when it is not binned there (the other binned blocks stay).
bool bin_release(Cache& c, Block* b) {
  Bin& bin = c.bins[block_size(b) / W];
  for (Block** link = &bin.head; *link; link = &(*link)->next_free) {
    if (*link != b) continue;
    *link = b->next_free;
    --bin.count;
    release_block(b);
    return true;
  }
  return false;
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
  char* end = bytes(b) + W + size + kHeadWords * W;   // the block and the head of what is cut off behind it
  char* next = bytes(next_phys(b));
  if (!ensure_committed(b, end < next ? end : next, next)) {
    insert_free(b);
    return nullptr;
  }
  trim_tag(b) = 0;   // its pages are committed again, as far as it is taken
  set_used(b);
  split_tail(b, size);
  heap.in_use += W + block_size(b);
  pace_trim(false);
  return payload(b);
}

// Gives back block `b` of `size` bytes that no bin takes. Under the lock.
void free_unbinned(Block* b, size_t size) {
  if (size >= kHugeMin) {
    Region* r = region_of_huge(b);
    drop_region(r, r->committed);
  } else {
    release_block(b);
    pace_trim(true);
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

// The cache of thread `id` when it lies in the first slot its id may take, as it nearly always
// does; else NULL. Needs no lock.
inline Cache* first_slot_cache(unsigned id) {
  ThreadSlot& t = heap.threads[slot_of(id, 0)];
  return __builtin_expect(__atomic_load_n(&t.owner, __ATOMIC_RELAXED) == id, 1) ? t.cache : nullptr;
}

inline Cache* cache_of(unsigned id) {
  if (Cache* c = first_slot_cache(id)) return c;
  return cache_probed(id);
}

// The cache of the calling thread, whose id is `id`, made on its first use and kept in the thread's
// own word; NULL when the slots its id may take are all held or memory is short. Under the lock.
Cache* claim_cache(unsigned id) {
  Cache* c = cache_of(id);
  for (unsigned k = 0; !c && k < kProbes; ++k) {
    ThreadSlot& t = heap.threads[slot_of(id, k)];
    if (t.owner) continue;
    c = static_cast<Cache*>(alloc_filed(block_size_for(sizeof(Cache)), nullptr));
    if (!c) return nullptr;
    *c = Cache();
    t.cache = c;
    __atomic_store_n(&t.owner, id, __ATOMIC_RELAXED);
  }
  if (c) set_thread_word(c);
  return c;
}

// Files the bins of the calling thread, whose id is `id`, and gives its cache back. Under the lock.
void retire_cache(unsigned id) {
  set_thread_word(nullptr);
  for (unsigned k = 0; k < kProbes; ++k) {
    ThreadSlot& t = heap.threads[slot_of(id, k)];
    if (t.owner != id) continue;
    bins_flush_all(t.cache);
    release_block(block_of(t.cache));
    pace_trim(true);
    __atomic_store_n(&t.owner, 0u, __ATOMIC_RELAXED);
    t.cache = nullptr;
    return;
  }
}

// A block of `size` bytes for the calling thread when the fast path found none: from its bin when
// its cache lies in another slot, else under the lock.
__attribute__((noinline)) void* alloc_locked(size_t size) {
  unsigned id = thread_id();
  Cache* c = cache_of(id);
  if (c && size <= kBinMax) {
    if (Block* b = bin_take(*c, size)) return payload(b);
  }
  lock();
  void* p = alloc_filed(size, c ? c : claim_cache(id));
  unlock();
  return p;
}

// Gives back block `b` for the calling thread when the fast path could not bin it: onto its bin when
// its cache lies in another slot, else under the lock.
__attribute__((noinline)) void free_locked(Block* b) {
  unsigned id = thread_id();
  size_t size = block_size(b);
  Cache* c = size <= kBinMax ? cache_of(id) : nullptr;
  if (c && !__atomic_load_n(&heap.shrinking, __ATOMIC_RELAXED) && bin_put(*c, b, size)) return;
  lock();
  if (heap.shrinking) {
    bins_flush_all(c ? c : cache_of(id));
  } else if (size <= kBinMax && !c && (c = claim_cache(id)) && bin_put(*c, b, size)) {
    unlock();
    return;
  }
  free_unbinned(b, size);
  unlock();
}

// The calling thread's cache, found the quickest way: in its own word where the system keeps one,
// else in the first slot its id may take, where a thread's cache nearly always is. NULL sends the
// caller out of line, where every slot is looked at and a cache is claimed.
__attribute__((always_inline)) inline Cache* quick_cache() {
  if (void* word = thread_word()) return static_cast<Cache*>(word);
  return first_slot_cache(thread_id());
}

// A block of `size` bytes for the calling thread: from its bin when it has one there, else under
// the lock.
__attribute__((always_inline)) inline void* alloc_block(size_t size) {
  if (size <= kBinMax) {
    if (Cache* c = quick_cache()) {
      if (Block* b = bin_take(*c, size)) return payload(b);
    }
  }
  return alloc_locked(size);
}

// Gives back block `p` for the calling thread: onto its bin when that has room, else under the lock.
__attribute__((always_inline)) inline void free_block(void* p) {
  Block* b = block_of(p);
  size_t size = block_size(b);
  if (size <= kBinMax && !__atomic_load_n(&heap.shrinking, __ATOMIC_RELAXED)) {
    if (Cache* c = quick_cache()) {
      if (bin_put(*c, b, size)) return;
    }
  }
  free_locked(b);
}

// Takes the free successor of `b` into it and cuts it back to `size` bytes; false when pages it
// gave back cannot be committed again.
bool absorb_next(Block* b, size_t size) {
  Block* n = next_phys(b);
  char* end = bytes(b) + W + size + kHeadWords * W;
  char* limit = bytes(next_phys(n));
  if (!ensure_committed(n, end < limit ? end : limit, limit)) return false;
  size_t have = block_size(b);
  remove_free(n);
  b->size += W + block_size(n);
  set_used(b);
  split_tail(b, size);
  heap.in_use += block_size(b) - have;
  pace_trim(false);
  return true;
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
    heap.in_use -= have - block_size(b);
    pace_trim(true);
    return true;
  }
  Block* n = next_phys(b);
  if (c && !is_free(n) && block_size(n) <= kBinMax) bin_release(*c, n);   // binned here: free it where it lies
  size_t reach = have + (is_free(n) ? W + block_size(n) : 0);
  if (reach < size) {
    // The last block of the growing region: commit behind it.
    Block* s = heap.top ? sentinel_of(heap.top) : nullptr;
    if (!s || (n != s && !(is_free(n) && next_phys(n) == s))) return false;
    if (!extend_region(heap.top, n == s ? size - have : size - reach)) return false;
  }
  return absorb_next(b, size);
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
  size_t n = block_size_for(size);
  if (!n) return nullptr;
  void* p = alloc_block(n);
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
  size_t n = block_size_for(size);
  if (!n) return nullptr;
  Block* b = block_of(block);
  Cache* c = quick_cache();
  if (!c) c = cache_of(thread_id());
  lock();
  bool in_place = resize_in_place(b, n, c);
  unlock();
  if (in_place) return block;
  size_t old = block_size(b);
  void* moved = alloc_block(n);
  if (!moved) return nullptr;
  __builtin_memcpy(moved, block, old < n ? old : n);
  free_block(block);
  return moved;
}

void heap_thread_exit() {
  lock();
  retire_cache(thread_id());
  unlock();
}

void heap_release_all() {
  lock();
  set_thread_word(nullptr);
  while (heap.regions) drop_region(heap.regions, 0);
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
