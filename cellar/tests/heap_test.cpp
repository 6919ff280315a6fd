// heap_test.cpp -- the heap logic natively, over fake pages that AddressSanitizer guards: every
// byte outside committed memory is poisoned, so a write past a block or a region shows at once.
#include "fake_pages.h"
#include "heap.h"
#include "trace.h"
#include <gtest/gtest.h>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

using namespace cellar;

namespace {

const HeapApi kHeap = {heap_malloc, heap_free, heap_realloc};
const HeapApi kCheckedHeap = {heap_malloc, heap_free, heap_realloc, heap_check};

// Lets the quiet delay pass, as far as the heap's clock tells.
void let_delay_pass() { fake_pages.clock_ahead += 1000; }

class Heap : public testing::Test {
 protected:
  void TearDown() override {
    EXPECT_EQ(heap_stats().live_blocks, 0u);
    EXPECT_EQ(walk(), "");
    heap_release_all();
    EXPECT_EQ(fake_pages.reservations, 0u) << "a region was not returned";
    fake_pages = FakePages();
  }
};

bool aligned(const void* p) { return reinterpret_cast<uintptr_t>(p) % 4 == 0; }

TEST_F(Heap, ContractEdges) {
  EXPECT_EQ(heap_malloc(0), nullptr);
  heap_free(nullptr);
  EXPECT_EQ(heap_realloc(nullptr, 0), nullptr);
  void* p = heap_realloc(nullptr, 20);
  ASSERT_NE(p, nullptr);
  EXPECT_GE(heap_usable_size(p), 20u);
  EXPECT_EQ(heap_stats().live_blocks, 1u);
  EXPECT_EQ(heap_realloc(p, 0), nullptr);
  EXPECT_EQ(heap_stats().live_blocks, 0u);
  for (size_t n : {1, 2, 3, 5, 11, 12, 13, 255, 4097}) {
    void* q = heap_malloc(n);
    ASSERT_NE(q, nullptr);
    EXPECT_TRUE(aligned(q));
    EXPECT_GE(heap_usable_size(q), n < 12 ? 12 : n);
    std::memset(q, 0x55, heap_usable_size(q));   // the whole usable size is the caller's
    heap_free(q);
  }
}

TEST_F(Heap, SizesThatWouldWrapFail) {
  void* keep = heap_malloc(40);
  ASSERT_NE(keep, nullptr);
  std::memset(keep, 0x3C, 40);
  for (size_t n : {SIZE_MAX, SIZE_MAX - 3, SIZE_MAX - 15, SIZE_MAX - 65536, SIZE_MAX / 2 + 1}) {
    SCOPED_TRACE(n);
    EXPECT_EQ(heap_malloc(n), nullptr);
    EXPECT_EQ(heap_realloc(keep, n), nullptr);
  }
  for (int i = 0; i < 40; ++i) EXPECT_EQ(static_cast<unsigned char*>(keep)[i], 0x3C);
  heap_free(keep);
}

TEST_F(Heap, ReallocStaysInPlaceWhereItCan) {
  auto* small = static_cast<char*>(heap_malloc(100));
  std::memset(small, 's', 100);
  EXPECT_EQ(heap_realloc(small, heap_usable_size(small)), small) << "grows within its usable size";
  EXPECT_EQ(heap_realloc(small, 60), small) << "shrinks by less than half where it lies";
  for (int i = 0; i < 60; ++i) ASSERT_EQ(small[i], 's');
  // Spans too large for a thread's cache, two of them side by side (the one word of a header
  // between), so that a freed one merges at once.
  char* x[8];
  for (char*& p : x) p = static_cast<char*>(heap_malloc(150000));
  int k = 0;
  while (k < 7 && x[k + 1] != x[k] + heap_usable_size(x[k]) + sizeof(size_t)) ++k;
  ASSERT_LT(k, 7) << "no two blocks side by side";
  char* a = x[k];
  std::memset(a, 'a', 150000);
  heap_free(x[k + 1]);
  x[k + 1] = nullptr;
  EXPECT_EQ(heap_realloc(a, 270000), a) << "grows into its free neighbour";
  EXPECT_EQ(heap_realloc(a, 110000), a) << "shrinks where it lies";
  for (int i = 0; i < 110000; ++i) ASSERT_EQ(a[i], 'a');
  for (char* p : x) heap_free(p);
  auto* last = static_cast<char*>(heap_malloc(300000));   // cut from the region's free tail
  std::memset(last, 'z', 300000);
  EXPECT_EQ(heap_realloc(last, 900000), last) << "commits behind the last block";
  for (int i = 0; i < 300000; i += 997) ASSERT_EQ(last[i], 'z');
  heap_free(last);
  heap_free(small);
}

TEST_F(Heap, RandomTraceKeepsEveryBlockIntact) {
  EXPECT_EQ(run_trace(kHeap, 300000, 1500, 1), "");
  EXPECT_EQ(run_trace(kHeap, 100000, 40, 2), "");   // few slots: heavy reuse and merging
}

// The walker after every step: free lists, maps, the queue of free spans, the commit bitmap,
// every page's blocks and counts, each heap's lists. Pages are given back now and then (the
// clock jumps past the delay) and the system refuses commits for a while, so those paths run too.
TEST_F(Heap, EveryStructureHoldsAfterEachStepOfAStress) {
  for (uint64_t seed = 3; seed < 6; ++seed) {
    EXPECT_EQ(run_trace(kCheckedHeap, 6000, 300, seed), "") << "seed " << seed;
    let_delay_pass();
    heap_free(heap_malloc(8));
    EXPECT_EQ(walk(), "") << "after pages went back, seed " << seed;
  }
  struct Refusing {
    static void* malloc(size_t n) {
      heap_set_commit_limit(heap_stats().committed + (n % 3 ? 0 : 8192));
      void* p = heap_malloc(n);
      heap_set_commit_limit(0);
      return p ? p : heap_malloc(n);
    }
  };
  const HeapApi refusing = {Refusing::malloc, heap_free, heap_realloc, heap_check};
  EXPECT_EQ(run_trace(refusing, 6000, 300, 9), "");
}

TEST_F(Heap, FreePagesGoBackOnceTheyStayedFreeThroughTheQuietDelay) {
  std::vector<void*> blocks;
  trace_detail::Rng r{11};
  for (int i = 0; i < 40000; ++i) blocks.push_back(heap_malloc(1 + r.below(3000)));
  size_t peak = heap_stats().committed;
  for (void* p : blocks) heap_free(p);
  EXPECT_GT(heap_stats().committed, peak / 2) << "nothing goes back at the moment it is freed";
  for (int i = 0; i < 1000; ++i) heap_free(heap_malloc(100));
  EXPECT_GT(heap_stats().committed, peak / 2) << "nor at once when calls follow";
  let_delay_pass();
  void* p = heap_malloc(100);
  EXPECT_LE(heap_stats().committed, size_t(1) << 20) << "the first call after the delay gives all but 1 MB back";
  heap_free(p);
  EXPECT_EQ(walk(), "");
}

TEST_F(Heap, FreedMemoryIsReused) {
  // Every round takes the same space again: no new address space, and what the round committed
  // goes back once it has freed everything.
  trace_detail::Rng r{7};
  std::vector<void*> blocks;
  size_t reserved_after_first = 0, peak = 0;
  for (int round = 0; round < 50; ++round) {
    for (int i = 0; i < 2000; ++i) blocks.push_back(heap_malloc(1 + r.below(2000)));
    if (heap_stats().committed > peak) peak = heap_stats().committed;
    while (!blocks.empty()) {   // free in random order
      size_t i = r.below(static_cast<uint32_t>(blocks.size()));
      heap_free(blocks[i]);
      blocks[i] = blocks.back();
      blocks.pop_back();
    }
    if (round == 0) reserved_after_first = heap_stats().reserved;
    EXPECT_EQ(heap_stats().reserved, reserved_after_first) << "round " << round;
    let_delay_pass();
    heap_free(heap_malloc(1));
    EXPECT_LE(heap_stats().committed, size_t(1) << 20) << "round " << round << ", after the delay";
  }
  EXPECT_LE(peak, size_t(3) << 20) << "2000 blocks of at most 2000 bytes";
}

TEST_F(Heap, FreedSmallBlocksServeAgainAndTheirPagesMergeWhenTheSystemRefusesMore) {
  // A thread that takes and frees blocks of one size, a few at a time, runs on the page it has.
  std::vector<void*> few(5);
  for (void*& p : few) p = heap_malloc(40);
  size_t committed = heap_stats().committed;
  for (int round = 0; round < 10000; ++round) {
    for (void*& p : few) heap_free(p);
    for (void*& p : few) p = heap_malloc(37 + round % 4);
  }
  EXPECT_EQ(heap_stats().committed, committed) << "freed blocks of the size serve again";
  for (void* p : few) heap_free(p);
  // Fill the commit limit with small blocks of every size and free them: the freed space must
  // serve one large block, which it can only once the pages kept for reuse have merged.
  heap_set_commit_limit(1 << 20);
  std::vector<void*> blocks;
  for (size_t i = 0;; ++i) {
    void* p = heap_malloc(12 + (i % 130) * 4);
    if (!p) break;
    blocks.push_back(p);
  }
  EXPECT_GT(blocks.size(), 3000u);
  for (void* p : blocks) heap_free(p);
  void* big = heap_malloc(1000000);
  EXPECT_NE(big, nullptr);
  EXPECT_LE(heap_stats().committed, size_t(1) << 20);
  heap_free(big);
  heap_set_commit_limit(0);
}

TEST_F(Heap, ExhaustionFailsCleanly) {
  heap_set_commit_limit(1 << 20);
  trace_detail::Rng r{3};
  std::vector<std::pair<unsigned char*, size_t>> blocks;
  for (;;) {
    size_t n = 1 + r.below(3000);
    auto* p = static_cast<unsigned char*>(heap_malloc(n));
    if (!p) break;
    std::memset(p, uint8_t(blocks.size()), n);
    blocks.push_back({p, n});
  }
  EXPECT_GT(blocks.size(), 300u);
  EXPECT_LE(heap_stats().committed, size_t(1) << 20);
  EXPECT_EQ(heap_realloc(blocks[0].first, 900000), nullptr);
  EXPECT_EQ(heap_malloc(2 << 20), nullptr);
  for (size_t i = 0; i < blocks.size(); ++i)
    for (size_t j = 0; j < blocks[i].second; ++j) ASSERT_EQ(blocks[i].first[j], uint8_t(i));
  heap_free(blocks[5].first);
  EXPECT_NE(blocks[5].first = static_cast<unsigned char*>(heap_malloc(blocks[5].second)), nullptr);
  for (auto& b : blocks) heap_free(b.first);
  heap_set_commit_limit(0);
}

TEST_F(Heap, RefusedAddressSpaceFailsCleanly) {
  fake_pages.reserve_limit = 20 << 20;
  void* small = heap_malloc(100);   // the first 16 MB region
  ASSERT_NE(small, nullptr);
  EXPECT_EQ(heap_malloc(8 << 20), nullptr);
  void* fits = heap_malloc(2 << 20);   // its own, smaller reservation
  EXPECT_NE(fits, nullptr);
  heap_free(fits);
  heap_free(small);
}

TEST_F(Heap, FailAtCountsAllocationPoints) {
  size_t start = heap_stats().allocations;
  heap_fail_at(3);
  void* a = heap_malloc(10);
  void* b = heap_realloc(nullptr, 10);
  EXPECT_NE(a, nullptr);
  EXPECT_NE(b, nullptr);
  std::memset(a, 'q', 10);
  EXPECT_EQ(heap_realloc(a, 5000), nullptr) << "the third point fails";
  EXPECT_EQ(static_cast<char*>(a)[9], 'q');
  void* c = heap_malloc(10);
  EXPECT_NE(c, nullptr) << "once only";
  EXPECT_EQ(heap_stats().allocations - start, 4u);
  heap_malloc(0);
  heap_realloc(c, 0);
  EXPECT_EQ(heap_stats().allocations - start, 4u) << "size 0 is no allocation point";
  heap_free(a);
  heap_free(b);
}

TEST_F(Heap, LargeBlocksHaveRegionsOfTheirOwn) {
  void* small = heap_malloc(10);
  size_t reserved = heap_stats().reserved;
  auto* big = static_cast<unsigned char*>(heap_malloc(3 << 20));
  ASSERT_NE(big, nullptr);
  EXPECT_GT(heap_stats().reserved, reserved);
  std::memset(big, 0x77, 3 << 20);
  size_t committed = heap_stats().committed;
  EXPECT_EQ(heap_realloc(big, 2 << 20), big) << "shrinks in place";
  EXPECT_LT(heap_stats().committed, committed) << "and gives the tail pages back";
  EXPECT_EQ(heap_realloc(big, (2 << 20) + 10000), big) << "regrows within its reservation";
  big = static_cast<unsigned char*>(heap_realloc(big, 6 << 20));
  ASSERT_NE(big, nullptr);
  for (size_t i = 0; i < (2 << 20); i += 4093) ASSERT_EQ(big[i], 0x77);
  big = static_cast<unsigned char*>(heap_realloc(big, 100));   // back to a shared region
  ASSERT_NE(big, nullptr);
  EXPECT_EQ(heap_stats().reserved, reserved);
  EXPECT_EQ(big[99], 0x77);
  heap_free(big);
  void* again = heap_malloc(5 << 20);
  heap_free(again);
  EXPECT_EQ(heap_stats().reserved, reserved);
  heap_free(small);
}

TEST_F(Heap, ReleaseAllReturnsEveryRegion) {
  for (int i = 0; i < 12000; ++i) ASSERT_NE(heap_malloc(4000), nullptr);   // three shared regions
  ASSERT_NE(heap_malloc(2 << 20), nullptr);
  EXPECT_GE(fake_pages.reservations, 4u);
  heap_release_all();
  EXPECT_EQ(fake_pages.reservations, 0u);
  EXPECT_EQ(heap_stats().live_blocks, 0u);
  EXPECT_NE(heap_malloc(10), nullptr) << "and starts again empty";
  heap_release_all();
}

}  // namespace
