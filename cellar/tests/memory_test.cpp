// memory_test.cpp -- the test build of cellar.dll gives memory back: once a client has freed
// everything and the quiet delay has passed, at most 1 MB stays committed after its next call,
// whatever the mix of blocks and threads was; the three workloads of bench/heap, over several
// seeds, never commit more than 1.3 times their most live bytes; and a client that frees and takes
// back a large block in a loop is not made to pay for a decommit and a commit each time (the
// commit figure stays put through the loop). The consistency walker runs after every round.
#include "cellar_testing.h"
#include "policy.h"
#include "rng.h"
#include "workloads.h"
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

const unsigned kOneMb = 1u << 20;
const unsigned kPastQuietDelay = cellar::kRules.quiet_ms + 2 * 55 + 40;   // the delay, two coarse ticks and a margin

TestCellar& heap() {
  static TestCellar h = load_test_cellar();
  return h;
}

// Starts again from an empty heap, as a new process would: unloading the test build returns every
// region, and the next load begins afresh.
void fresh_heap() {
  FreeLibrary(heap().module);
  heap() = load_test_cellar();
}

// Allocates `count` blocks of sizes drawn by `size_of`, writes each one's ends, frees half of them
// at random and returns the rest.
template <class SizeOf>
std::vector<void*> fill(unsigned count, uint64_t seed, SizeOf size_of) {
  Rng r{seed};
  std::vector<void*> blocks;
  for (unsigned i = 0; i < count; ++i) {
    unsigned n = size_of(r);
    auto* p = static_cast<unsigned char*>(heap().malloc(n));
    if (!p) break;
    p[0] = p[n - 1] = 1;
    blocks.push_back(p);
  }
  for (size_t i = 0; i < blocks.size(); i += 2) {
    size_t k = r.below(static_cast<uint32_t>(blocks.size()));
    heap().free(blocks[k]);
    blocks[k] = blocks.back();
    blocks.pop_back();
  }
  return blocks;
}

unsigned small(Rng& r) { return 1 + r.below(256); }
unsigned mixed(Rng& r) {
  uint32_t k = r.below(100);
  return k < 90 ? 1 + r.below(256) : k < 99 ? 1 + r.below(4096) : 1 + r.below(65536);
}
unsigned large(Rng& r) { return kOneMb + r.below(kOneMb); }

// Waits out the quiet delay and makes one call, the first after it.
void first_call_after_delay() {
  Sleep(kPastQuietDelay);
  heap().free(heap().malloc(16));
}

struct Worker {
  unsigned (*size_of)(Rng&);
  std::vector<void*> kept;
  uint64_t seed;
};

unsigned long __stdcall fill_in_thread(void* argument) {
  Worker& w = *static_cast<Worker*>(argument);
  w.kept = fill(60000, w.seed, w.size_of);
  return 0;
}

TEST(CellarMemory, AtMostOneMegabyteStaysOnceEverythingIsFreed) {
  ASSERT_NE(heap().module, nullptr);
  struct Case {
    const char* name;
    unsigned (*size_of)(Rng&);
    unsigned count, threads;   // threads 0: the test's own thread, whose heap stays
  };
  const Case cases[] = {
      {"small blocks", small, 200000, 0},
      {"mixed blocks", mixed, 100000, 0},
      {"blocks with regions of their own", large, 12, 0},
      {"mixed blocks made by four threads, freed here", mixed, 0, 4},
  };
  unsigned live = heap().live_blocks();
  for (const Case& c : cases) {
    std::vector<void*> kept;
    size_t peak = 0;
    if (c.threads) {
      std::vector<Worker> workers(c.threads, Worker{c.size_of, {}, 0});
      std::vector<HANDLE> handles;
      for (unsigned i = 0; i < c.threads; ++i) {
        workers[i].seed = 77 + i;
        handles.push_back(CreateThread(nullptr, 0, fill_in_thread, &workers[i], 0, nullptr));
      }
      for (HANDLE t : handles) {
        WaitForSingleObject(t, INFINITE);
        CloseHandle(t);
      }
      for (Worker& w : workers) kept.insert(kept.end(), w.kept.begin(), w.kept.end());
    } else {
      kept = fill(c.count, 5, c.size_of);
    }
    peak = heap().committed();
    EXPECT_GT(peak, 4u * kOneMb) << c.name << ": the case should hold some memory";
    for (void* p : kept) heap().free(p);
    EXPECT_EQ(heap().live_blocks(), live) << c.name;
    EXPECT_EQ(heap().walk(), "") << c.name;
    first_call_after_delay();
    EXPECT_LE(heap().committed(), kOneMb) << c.name << ": committed at the peak " << peak;
    EXPECT_EQ(heap().walk(), "") << c.name;
  }
}

// The three workloads of bench/heap, each over several seeds from an empty heap (as the bench
// measures them, each in a new process), run whole: the commit figure sampled every 1,024
// operations never passes 1.3 times the most bytes the trace holds live, and once the trace has
// freed everything and the delay has passed, the next call leaves at most 1 MB committed.
TEST(CellarMemory, TheBenchWorkloadsCommitAtMostThreeTenthsMoreThanTheirMostLiveBytes) {
  ASSERT_NE(heap().module, nullptr);
  using namespace workloads;
  const unsigned kSeeds = 3, kSampleEvery = 1024;
  for (const Workload& w : kWorkloads) {
    for (unsigned k = 0; k < kSeeds; ++k) {
      Trace t = w.make(k);
      std::string name = std::string(t.name) + ", seed " + std::to_string(k);
      fresh_heap();
      ASSERT_NE(heap().module, nullptr);
      std::vector<unsigned char*> slot(t.slots);
      unsigned base = heap().committed(), high = base;
      for (unsigned i = 0; i < t.ops.size(); ++i) {
        const Op& op = t.ops[i];
        unsigned char*& p = slot[op.slot];
        if (op.kind == kFree) {
          heap().free(p);
          p = nullptr;
        } else {
          p = static_cast<unsigned char*>(op.kind == kMalloc ? heap().malloc(op.size) : heap().realloc(p, op.size));
          ASSERT_NE(p, nullptr) << name << ": step " << i;
          p[0] = p[op.size - 1] = 1;
        }
        if (i % kSampleEvery == 0 && heap().committed() > high) high = heap().committed();
      }
      double ratio = double(high - base) / double(t.peak_live);
      EXPECT_LE(ratio, 1.3) << name << ": most live bytes " << t.peak_live;
      EXPECT_EQ(heap().walk(), "") << name;
      first_call_after_delay();
      EXPECT_LE(heap().committed(), kOneMb) << name << ": left once all is freed and the delay has passed";
      EXPECT_EQ(heap().walk(), "") << name;
    }
  }
}

TEST(CellarMemory, FreeingAndTakingBackALargeBlockInALoopCommitsNothingMore) {
  ASSERT_NE(heap().module, nullptr);
  struct Case {
    const char* name;
    unsigned size, count;   // `count` blocks of `size` bytes, freed and taken back together
    bool resize;            // shrink and regrow by realloc instead of free and malloc
  };
  const Case cases[] = {
      {"300 KB freed and allocated again", 300u << 10, 1, false},
      {"900 KB freed and allocated again", 900u << 10, 1, false},
      {"200 KB shrunk to 16 bytes and grown back", 200u << 10, 1, true},
      // More bytes than the small blocks hold: a busy heap still keeps this slack.
      {"40 blocks of 100 KB freed and allocated again", 100u << 10, 40, false},
  };
  for (const Case& c : cases) {
    // Some blocks in use around them, as a program has.
    std::vector<void*> kept = fill(40000, 9, small);
    std::vector<void*> big(c.count);
    auto cycle = [&](bool take) {
      for (void*& p : big) {
        if (c.resize) p = heap().realloc(p, take ? c.size : 16);
        else if (take) p = heap().malloc(c.size);
        else heap().free(p);
      }
    };
    for (void*& p : big) p = heap().malloc(c.size);
    for (int i = 0; i < 3; ++i) {   // settles where the blocks live
      cycle(false);
      cycle(true);
    }
    // What stayed free from the fill goes back now, not in the loop: past the delay, enough calls
    // that leave the fast path for the thread to look at the clock (the first of them does only
    // while the heap is nearly empty).
    Sleep(kPastQuietDelay);
    for (unsigned i = 0; i < cellar::kRules.check_every; ++i) {
      cycle(false);
      cycle(true);
    }
    for (void* p : big) ASSERT_NE(p, nullptr) << c.name;
    unsigned committed = heap().committed();
    for (int i = 0; i < 200; ++i) {
      cycle(false);
      ASSERT_EQ(heap().committed(), committed) << c.name << ": given back in round " << i;
      cycle(true);
      for (void* p : big) ASSERT_NE(p, nullptr) << c.name;
      ASSERT_EQ(heap().committed(), committed) << c.name << ": committed again in round " << i;
    }
    for (void* p : big) heap().free(p);
    for (void* p : kept) heap().free(p);
    EXPECT_EQ(heap().walk(), "") << c.name;
  }
}

}  // namespace
