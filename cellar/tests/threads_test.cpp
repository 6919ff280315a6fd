// threads_test.cpp -- the heap logic from several threads at once (built natively under
// AddressSanitizer and, in the tsan preset, under ThreadSanitizer): blocks made, grown, checked and
// freed, many of them freed by another thread than the one that made them. Each block carries a
// pattern drawn from its own seed, so a block handed out twice or freed early shows as a wrong byte,
// and ThreadSanitizer reports any access to the heap's shared state that the lock does not order.
#include "fake_pages.h"
#include "heap.h"
#include "rng.h"
#include <gtest/gtest.h>
#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

using namespace cellar;

namespace {

const unsigned kSlots = 64, kMailboxes = 16;

struct Block {
  unsigned char* p = nullptr;
  size_t size = 0;
  uint8_t seed = 0;
};

uint8_t byte_at(const Block& b, size_t i) { return uint8_t(b.seed + i * 13); }

void fill(Block& b, size_t from) {
  for (size_t i = from; i < b.size; ++i) b.p[i] = byte_at(b, i);
}

bool intact(const Block& b, size_t upto) {
  for (size_t i = 0; i < upto; ++i)
    if (b.p[i] != byte_at(b, i)) return false;
  return true;
}

// Mostly string-sized blocks, some of a few pages, now and then one with a region of its own.
size_t random_size(Rng& r) {
  uint32_t k = r.below(1000);
  if (k < 900) return 1 + r.below(280 * 2);
  if (k < 998) return 1 + r.below(16384);
  return (1u << 20) + r.below(1u << 19);
}

struct Shared {
  std::atomic<Block*> boxes[kMailboxes] = {};
  std::atomic<int> faults{0}, failures{0};
};

void check_free(Block& b, Shared& shared) {
  if (b.p && !intact(b, b.size)) ++shared.faults;
  heap_free(b.p);
  b = Block();
}

void work(Shared& shared, unsigned steps, uint64_t seed) {
  Rng r{seed};
  std::vector<Block> slots(kSlots);
  for (unsigned step = 0; step < steps; ++step) {
    Block& b = slots[r.below(kSlots)];
    uint32_t op = r.below(8);
    if (!b.p) {
      b.size = random_size(r);
      b.seed = uint8_t(r.next());
      b.p = static_cast<unsigned char*>(heap_malloc(b.size));
      if (!b.p) ++shared.failures;
      else fill(b, 0);
    } else if (op < 4) {
      check_free(b, shared);
    } else if (op < 6) {
      size_t size = op == 4 ? b.size + 1 + r.below(64) : random_size(r);
      auto* q = static_cast<unsigned char*>(heap_realloc(b.p, size));
      if (!q) {
        ++shared.failures;
        continue;
      }
      b.p = q;
      size_t kept = size < b.size ? size : b.size;
      if (!intact(b, kept)) ++shared.faults;
      b.size = size;
      fill(b, kept);
    } else {
      // Hand the block to another thread and free what that one left.
      Block* theirs = shared.boxes[r.below(kMailboxes)].exchange(new Block(b));
      b = Block();
      if (!theirs) continue;
      check_free(*theirs, shared);
      delete theirs;
    }
  }
  for (Block& b : slots) check_free(b, shared);
  heap_thread_exit();
}

TEST(HeapThreads, BlocksSurviveThreadsThatFreeEachOthersBlocks) {
  struct Case {
    unsigned threads, steps;
    bool by_id;   // the system keeps no word per thread: every thread's heap is found by its id
  };
  const Case cases[] = {{2, 100000, false}, {4, 60000, false}, {8, 30000, false}, {4, 60000, true}};
  for (const Case& c : cases) {
    fake_pages.no_thread_word = c.by_id;
    Shared shared;
    std::string name = std::to_string(c.threads) + (c.by_id ? " threads, heaps by id" : " threads");
    std::vector<std::thread> threads;
    for (unsigned i = 0; i < c.threads; ++i) threads.emplace_back(work, std::ref(shared), c.steps, 0x9E3779B97F4A7C15ull * (i + 1));
    for (std::thread& t : threads) t.join();
    for (auto& box : shared.boxes) {
      Block* b = box.exchange(nullptr);
      if (!b) continue;
      check_free(*b, shared);
      delete b;
    }
    EXPECT_EQ(shared.faults, 0) << name << ": blocks whose contents changed";
    EXPECT_EQ(shared.failures, 0) << name << ": allocations that failed";
    EXPECT_EQ(heap_stats().live_blocks, 0u) << name << ": blocks left behind";
    EXPECT_EQ(walk(), "") << name;
  }
  fake_pages.no_thread_word = false;
  heap_release_all();
  EXPECT_EQ(fake_pages.reservations, 0u);
}

}  // namespace
