// trace.h -- a long randomised run of allocations, reallocations and frees against any allocator
// with the heap's contract, checking after every step that each live block still holds exactly the
// bytes last written into it: an overlap, a lost copy or a stray write shows as a wrong byte.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>
#include "rng.h"

struct HeapApi {
  void* (*malloc)(size_t);
  void (*free)(void*);
  void* (*realloc)(void*, size_t);
  const char* (*check)() = nullptr;   // the heap's consistency walker, run after every step if set
};

namespace trace_detail {

struct Slot {
  unsigned char* p = nullptr;
  size_t size = 0;
  uint8_t seed = 0;
};

// Every block holds a run of a pattern with a period of 251 bytes, started at its own seed: a block
// written over by another, or copied to a shifted place, no longer matches.
const size_t kPeriod = 251, kChunk = 4096;

inline const unsigned char* pattern_table() {
  static unsigned char t[kChunk + kPeriod];
  static bool ready = false;
  if (!ready) {
    for (size_t i = 0; i < sizeof t; ++i) t[i] = uint8_t((i % kPeriod) * 149 + 17);
    ready = true;
  }
  return t;
}

// Writes (fill) or compares (check) bytes [from, upto) of a slot with its pattern.
inline bool pattern_run(const Slot& s, size_t from, size_t upto, bool write) {
  const unsigned char* t = pattern_table();
  for (size_t i = from; i < upto; i += kChunk) {
    size_t n = upto - i < kChunk ? upto - i : kChunk;
    const unsigned char* src = t + (s.seed + i) % kPeriod;
    if (write) std::memcpy(s.p + i, src, n);
    else if (std::memcmp(s.p + i, src, n)) return false;
  }
  return true;
}

inline void fill(Slot& s, size_t from) { pattern_run(s, from, s.size, true); }
inline bool intact(const Slot& s, size_t upto) { return pattern_run(s, 0, upto, false); }

using ::Rng;

// Mostly small blocks, some of a few pages, a few of the size that gets a region of its own.
inline size_t random_size(Rng& r) {
  uint32_t kind = r.below(1000);
  if (kind < 850) return 1 + r.below(256);
  if (kind < 985) return 1 + r.below(8192);
  if (kind < 999) return 1 + r.below(100000);
  return (1u << 20) + r.below(1u << 20);
}

}  // namespace trace_detail

// Runs `steps` operations over `slots` slots; returns "" or a description of the first fault.
inline std::string run_trace(const HeapApi& h, unsigned steps, unsigned slots, uint64_t seed) {
  using namespace trace_detail;
  Rng r{seed * 2654435761u + 1};
  std::vector<Slot> slot(slots);
  auto fault = [](const char* what, unsigned step) { return std::string(what) + " at step " + std::to_string(step); };
  for (unsigned step = 0; step < steps; ++step) {
    Slot& s = slot[r.below(slots)];
    uint32_t op = r.below(100);
    if (!s.p) {
      s.size = random_size(r);
      s.p = static_cast<unsigned char*>(h.malloc(s.size));
      if (!s.p) return fault("malloc failed", step);
      if (reinterpret_cast<uintptr_t>(s.p) % 4) return fault("misaligned block", step);
      s.seed = uint8_t(r.next());
      fill(s, 0);
    } else if (!intact(s, s.size)) {
      return fault("block contents changed", step);
    } else if (op < 45) {
      h.free(s.p);
      s = Slot();
    } else if (op < 80) {
      // Strings grow by small steps; otherwise any new size.
      size_t size = op < 65 ? s.size + 1 + r.below(64) : random_size(r);
      auto* q = static_cast<unsigned char*>(h.realloc(s.p, size));
      if (!q) return fault("realloc failed", step);
      s.p = q;
      size_t kept = size < s.size ? size : s.size;
      if (!intact(s, kept)) return fault("realloc lost contents", step);
      s.size = size;
      fill(s, kept);
    }
    if (h.check) {
      if (const char* e = h.check()) return fault(e, step);
    }
  }
  for (unsigned i = 0; i < slots; ++i) {
    if (slot[i].p && !intact(slot[i], slot[i].size)) return fault("block contents changed", steps);
    h.free(slot[i].p);
  }
  return "";
}
