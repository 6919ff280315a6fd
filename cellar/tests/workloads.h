// workloads.h -- the three deterministic traces of 1,000,000 heap operations that bench/heap times
// and the memory tests hold to their limits, each drawn from a seed.
//
// "strings": mostly blocks of 1 to 256 bytes, some up to 4 KB, a few up to 64 KB; frees of randomly
// chosen live blocks (mixed order); strings grown by realloc in small appends. The live set rises
// to about 40,000 blocks and hovers there.
// "doubling": 8,192 slots, each step picks one: an empty slot gets a new block (90 % of 1 to 256
// bytes, 9 % up to 4 KB, 1 % up to 64 KB), a full one is freed (60 %) or doubled by realloc (40 %;
// a block that would outgrow 64 KB is freed instead).
// "mix": the same steps as "doubling" over the same 8,192 slots, with new blocks drawn from 1 byte
// up in every band (90 % of 1 to 256 bytes, 9 % of 1 to 4,096, 1 % of 1 to 65,536): about 6 MB live.
// All free everything left at the end.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>
#include "rng.h"

namespace workloads {

const unsigned kOps = 1000000, kTargetLive = 40000, kDoublingSlots = 8192;

enum Kind : uint8_t { kMalloc, kFree, kRealloc };

struct Op {
  Kind kind;
  uint32_t slot;
  uint32_t size;
};

struct Trace {
  const char* name;
  std::vector<Op> ops;
  unsigned slots = 0;
  size_t peak_live = 0;
  unsigned peak_at = 0;   // ops[0 .. peak_at) reach the peak
  unsigned counts[3] = {};
};

inline uint32_t block_size(Rng& r) {
  uint32_t k = r.below(1000);
  if (k < 880) return 1 + r.below(256);
  if (k < 985) return 257 + r.below(4096 - 256);
  return 4097 + r.below(65536 - 4096);
}

// Appends `op` and follows the live bytes to their peak.
inline void record(Trace& t, Op op, size_t live_bytes) {
  t.ops.push_back(op);
  ++t.counts[op.kind];
  if (live_bytes > t.peak_live) {
    t.peak_live = live_bytes;
    t.peak_at = static_cast<unsigned>(t.ops.size());
  }
}

// The seed of round `k` of a trace whose first seed is `first` (never 0, as Rng needs).
inline uint64_t seed_of(uint64_t first, unsigned k) { return first + 0x9E3779B97F4A7C15ull * k; }

// Slots filled, freed and doubled; `from_one` says whether new blocks of the larger bands start past
// the smaller ones ("doubling") or from 1 byte ("mix").
inline Trace slot_trace(const char* name, uint64_t seed, bool from_one) {
  Trace t;
  t.name = name;
  t.ops.reserve(kOps);
  t.slots = kDoublingSlots;
  Rng r{seed};
  std::vector<uint32_t> size_of(kDoublingSlots, 0);
  size_t live_bytes = 0, live = 0;
  auto new_size = [&] {
    uint32_t k = r.below(100);
    if (from_one) return k < 90 ? 1 + r.below(256) : k < 99 ? 1 + r.below(4096) : 1 + r.below(65536);
    return k < 90 ? 1 + r.below(256) : k < 99 ? 257 + r.below(4096 - 256) : 4097 + r.below(65536 - 4096);
  };
  while (t.ops.size() + live < kOps) {
    uint32_t slot = r.below(kDoublingSlots);
    uint32_t& size = size_of[slot];
    if (!size) {
      size = new_size();
      live_bytes += size;
      ++live;
      record(t, {kMalloc, slot, size}, live_bytes);
    } else if (r.below(100) < 60) {
      live_bytes -= size;
      --live;
      size = 0;
      record(t, {kFree, slot, 0}, live_bytes);
    } else if (size * 2 > 65536) {   // it would outgrow the trace's largest block: freed instead
      live_bytes -= size;
      --live;
      size = 0;
      record(t, {kFree, slot, 0}, live_bytes);
    } else {
      live_bytes += size;
      size *= 2;
      record(t, {kRealloc, slot, size}, live_bytes);
    }
  }
  for (uint32_t slot = 0; slot < kDoublingSlots; ++slot)
    if (size_of[slot]) record(t, {kFree, slot, 0}, 0);
  return t;
}

inline Trace doubling_trace(unsigned k = 0) { return slot_trace("doubling", seed_of(0x2545F4914F6CDD1Dull, k), false); }
inline Trace mix_trace(unsigned k = 0) { return slot_trace("mix", seed_of(0x5DEECE66Dull, k), true); }

inline Trace strings_trace(unsigned k = 0) {
  Trace t;
  t.name = "strings";
  t.ops.reserve(kOps);
  Rng r{seed_of(0x9E3779B97F4A7C15ull, k)};
  std::vector<uint32_t> live, spare, size_of;
  std::vector<uint32_t> where;   // slot -> index in live
  size_t live_bytes = 0;
  auto drop = [&](size_t i) {
    uint32_t slot = live[i];
    live_bytes -= size_of[slot];
    live[i] = live.back();
    where[live[i]] = static_cast<uint32_t>(i);
    live.pop_back();
    spare.push_back(slot);
    record(t, {kFree, slot, 0}, live_bytes);
  };
  while (t.ops.size() + live.size() < kOps) {
    uint32_t k = r.below(100);
    bool grow = live.size() < 1000 || (k < 50 && live.size() < kTargetLive);
    if (grow) {
      uint32_t slot;
      if (spare.empty()) {
        slot = t.slots++;
        size_of.push_back(0);
        where.push_back(0);
      } else {
        slot = spare.back();
        spare.pop_back();
      }
      size_of[slot] = block_size(r);
      where[slot] = static_cast<uint32_t>(live.size());
      live.push_back(slot);
      live_bytes += size_of[slot];
      record(t, {kMalloc, slot, size_of[slot]}, live_bytes);
    } else if (k < 85 || live.empty()) {
      drop(r.below(static_cast<uint32_t>(live.size())));
    } else {
      size_t i = r.below(static_cast<uint32_t>(live.size()));
      uint32_t slot = live[i];
      uint32_t grown = size_of[slot] + 1 + r.below(64);   // a string gets longer
      if (grown > 65536) {
        drop(i);
        continue;
      }
      live_bytes += grown - size_of[slot];
      size_of[slot] = grown;
      record(t, {kRealloc, slot, grown}, live_bytes);
    }
  }
  while (!live.empty()) drop(live.size() - 1);
  return t;
}

// The workloads by name, for a seed index `k` (0: the first seed of each).
struct Workload {
  const char* name;
  Trace (*make)(unsigned k);
};
const Workload kWorkloads[] = {{"strings", strings_trace}, {"doubling", doubling_trace}, {"mix", mix_trace}};

}  // namespace workloads
