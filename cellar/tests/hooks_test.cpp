// hooks_test.cpp -- the test build of cellar.dll: the live-block count, fault injection and the
// commit limit, usable sizes, in-place resizing, exhaustion, a library importing cellar.dll
// bound to the test build, and the thread block used for the thread id and the thread's heap where it is there.
#include "cellar_testing.h"
#include "kitdll.h"
#include <gtest/gtest.h>
#include <cstring>
#include <vector>

namespace {

// Runs each test against one shared test build of the heap, loaded once for the suite. SetUp
// records the live-block count and TearDown requires the same count again, so a test has to free
// whatever it allocates. The tests count relative to that baseline and combine ordinary heap calls
// with the hooks that set a commit limit or plan a failure. Both settings live in the shared heap
// and would carry over into the next test if TearDown did not reset them.
class Hooks : public testing::Test {
 protected:
  static void SetUpTestSuite() { heap = new TestCellar(load_test_cellar()); }
  void SetUp() override {
    ASSERT_NE(heap->module, nullptr);
    ASSERT_TRUE(heap->usable_size && heap->set_limit);
    baseline = heap->live_blocks();
  }
  void TearDown() override {
    // A nonfatal check, so the two resets below still run when a block has leaked.
    EXPECT_EQ(heap->live_blocks(), baseline) << "a block was not freed";
    heap->set_limit(0);
    heap->fail_at(0);
  }
  static TestCellar* heap;
  unsigned baseline = 0;
};

TestCellar* Hooks::heap = nullptr;
// Set before the thread starts, because the thread's single argument is already used to carry the
// result back.
TestCellar* heap_of_thread_test = nullptr;

TEST_F(Hooks, LibraryImportingCellarBindsToTheTestBuild) {
  HMODULE client = load_kit_dll("cellar_client.dll");
  ASSERT_NE(client, nullptr);
  auto client_malloc = kit_proc<void*(__stdcall*)(unsigned)>(client, "client_malloc");
  auto client_free = kit_proc<void(__stdcall*)(void*)>(client, "client_free");
  void* p = client_malloc(10);
  // The block came from the client's import, yet this heap's counter moves, so both use the same
  // loaded module.
  EXPECT_EQ(heap->live_blocks(), baseline + 1);
  EXPECT_EQ(heap->usable_size(p), 12u);
  client_free(p);
  EXPECT_EQ(heap->live_blocks(), baseline);
  // client_free points into this library, so it is unloaded only after the last call.
  FreeLibrary(client);
}

// Up to 64 bytes the usable size is the request rounded up to 4; to 1024, the request's size class
// (eight per power of two); to 4 KB, the size of its bin in the threads' caches (sixteen per power
// of two); above, the request rounded up to 4 again.
TEST_F(Hooks, UsableSizeIsTheRequestRoundedUpToFourOrToItsClassAndAtLeastTwelve) {
  const unsigned rows[][2] = {{1, 12}, {4, 12}, {11, 12}, {12, 12}, {13, 16}, {20, 20}, {21, 24},
                              {64, 64}, {65, 72}, {255, 256}, {257, 288}, {1000, 1024}, {1025, 1088},
                              {1088, 1088}, {1089, 1152}, {4093, 4096}, {4097, 4100}, {65535, 65536},
                              {65537, 65540}, {100001, 100004}};
  for (auto& r : rows) {
    void* p = heap->malloc(r[0]);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(heap->usable_size(p), r[1]) << r[0];
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 4, 0u);
    heap->free(p);
  }
}

TEST_F(Hooks, ReallocStaysInPlaceWhereItCan) {
  auto* small = static_cast<char*>(heap->malloc(100));
  std::memset(small, 's', 100);
  EXPECT_EQ(heap->realloc(small, 104), small) << "grows within its usable size";
  EXPECT_EQ(heap->realloc(small, 60), small) << "shrinks by less than half where it lies";
  // Spans too large for a thread's cache, two of them side by side (the one word of a header
  // between), so that a freed one merges at once.
  char* x[8];
  for (char*& p : x) p = static_cast<char*>(heap->malloc(70000));
  int k = 0;
  while (k < 7 && x[k + 1] != x[k] + 70000 + 4) ++k;
  ASSERT_LT(k, 7) << "no two blocks side by side";
  char* a = x[k];
  std::memset(a, 'a', 70000);
  heap->free(x[k + 1]);
  x[k + 1] = nullptr;
  EXPECT_EQ(heap->realloc(a, 130000), a) << "grows into its free neighbour";
  EXPECT_EQ(heap->usable_size(a), 130000u);
  EXPECT_EQ(heap->realloc(a, 66000), a) << "shrinks where it lies";
  for (int i = 0; i < 66000; ++i) ASSERT_EQ(a[i], 'a');
  for (int i = 0; i < 60; ++i) ASSERT_EQ(small[i], 's');
  for (char* p : x) heap->free(p);
  heap->free(small);
}

TEST_F(Hooks, FailAtMakesTheKthAllocationFail) {
  unsigned start = heap->allocations();
  heap->fail_at(2);
  auto* a = static_cast<char*>(heap->malloc(10));
  ASSERT_NE(a, nullptr);
  std::memset(a, 'q', 10);
  // Counts as the second allocation since fail_at(2), so it fails; the malloc below is the third
  // and succeeds. The failed attempt is counted too, which gives the difference of 3.
  EXPECT_EQ(heap->realloc(a, 5000), nullptr);
  EXPECT_EQ(a[9], 'q') << "the failed realloc left its block";
  void* b = heap->malloc(10);
  EXPECT_NE(b, nullptr) << "once only";
  EXPECT_EQ(heap->allocations() - start, 3u);
  heap->free(a);
  heap->free(b);
}

TEST_F(Hooks, ExhaustionReturnsNullAndKeepsEveryBlock) {
  heap->set_limit(heap->committed() + (2 << 20));
  std::vector<std::pair<unsigned char*, unsigned>> blocks;
  unsigned n = 1;
  for (;;) {
    // Unsigned wraparound keeps the sequence repeatable. The first round gives n = 1103527590,
    // whose upper half 16838 leaves 1838 modulo 5000, so the size is 1839.
    n = n * 1103515245u + 12345u;
    unsigned size = 1 + (n >> 16) % 5000;
    auto* p = static_cast<unsigned char*>(heap->malloc(size));
    if (!p) break;
    // Each block is filled with its index modulo 256, which the check after the failed calls
    // compares byte by byte.
    std::memset(p, static_cast<int>(blocks.size()), size);
    blocks.push_back({p, size});
  }
  ASSERT_GT(blocks.size(), 500u);
  EXPECT_EQ(heap->malloc(3 << 20), nullptr);
  EXPECT_EQ(heap->realloc(blocks[0].first, 1 << 20), nullptr);
  for (size_t i = 0; i < blocks.size(); ++i)
    for (unsigned j = 0; j < blocks[i].second; ++j) ASSERT_EQ(blocks[i].first[j], static_cast<unsigned char>(i));
  heap->free(blocks[1].first);
  blocks[1].first = static_cast<unsigned char*>(heap->malloc(blocks[1].second));
  EXPECT_NE(blocks[1].first, nullptr) << "freed memory serves again";
  for (auto& b : blocks) heap->free(b.first);
}

// Wine gives every thread a thread block with its id and TLS slots where Windows has them: the
// heap's checks must find both there, for the thread that loaded it and for threads started after.
unsigned long __stdcall use_heap_in_thread(void* argument) {
  void* p = heap_of_thread_test->malloc(40);
  heap_of_thread_test->free(p);
  *static_cast<unsigned*>(argument) = heap_of_thread_test->thread_block_use();
  return 0;
}

TEST_F(Hooks, ThreadIdAndCacheAreReadFromTheThreadBlock) {
  ASSERT_NE(heap->thread_block_use, nullptr);
  EXPECT_EQ(heap->thread_block_use(), 3u) << "bit 0: thread id, bit 1: cache slot";
  heap_of_thread_test = heap;
  unsigned in_thread = 0;
  HANDLE t = CreateThread(nullptr, 0, use_heap_in_thread, &in_thread, 0, nullptr);
  ASSERT_NE(t, nullptr);
  // The thread writes into a local of this test, so the wait must end before that value is read or
  // the function returns.
  WaitForSingleObject(t, INFINITE);
  CloseHandle(t);
  EXPECT_EQ(in_thread, 3u) << "after a thread started";
}

}  // namespace
