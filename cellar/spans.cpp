// spans.cpp -- a two-level segregated-fit heap of spans over the shared regions.
//
// Block layout (W is one machine word, 4 bytes in the 32-bit build):
//
//   ... | prev_phys | size+flags | payload (size bytes) ........................ | next block
//         ^ the last word of the previous block's payload, meaningful only while that block is free
//
// A `Block*` points at its prev_phys word; the caller's address is two words further on, and the
// next block starts at block + W + size, so a block in use costs one word of header. Flag bit 0
// marks a free block (a block in use never has it: the small-block pages tag their own headers
// with it), bit 1 a free predecessor. Free blocks keep their list links in the first payload
// words and their own address in the last one (the next block's prev_phys).
//
// Every shared region starts with its Region record; its committed part ends in a sentinel block
// of size 0 that is always in use, so merging stops there and growth turns the old sentinel into
// free space. Free blocks are filed by size in classes: below kSmall one class per word, above it
// 32 classes between consecutive powers of two, with a bitmap per level, so finding and filing
// are O(1).
//
// A free block of kQueueMin bytes or more may hold whole pages: it stands in a queue, oldest
// first, until its pages are given back (its first kHeadWords words and the page of its
// successor's header stay committed). Taking it off its list takes it off the queue; merging
// queues the result afresh, stamped with the clock (read only for such blocks).
#include "spans.h"
#include "regions.h"
#include "threads.h"
#include <stddef.h>

namespace cellar {

SpanTotals spans;

namespace {

const size_t kFree = 1, kPrevFree = 2, kFlags = 3;
const size_t kSlLog = 5, kSlCount = 1u << kSlLog;     // second-level classes per power of two
const size_t kFlShift = kSlLog + (W == 8 ? 3 : 2);    // log2(kSmall)
const size_t kSmall = size_t(1) << kFlShift;          // below: one class per word
const size_t kFlCount = 32 - kFlShift + 1;            // free blocks stay below 4 GB
const size_t kCommitStep = 16 * kPageSize;            // frontier pages committed at a time
const size_t kQueueMin = 2 * kPageSize;               // free blocks that may hold a whole page
const size_t kHeadWords = 8;                          // words of a queued block always committed

struct Block {
  Block* prev_phys;
  size_t size;
  Block* next_free;   // the rest exists only while the block is free, the queue fields only in
  Block* prev_free;   // blocks of kQueueMin bytes or more
  size_t stamp;
  Block* q_next;
  Block* q_prev;
  size_t queued;
};

struct Lists {
  uint32_t fl_map;
  uint32_t sl_map[kFlCount];
  Block* lists[kFlCount][kSlCount];
  Block* q_head;   // oldest
  Block* q_tail;
  Region* top;     // the newest shared region: the one that grows
};
Lists f;

// A shared region's header holds its maps; a dedicated one's stops before them.
const size_t kHeader = (sizeof(Region) + W - 1) & ~(W - 1);
const size_t kHugeHeader = (offsetof(Region, pages) + W - 1) & ~(W - 1);
const size_t kRegionOverhead = kHeader + 3 * W;   // header, the first block's size word, sentinel
const size_t kHugeOverhead = kHugeHeader + 3 * W;

// The size word of a block in use may be read by the thread holding the block (its usable size,
// outside the lock) while the lock holder sets or clears the kPrevFree flag of that word (its
// predecessor was freed or taken): the two sides access it as relaxed atomics, plain word moves on
// the machine.
inline size_t block_size(const Block* b) { return __atomic_load_n(&b->size, __ATOMIC_RELAXED) & ~kFlags; }
inline bool is_free(const Block* b) { return b->size & kFree; }
inline bool prev_is_free(const Block* b) { return b->size & kPrevFree; }
inline void* payload(Block* b) { return bytes(b) + 2 * W; }
inline Block* block_of(const void* p) { return reinterpret_cast<Block*>(bytes(const_cast<void*>(p)) - 2 * W); }
inline Block* next_phys(Block* b) { return reinterpret_cast<Block*>(bytes(b) + W + block_size(b)); }
inline Block* first_block(Region* r) { return reinterpret_cast<Block*>(bytes(r) + (r->shared ? kHeader : kHugeHeader)); }
inline Block* sentinel_of(Region* r) { return reinterpret_cast<Block*>(bytes(r) + r->committed - 2 * W); }
inline bool is_huge(const Block* b) { return block_size(b) >= kHugeMin; }
inline Region* region_of_huge(Block* b) { return reinterpret_cast<Region*>(bytes(b) - kHugeHeader); }
inline bool fills_region(Block* b, Region* r) { return b == first_block(r) && next_phys(b) == sentinel_of(r); }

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

inline void set_prev_flag(Block* b, bool free) {
  size_t size = b->size;
  __atomic_store_n(&b->size, free ? size | kPrevFree : size & ~kPrevFree, __ATOMIC_RELAXED);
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

// Queues free block `b` as the newest, stamped with the clock.
void enqueue(Block* b) {
  if (block_size(b) < kQueueMin) return;
  uint32_t now = tick_ms();
  if (f.q_tail && int32_t(now - uint32_t(f.q_tail->stamp)) < 0) now = uint32_t(f.q_tail->stamp);   // read by another thread
  b->stamp = now;
  b->q_next = nullptr;
  b->q_prev = f.q_tail;
  if (f.q_tail) f.q_tail->q_next = b;
  else f.q_head = b;
  f.q_tail = b;
  b->queued = 1;
}

void dequeue(Block* b) {
  if (block_size(b) < kQueueMin || !b->queued) return;
  if (b->q_prev) b->q_prev->q_next = b->q_next;
  else f.q_head = b->q_next;
  if (b->q_next) b->q_next->q_prev = b->q_prev;
  else f.q_tail = b->q_prev;
  b->queued = 0;
}

void insert_free(Block* b) {
  unsigned fl, sl;
  class_of(block_size(b), &fl, &sl);
  Block* head = f.lists[fl][sl];
  b->next_free = head;
  b->prev_free = nullptr;
  if (head) head->prev_free = b;
  f.lists[fl][sl] = b;
  f.fl_map |= 1u << fl;
  f.sl_map[fl] |= 1u << sl;
  if (block_size(b) >= kQueueMin) b->queued = 0;
}

// Takes free block `b` off its list and off the queue.
void remove_free(Block* b) {
  dequeue(b);
  unsigned fl, sl;
  class_of(block_size(b), &fl, &sl);
  if (b->next_free) b->next_free->prev_free = b->prev_free;
  if (b->prev_free) {
    b->prev_free->next_free = b->next_free;
    return;
  }
  f.lists[fl][sl] = b->next_free;
  if (!b->next_free) {
    f.sl_map[fl] &= ~(1u << sl);
    if (!f.sl_map[fl]) f.fl_map &= ~(1u << fl);
  }
}

// Files free block `b` and queues it.
inline void file(Block* b) {
  insert_free(b);
  enqueue(b);
}

// The first filed block in class (fl, sl) or any larger class; NULL when there is none.
Block* find_from(unsigned fl, unsigned sl) {
  uint32_t sl_map = f.sl_map[fl] & (~0u << sl);
  if (!sl_map) {
    uint32_t fl_map = fl + 1 < 32 ? f.fl_map & (~0u << (fl + 1)) : 0;
    if (!fl_map) return nullptr;
    fl = ffs32(fl_map);
    sl_map = f.sl_map[fl];
  }
  return f.lists[fl][ffs32(sl_map)];
}

// A free block of at least `size` bytes, taken off its list; NULL when none is filed. The head of
// the request's own class is tried first (small classes are exact); otherwise the search starts one
// class up, where every block fits.
Block* take_free(size_t size) {
  unsigned fl, sl;
  class_of(size, &fl, &sl);
  Block* b = f.lists[fl][sl];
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
  file(tail);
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

// Gives back the pages inside free block `b`, taken off the queue: all but those holding its first
// kHeadWords words and its successor's header. A shared region it fills goes back whole, unless
// it is the one that grows.
void give_back_block(Block* b) {
  dequeue(b);
  Region* r = region_of(b);
  if (r != f.top && fills_region(b, r)) {
    remove_free(b);
    region_drop(r);
    return;
  }
  size_t from = (size_t(bytes(b) - bytes(r)) + kHeadWords * W + kPageSize - 1) / kPageSize;
  size_t to = size_t(bytes(next_phys(b)) - bytes(r)) / kPageSize;
  if (from < to) region_decommit(r, from, to);
}

// Gives back the oldest free pages until `need` more bytes can be committed within `budget` bytes
// committed in the shared regions (or no queued span is left).
void trim_to(size_t budget, size_t need) {
  while (f.q_head && regions.shared_committed + need > budget) give_back_block(f.q_head);
}

// Makes bytes [from, to) of a shared region committed where pages were given back, and while at it
// up to kCommitStep bytes from `from` on if they lie before `limit` (the end of the free space being
// taken), so that a block carved off piece by piece does not cost a system call per page. False
// when the system refuses.
bool ensure_committed(const void* from, const void* to, const void* limit, size_t budget) {
  if (!regions.holes) return true;
  Region* r = region_of(from);
  size_t start = size_t(bytes(const_cast<void*>(from)) - bytes(r));
  size_t end = size_t(bytes(const_cast<void*>(to)) - bytes(r));
  size_t most = size_t(bytes(const_cast<void*>(limit)) - bytes(r));
  size_t ahead = start + kCommitStep < most ? start + kCommitStep : most;
  // Only within the budget: pages committed ahead past it would push as many others out.
  if (ahead > end && regions.shared_committed + (ahead - start) <= budget) end = ahead;
  size_t first = start / kPageSize, last = (end + kPageSize - 1) / kPageSize;
  size_t missing = 0;
  for (size_t page = first; page < last; ++page) missing += !page_committed(r, page);
  if (!missing) return true;
  trim_to(budget, missing * kPageSize);
  return region_recommit(r, first, last);
}

// Commits at least `need` more bytes at the end of region `r`, in steps of kCommitStep where the
// reservation and the system allow. The new space, merged with a free last block, is filed and
// returned; NULL when the region cannot grow that far.
Block* extend_region(Region* r, size_t need, size_t budget) {
  size_t room = r->reserved - r->committed;
  need = round_up(need, kPageSize);
  if (need > room) return nullptr;
  size_t step = need >= kCommitStep ? need : kCommitStep < room ? kCommitStep : room;
  if (step > need && regions.shared_committed + step > budget) step = need;   // as in ensure_committed
  trim_to(budget, step);
  Block* b = sentinel_of(r);   // the old sentinel heads the new space
  if (!region_extend(r, step) && (step == need || !region_extend(r, need))) return nullptr;
  b->size = size_t(bytes(sentinel_of(r)) - bytes(b) - W) | (b->size & kPrevFree);
  sentinel_of(r)->size = 0;
  b = merge(b);
  set_free(b);
  file(b);
  return b;
}

// Lays out region `r` as one block and its sentinel.
Block* lay_out(Region* r) {
  Block* b = first_block(r);
  b->size = size_t(bytes(sentinel_of(r)) - bytes(b) - W);
  sentinel_of(r)->size = 0;
  return b;
}

// A free block of at least `size` bytes made from new address space, not on any list. The newest
// region grows first; when it is full, a new one is reserved and the old one's tail stays filed.
Block* grow(size_t size, size_t budget) {
  if (Region* r = f.top) {
    Block* s = sentinel_of(r);
    Block* last = prev_is_free(s) ? s->prev_phys : nullptr;
    size_t have = last ? block_size(last) : 0;
    Block* b = have >= size ? last : extend_region(r, last ? size - have : size + W, budget);
    if (b) {
      remove_free(b);
      return b;
    }
  }
  size_t commit = round_up(size + kRegionOverhead, kPageSize);
  if (commit < kCommitStep) commit = kCommitStep;
  trim_to(budget, commit);
  Region* r = region_new(kRegionSize, commit, true);
  if (!r) r = region_new(round_up(commit, kReserveGrain), commit, true);   // short of address space
  if (!r) return nullptr;
  f.top = r;
  Block* b = lay_out(r);
  set_free(b);
  return b;
}

void* huge_alloc(size_t size) {
  size_t commit = round_up(size + kHugeOverhead, kPageSize);
  if (commit < size) return nullptr;
  Region* r = region_new(round_up(commit, kReserveGrain), commit, false);
  if (!r) return nullptr;
  Block* b = lay_out(r);
  spans.huge += 1;
  return payload(b);
}

// Resizes the block of dedicated region `r` within its reservation; false when it does not fit.
bool huge_resize(Region* r, size_t size) {
  size_t want = round_up(size + kHugeOverhead, kPageSize);
  if (want > r->reserved) return false;
  if (want > r->committed && !region_extend(r, want - r->committed)) return false;
  if (want < r->committed) region_shrink(r, want);
  lay_out(r);
  return true;
}

// Takes the free successor of `b` into it and cuts it back to `size` bytes; false when pages it
// gave back cannot be committed again.
bool absorb_next(Block* b, size_t size, size_t budget) {
  Block* n = next_phys(b);
  char* end = bytes(b) + W + size + kHeadWords * W;
  char* limit = bytes(next_phys(n));
  remove_free(n);
  if (!ensure_committed(n, end < limit ? end : limit, limit, budget)) {
    file(n);
    return false;
  }
  size_t have = block_size(b);
  b->size += W + block_size(n);
  set_used(b);
  split_tail(b, size);
  spans.in_use += block_size(b) - have;
  if (spans.in_use > spans.in_use_high) spans.in_use_high = spans.in_use;
  return true;
}

// Puts free block `b`, off its list, in use as a block of `size` bytes: commits the pages it needs
// and files what is cut off behind it. NULL when the system refuses (`b` is filed again).
void* put_in_use(Block* b, size_t size, size_t budget) {
  char* end = bytes(b) + W + size + kHeadWords * W;   // the block and the head of what is cut off behind it
  char* next = bytes(next_phys(b));
  if (!ensure_committed(b, end < next ? end : next, next, budget)) {
    b->size |= kFree;
    b = merge(b);
    set_free(b);
    file(b);
    return nullptr;
  }
  set_used(b);
  split_tail(b, size);
  spans.in_use += W + block_size(b);
  if (spans.in_use > spans.in_use_high) spans.in_use_high = spans.in_use;
  return payload(b);
}

}  // namespace

size_t span_free_committed() { return regions.shared_committed - spans.in_use; }

void* span_alloc(size_t size, size_t budget) {
  if (size > kNormalMax) return huge_alloc(size);
  Block* b = take_free(size);
  if (!b) b = grow(size, budget);
  return b ? put_in_use(b, size, budget) : nullptr;
}

void* span_alloc_pages(size_t page_bytes, size_t budget) {
  // Room for the block, for a free block of its own in front of it, and to reach the next page.
  size_t size = page_bytes + kPageSize + W + kMinSize;
  Block* b = take_free(size);
  if (!b) b = grow(size, budget);
  if (!b) return nullptr;
  char* at = reinterpret_cast<char*>(round_up(reinterpret_cast<size_t>(payload(b)), kPageSize));
  size_t gap = size_t(at - bytes(payload(b)));
  if (gap && gap < W + kMinSize) at += kPageSize, gap += kPageSize;
  if (gap) {   // the space in front stands as a free block of its own
    size_t have = block_size(b);
    Block* rest = block_of(at);
    b->size = (gap - W) | (b->size & kFlags);   // still free, not yet filed
    rest->size = have - gap;                    // predecessor free, set below
    set_free(b);
    file(b);
    b = rest;
    b->size |= kPrevFree;
  }
  return put_in_use(b, page_bytes, budget);
}

namespace {

// Frees block `p` and returns the free block it became part of, filed and queued; NULL for a
// block with a region of its own, which is gone.
Block* release(void* p) {
  Block* b = block_of(p);
  if (is_huge(b)) {
    spans.huge -= 1;
    region_drop(region_of_huge(b));
    return nullptr;
  }
  spans.in_use -= W + block_size(b);
  b->size |= kFree;
  b = merge(b);
  set_free(b);
  file(b);
  return b;
}

}  // namespace

void span_free(void* p) { release(p); }

void span_free_now(void* p) {
  Block* b = release(p);
  if (b && block_size(b) >= kQueueMin && b->queued) give_back_block(b);
}

bool span_resize(void* p, size_t size, size_t budget) {
  Block* b = block_of(p);
  if (is_huge(b)) return size > kNormalMax && huge_resize(region_of_huge(b), size);
  if (size > kNormalMax) return false;
  size_t have = block_size(b);
  if (size <= have) {
    split_tail(b, size);
    spans.in_use -= have - block_size(b);
    return true;
  }
  Block* n = next_phys(b);
  size_t reach = have + (is_free(n) ? W + block_size(n) : 0);
  if (reach < size) {
    // The last block of the growing region: commit behind it.
    Block* s = f.top ? sentinel_of(f.top) : nullptr;
    if (!s || (n != s && !(is_free(n) && next_phys(n) == s))) return false;
    if (!extend_region(f.top, n == s ? size - have : size - reach, budget)) return false;
  }
  return absorb_next(b, size, budget);
}

size_t span_usable(const void* p) { return block_size(block_of(p)); }

void span_give_back(uint32_t before) {
  while (f.q_head && int32_t(before - uint32_t(f.q_head->stamp)) > 0) give_back_block(f.q_head);
}

void spans_reset() {
  f = Lists();
  spans = SpanTotals();
}

#ifdef CELLAR_TEST_HOOKS
// The walker of the test build.
const char* spans_check() {
  size_t free_seen = 0, queued_seen = 0, in_use = 0, holes = 0, shared_committed = 0, huge = 0;
  for (Region* r = regions.list; r; r = r->next) {
    if (!r->shared) {
      Block* b = first_block(r);
      if (!is_huge(b) || is_free(b) || next_phys(b) != sentinel_of(r)) return "a dedicated region's block";
      ++huge;
      continue;
    }
    for (size_t page = 0; page < r->committed / kPageSize; ++page) {
      if (page_committed(r, page)) shared_committed += kPageSize;
      else ++holes;
    }
    bool prev_free = false;
    Block* prev = nullptr;
    Block* s = sentinel_of(r);
    for (Block* b = first_block(r);; b = next_phys(b)) {
      if (bytes(b) < bytes(first_block(r)) || bytes(b) > bytes(s)) return "a block runs past its region";
      size_t at = size_t(bytes(b) - bytes(r));
      if (!page_committed(r, at / kPageSize) || !page_committed(r, (at + W) / kPageSize)) return "a block header on a page given back";
      if (prev_is_free(b) != prev_free) return "a free-predecessor flag is wrong";
      if (prev_free && b->prev_phys != prev) return "a free block's back link is wrong";
      if (b == s) {
        if (block_size(b) || is_free(b)) return "the sentinel is not an empty block in use";
        break;
      }
      if (is_free(b)) {
        if (prev_free) return "two free blocks lie side by side";
        if (block_size(b) < kMinSize) return "a free block is too small";
        ++free_seen;
        if (block_size(b) >= kQueueMin) {
          size_t head_end = at + kHeadWords * W;
          for (size_t page = at / kPageSize; page <= (head_end - 1) / kPageSize; ++page)
            if (!page_committed(r, page)) return "a free block's head words were given back";
          if (b->queued) ++queued_seen;
        }
      } else {
        if (is_huge(b)) return "a huge block in a shared region";
        in_use += W + block_size(b);
        size_t end = at + 2 * W + block_size(b);
        for (size_t page = at / kPageSize; page < (end + kPageSize - 1) / kPageSize; ++page)
          if (!page_committed(r, page)) return "a block in use lies on a page given back";
      }
      prev_free = is_free(b);
      prev = b;
    }
  }
  size_t listed = 0;
  for (unsigned fl = 0; fl < kFlCount; ++fl) {
    if (bool(f.fl_map & (1u << fl)) != bool(f.sl_map[fl])) return "the first-level map disagrees";
    for (unsigned sl = 0; sl < kSlCount; ++sl) {
      Block* head = f.lists[fl][sl];
      if (bool(f.sl_map[fl] & (1u << sl)) != bool(head)) return "a second-level map disagrees";
      Block* back = nullptr;
      for (Block* b = head; b; b = b->next_free) {
        unsigned bfl, bsl;
        class_of(block_size(b), &bfl, &bsl);
        if (!is_free(b) || bfl != fl || bsl != sl) return "a listed block is in use or in another class";
        if (b->prev_free != back) return "a free list's back link is wrong";
        back = b;
        if (++listed > free_seen) return "a free list holds more blocks than the regions";
      }
    }
  }
  if (listed != free_seen) return "a free block is on no list";
  size_t queued = 0;
  Block* back = nullptr;
  for (Block* b = f.q_head; b; b = b->q_next) {
    if (!is_free(b) || block_size(b) < kQueueMin || !b->queued) return "a queued block is not a queued free block";
    if (b->q_prev != back) return "the queue's back link is wrong";
    if (back && int32_t(uint32_t(b->stamp) - uint32_t(back->stamp)) < 0) return "the queue is out of order";
    back = b;
    if (++queued > queued_seen) return "the queue holds more blocks than are marked";
  }
  if (back != f.q_tail) return "the queue's tail is wrong";
  if (queued != queued_seen) return "a block marked queued is not in the queue";
  if (in_use != spans.in_use) return "the bytes in use disagree with the blocks";
  if (huge != spans.huge) return "the count of huge blocks disagrees";
  if (holes != regions.holes || shared_committed != regions.shared_committed) return "the commit bitmap disagrees with the counts";
  size_t committed = shared_committed, reserved = 0;
  for (Region* r = regions.list; r; r = r->next) {
    reserved += r->reserved;
    if (!r->shared) committed += r->committed;
  }
  if (committed != regions.committed || reserved != regions.reserved) return "the committed or reserved total disagrees";
  return nullptr;
}

#endif

}  // namespace cellar
