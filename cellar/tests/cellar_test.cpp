// cellar_test.cpp -- the shipped cellar.dll under Wine: its exports by name and ordinal, stdcall
// stack cleanup, the contract's edges, a long randomised trace, and unloading.
#include "kitdll.h"
#include "stdcall.h"
#include "trace.h"
#include <gtest/gtest.h>
#include <cstring>

namespace {

// The __stdcall in each pointer type makes the compiler leave the stack cleanup to the callee;
// without it, calls through these pointers would unbalance the stack.
struct Exports {
  void*(__stdcall* malloc)(unsigned);
  void(__stdcall* free)(void*);
  void*(__stdcall* realloc)(void*, unsigned);
};

class Cellar : public testing::Test {
 protected:
  // A failed ASSERT leaves SetUp early and skips the test body, but TearDown still runs, so module
  // has to be valid or null at every exit.
  void SetUp() override {
    module = load_kit_dll("cellar.dll");
    ASSERT_NE(module, nullptr);
    dll.malloc = kit_proc<decltype(dll.malloc)>(module, "kiv_malloc");
    dll.free = kit_proc<decltype(dll.free)>(module, "kiv_free");
    dll.realloc = kit_proc<decltype(dll.realloc)>(module, "kiv_realloc");
    ASSERT_TRUE(dll.malloc && dll.free && dll.realloc);
    current = &dll;
  }
  void TearDown() override {
    // Null when loading failed or when the test has already unloaded the library itself, as
    // UnloadingReturnsEveryRegion does.
    if (module) FreeLibrary(module);
  }

  // The lambdas in api capture nothing, so they reach the running test's exports through this
  // pointer; api is usable only after SetUp has set it.
  static Exports* current;
  static const HeapApi api;
  HMODULE module = nullptr;
  Exports dll = {};
};

Exports* Cellar::current = nullptr;
const HeapApi Cellar::api = {
    [](size_t n) { return current->malloc(static_cast<unsigned>(n)); },
    [](void* p) { current->free(p); },
    [](void* p, size_t n) { return current->realloc(p, static_cast<unsigned>(n)); },
};

TEST_F(Cellar, ExportsByOrdinalRemoveTheirArguments) {
  struct Row {
    const char* name;
    unsigned ordinal, words;
  };
  const Row rows[] = {{"kiv_malloc", 1, 1}, {"kiv_free", 2, 1}, {"kiv_realloc", 3, 2}};
  for (const Row& r : rows) EXPECT_EQ(kit_proc<void*>(module, r.name), kit_proc<void*>(module, r.ordinal)) << r.name;
  // Starts at -1, so the first zero expected below must have been written by the call.
  int32_t left = -1;
  uint32_t args[2] = {24, 0};
  void* p = reinterpret_cast<void*>(kit_call_stdcall(kit_proc<void*>(module, 1u), args, 1, &left));
  EXPECT_NE(p, nullptr);
  EXPECT_EQ(left, 0) << "kiv_malloc";
  // The block from ordinal 1 is resized through ordinal 3 and freed through ordinal 2, so the
  // three have to work on the same heap.
  args[0] = reinterpret_cast<uint32_t>(p);
  args[1] = 4000;
  p = reinterpret_cast<void*>(kit_call_stdcall(kit_proc<void*>(module, 3u), args, 2, &left));
  EXPECT_NE(p, nullptr);
  EXPECT_EQ(left, 0) << "kiv_realloc";
  args[0] = reinterpret_cast<uint32_t>(p);
  kit_call_stdcall(kit_proc<void*>(module, 2u), args, 1, &left);
  EXPECT_EQ(left, 0) << "kiv_free";
}

TEST_F(Cellar, ContractEdges) {
  EXPECT_EQ(dll.malloc(0), nullptr);
  dll.free(nullptr);
  EXPECT_EQ(dll.realloc(nullptr, 0), nullptr);
  auto* p = static_cast<unsigned char*>(dll.realloc(nullptr, 20));
  ASSERT_NE(p, nullptr);
  std::memset(p, 1, 20);
  // Size 0 frees the block and returns NULL, so p must not be freed again afterwards.
  EXPECT_EQ(dll.realloc(p, 0), nullptr);
  // Tiny blocks side by side: each owns 12 bytes and a full write of them disturbs no neighbour.
  unsigned char* tiny[64];
  for (int i = 0; i < 64; ++i) {
    // The requests cycle through 1, 2 and 3 bytes, all less than a word, so each relies on the
    // three-word minimum.
    tiny[i] = static_cast<unsigned char*>(dll.malloc(1 + i % 3));
    ASSERT_NE(tiny[i], nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(tiny[i]) % 4, 0u);
    std::memset(tiny[i], i, 12);
  }
  // Checking starts once all 64 blocks are written, and each is freed right after its check, so
  // the later ones must also survive the frees before them.
  for (int i = 0; i < 64; ++i) {
    for (int j = 0; j < 12; ++j) ASSERT_EQ(tiny[i][j], i);
    dll.free(tiny[i]);
  }
}

TEST_F(Cellar, SizesThatCannotBeMetFailAndKeepTheBlock) {
  auto* keep = static_cast<unsigned char*>(dll.malloc(40));
  ASSERT_NE(keep, nullptr);
  std::memset(keep, 0x3C, 40);
  // The largest sizes wrap when rounded or enlarged: 0xFFFFFFFF rounded up to a word becomes 0 in
  // 32 bits. The smallest, 0xF0000000, does not wrap but asks for 3.75 GB in one piece.
  for (unsigned n : {0xFFFFFFFFu, 0xFFFFFFFCu, 0xFFFFFFF0u, 0xFFFF0000u, 0xFFF00000u, 0xF0000000u}) {
    SCOPED_TRACE(n);
    EXPECT_EQ(dll.malloc(n), nullptr);
    EXPECT_EQ(dll.realloc(keep, n), nullptr);
  }
  for (int i = 0; i < 40; ++i) EXPECT_EQ(keep[i], 0x3C);
  dll.free(keep);
}

TEST_F(Cellar, ResizingKeepsContents) {
  auto* p = static_cast<unsigned char*>(dll.malloc(100));
  for (int i = 0; i < 100; ++i) p[i] = static_cast<unsigned char>(i);
  void* wall = dll.malloc(8);   // forces the next growth to move
  p = static_cast<unsigned char*>(dll.realloc(p, 5000));
  ASSERT_NE(p, nullptr);
  for (int i = 0; i < 100; ++i) ASSERT_EQ(p[i], i);
  unsigned char* same = static_cast<unsigned char*>(dll.realloc(p, 30));
  EXPECT_EQ(same, p) << "shrinking stays in place";
  for (int i = 0; i < 30; ++i) ASSERT_EQ(p[i], i);
  dll.free(p);
  dll.free(wall);
}

TEST_F(Cellar, RandomTraceKeepsEveryBlockIntact) {
  // The first run spreads over 2000 slots; the second has only 40, so the same space is reused and
  // merged far more often.
  EXPECT_EQ(run_trace(api, 400000, 2000, 11), "");
  EXPECT_EQ(run_trace(api, 100000, 40, 12), "");
}

// Every address the heap held is free address space again once the library is unloaded.
TEST_F(Cellar, UnloadingReturnsEveryRegion) {
  std::vector<void*> blocks;
  // Together 40 million bytes, which at 16 MB a shared region takes three of them.
  for (int i = 0; i < 10000; ++i) blocks.push_back(dll.malloc(4000));   // three shared regions
  blocks.push_back(dll.malloc(3 << 20));                               // and one of its own
  for (void* b : blocks) ASSERT_NE(b, nullptr);
  ASSERT_TRUE(FreeLibrary(module));
  // Keeps TearDown from freeing the module a second time.
  module = nullptr;
  for (void* b : blocks) {
    MEMORY_BASIC_INFORMATION info;
    // VirtualQuery looks up the state of the page without touching it, so asking about blocks of
    // an unloaded heap is fine.
    ASSERT_EQ(VirtualQuery(b, &info, sizeof info), sizeof info);
    ASSERT_EQ(info.State, static_cast<DWORD>(MEM_FREE)) << b;
  }
}

}  // namespace
