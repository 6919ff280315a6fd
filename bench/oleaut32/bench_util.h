// bench_util.h -- what both OleAut32 benchmarks need: binding exports by name and a clock.
#pragma once
#include <windows.h>
#include <cstdio>
#include <cstdlib>

// Looks up an export of `m`; the benchmark cannot run without it.
template <class F>
void get(HMODULE m, F& fn, const char* name) {
  fn = reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(m, name)));
  if (!fn) {
    std::fprintf(stderr, "missing export %s\n", name);
    std::exit(2);
  }
}

// Ends the benchmark when a module did not load.
inline void require_module(const char* name, HMODULE m) {
  if (!m) {
    std::fprintf(stderr, "%s did not load\n", name);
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
