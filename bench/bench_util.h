// bench_util.h -- what the benchmarks share: binding a module's exports by name, a clock, medians.
#pragma once
#include <windows.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

// Ends the benchmark when a module did not load.
inline void require_module(const char* name, HMODULE m) {
  if (!m) {
    std::fprintf(stderr, "%s did not load\n", name);
    std::exit(2);
  }
}

// Looks up an export of `m`; the benchmark cannot run without it.
template <class F>
void get(HMODULE m, F& fn, const char* name) {
  fn = reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(m, name)));
  if (!fn) {
    std::fprintf(stderr, "missing export %s\n", name);
    std::exit(2);
  }
}

// The performance counter in nanoseconds.
inline double now_ns() {
  static LARGE_INTEGER f = [] {
    LARGE_INTEGER x;
    QueryPerformanceFrequency(&x);
    return x;
  }();
  LARGE_INTEGER c;
  QueryPerformanceCounter(&c);
  return double(c.QuadPart) * 1e9 / double(f.QuadPart);
}

// The median of a run's figures (the upper one of an even count).
inline double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}
