// rng.h -- the small deterministic generator behind the heap's randomised traces (tests and bench).
#pragma once
#include <cstdint>

// xorshift64: fast, and the same sequence on every platform for a given seed (never 0).
struct Rng {
  uint64_t x;
  uint32_t next() {
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    return uint32_t(x >> 11);
  }
  uint32_t below(uint32_t n) { return next() % n; }
};
