// alloc_test.cpp -- a running statement allocates nothing once the interpreter's stacks and buffers
// are warm (native build: the sanitizer's allocator counts every allocation).
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "core/evaluator.h"
#include "core/labels.h"
#include "core/reader.h"
#include "core/statements.h"
#include "core/values.h"
#include "test_context.h"

#if defined(__SANITIZE_ADDRESS__)
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*, size_t),
                                                         void (*free_hook)(const volatile void*));
namespace {
// Volatile, so the test reads the value the hook last stored rather than one kept from before the
// rounds.
volatile long allocations = 0;
// Runs inside the allocator, so it must not allocate itself.
void count_malloc(const volatile void*, size_t) { allocations = allocations + 1; }
void ignore_free(const volatile void*) {}
}  // namespace

TEST(Allocations, StatementsAllocateNothingOnceWarm) {
  TestContext cx;
  Value zero{};
  set_int(zero, 0);
  ASSERT_EQ(add_var(cx, "al_i", zero), Status::done);
  Value text{};
  set_text(text, "abc");
  ASSERT_EQ(add_var(cx, "al_s[0]", text), Status::done);
  ASSERT_EQ(add_label(cx, "al_loop", 0), Status::done);
  const char* statements[] = {
      "al_i = al_i + 1",
      "if (al_i < 1000000) goto al_loop",
      "al_s[al_i % 4] = strcopy('hello', 1, 3) + inttostr(al_i)",
      "if (strlen(al_s[1]) > 2 && al_i != 0) al_i = al_i + 0 else al_i = 0",
      "push(al_i, 'x')",
      "pop(&al_s[2])",
      "pop(0)",
  };
  auto run_all = [&] {
    for (const char* s : statements) {
      char line[128];
      std::strcpy(line, s);
      ASSERT_EQ(process_line(cx, line), Status::done) << s;
    }
  };
  for (int warm = 0; warm < 8; ++warm) run_all();   // stacks, frames, elements al_s[0..3] made
  __sanitizer_install_malloc_and_free_hooks(count_malloc, ignore_free);
  for (int round = 0; round < 200; ++round) run_all();
  long during = allocations;
  std::free(std::malloc(16));   // the counter does count
  __sanitizer_install_malloc_and_free_hooks(nullptr, nullptr);
  EXPECT_EQ(during, 0);
  EXPECT_EQ(allocations, 1);
  EXPECT_EQ(find_var(cx, "al_i", false)->data.i, 208);   // every round ran
}
#endif
