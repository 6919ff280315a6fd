// threads_test.cpp -- the kit's OleAut32 (over cellar's test build) driven from several threads at
// once: strings and safe arrays made, checked and released, many of them released by another
// thread than the one that made them. Every value carries a pattern drawn from its own seed, so a
// block handed out twice, written over or freed early shows as a wrong unit; at the end the shared
// heap holds exactly the blocks it held before.
#include <gtest/gtest.h>

#include <stdint.h>
#include <vector>

#include "oa_heap_host.h"
#include "oleaut.h"

extern "C" {
__declspec(dllimport) void* __stdcall CreateThread(void* attributes, unsigned long stack, unsigned long(__stdcall* start)(void*),
                                                  void* argument, unsigned long flags, unsigned long* id);
__declspec(dllimport) unsigned long __stdcall WaitForSingleObject(void* handle, unsigned long ms);
__declspec(dllimport) int __stdcall CloseHandle(void* handle);
}

namespace {

const unsigned kSlots = 64, kMailboxes = 16, kMaxUnits = 280;

struct Rng {
  uint32_t x;
  uint32_t below(uint32_t n) {
    x = x * 1664525u + 1013904223u;
    return (x >> 8) % n;
  }
};

OLECHAR unit_at(uint32_t seed, uint32_t i) { return OLECHAR(0x20 + (seed * 31u + i * 7u) % 0x7000); }

// A string of 1 to kMaxUnits units whose first unit tells its seed (never a zero unit) and whose
// length follows from it.
BSTR make_string(uint32_t seed) {
  OLECHAR text[kMaxUnits];
  uint32_t n = 1 + seed % kMaxUnits;
  text[0] = OLECHAR(0x100 + seed);
  for (uint32_t i = 1; i < n; ++i) text[i] = unit_at(seed, i);
  return OA(SysAllocStringLen)(text, n);
}

bool string_intact(BSTR s) {
  if (!s) return false;
  uint32_t seed = s[0] - 0x100u;
  uint32_t n = 1 + seed % kMaxUnits;
  if (OA(SysStringLen)(s) != n || s[n] != 0) return false;
  for (uint32_t i = 1; i < n; ++i)
    if (s[i] != unit_at(seed, i)) return false;
  return true;
}

// A safe array of strings; its element count and every element follow from `seed`.
SAFEARRAY* make_array(uint32_t seed) {
  SAFEARRAYBOUND bound = {1 + seed % 12, 0};
  SAFEARRAY* a = OA(SafeArrayCreate)(VT_BSTR, 1, &bound);
  for (int32_t i = 0; a && i < int32_t(bound.cElements); ++i) {
    BSTR s = make_string((seed + uint32_t(i)) & 0x7FFF);
    bool put = s && OA(SafeArrayPutElement)(a, &i, s) == S_OK;
    OA(SysFreeString)(s);
    if (!put) {
      OA(SafeArrayDestroy)(a);
      return nullptr;
    }
  }
  return a;
}

bool array_intact(SAFEARRAY* a, uint32_t seed) {
  int32_t upper = -1;
  if (!a || OA(SafeArrayGetUBound)(a, 1, &upper) != S_OK || uint32_t(upper) + 1 != 1 + seed % 12) return false;
  for (int32_t i = 0; i <= upper; ++i) {
    BSTR s = nullptr;
    if (OA(SafeArrayGetElement)(a, &i, &s) != S_OK) return false;
    bool ok = string_intact(s) && s[0] == 0x100 + ((seed + uint32_t(i)) & 0x7FFF);
    OA(SysFreeString)(s);
    if (!ok) return false;
  }
  return true;
}

// One value a thread holds: a string, or an array with the seed it was made from.
struct Held {
  BSTR s = nullptr;
  SAFEARRAY* a = nullptr;
  uint32_t seed = 0;
};

// Values passed between threads: whoever swaps one out checks and releases it.
struct Mailbox {
  Held* value;
};

struct Shared {
  unsigned steps;
  int started;   // workers wait until all of them exist, so that they overlap
  Mailbox boxes[kMailboxes];
  int faults;
  int failures;
};

struct Worker {
  Shared* shared;
  uint32_t seed;
};

bool intact(const Held& h) { return h.s ? string_intact(h.s) : array_intact(h.a, h.seed); }

void release(Held& h) {
  OA(SysFreeString)(h.s);
  if (h.a) OA(SafeArrayDestroy)(h.a);
  h = Held();
}

bool make(Held& h, Rng& r) {
  h.seed = r.below(0x8000);
  if (r.below(8)) h.s = make_string(h.seed);
  else h.a = make_array(h.seed);
  return h.s || h.a;
}

// Checks a value and releases it; counts a fault when its contents changed.
void check_release(Held& h, Shared& shared) {
  if ((h.s || h.a) && !intact(h)) __atomic_fetch_add(&shared.faults, 1, __ATOMIC_RELAXED);
  release(h);
}

unsigned long __stdcall work(void* argument) {
  Worker& w = *static_cast<Worker*>(argument);
  Shared& shared = *w.shared;
  Rng r{w.seed};
  std::vector<Held> slots(kSlots);
  while (!__atomic_load_n(&shared.started, __ATOMIC_ACQUIRE)) {
  }
  for (unsigned step = 0; step < shared.steps; ++step) {
    Held& h = slots[r.below(kSlots)];
    if (!h.s && !h.a) {
      if (!make(h, r)) __atomic_fetch_add(&shared.failures, 1, __ATOMIC_RELAXED);
      continue;
    }
    if (r.below(4)) {
      check_release(h, shared);
      continue;
    }
    // Hand the value to another thread and release what that one left.
    Held* mine = new Held(h);
    h = Held();
    Held* theirs = __atomic_exchange_n(&shared.boxes[r.below(kMailboxes)].value, mine, __ATOMIC_ACQ_REL);
    if (!theirs) continue;
    check_release(*theirs, shared);
    delete theirs;
  }
  for (Held& h : slots) check_release(h, shared);
  return 0;
}

// Runs `threads` workers of `steps` steps each and empties the mailboxes after them.
Shared run_workers(unsigned threads, unsigned steps) {
  Shared shared = {};
  shared.steps = steps;
  std::vector<Worker> workers(threads);
  std::vector<void*> handles;
  for (unsigned i = 0; i < threads; ++i) {
    workers[i] = {&shared, 0x9E3779B9u * (i + 1)};
    handles.push_back(CreateThread(nullptr, 0, work, &workers[i], 0, nullptr));
  }
  __atomic_store_n(&shared.started, 1, __ATOMIC_RELEASE);
  for (void* t : handles) {
    EXPECT_NE(t, nullptr);
    if (!t) continue;
    WaitForSingleObject(t, 0xFFFFFFFF);
    CloseHandle(t);
  }
  for (Mailbox& m : shared.boxes) {
    if (!m.value) continue;
    check_release(*m.value, shared);
    delete m.value;
  }
  return shared;
}

TEST(OleAut32Threads, StringsAndArraysSurviveThreadsThatFreeEachOthersBlocks) {
  struct Case {
    unsigned threads, steps;
  };
  const Case cases[] = {{2, 400000}, {4, 200000}, {8, 100000}};
  for (const Case& c : cases) {
    unsigned before = oa_host_live_blocks();
    Shared result = run_workers(c.threads, c.steps);
    EXPECT_EQ(result.faults, 0) << c.threads << " threads: values whose contents changed";
    EXPECT_EQ(result.failures, 0) << c.threads << " threads: allocations that failed";
    EXPECT_EQ(oa_host_live_blocks(), before) << c.threads << " threads: blocks left behind";
  }
}

}  // namespace
