// threads_bench.cpp -- strings from several threads at once: the kit's OleAut32 (renamed copy
// kit_oleaut32.dll, on cellar.dll) against the system's OLE Automation module in one process,
// round by round. Each of 4 threads does 400,000 operations on 64 strings of its own: an empty
// slot gets a new string of 1 to 280 units, a full one is freed. Throughput counts every
// allocation and free of all threads over the wall time of the round. The kit also runs the same
// work from one thread alone, so that its four threads' throughput shows beside its own.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>
#include "bench_util.h"
#include "kitdll.h"

namespace {

typedef wchar_t* Bstr;
constexpr unsigned kThreads = 4, kOps = 400000, kSlots = 64, kMaxUnits = 280, kRounds = 7;

struct Api {
  const char* name;
  Bstr(__stdcall* alloc_len)(const wchar_t*, uint32_t);
  void(__stdcall* free_string)(Bstr);
};

Api bind(const char* name, HMODULE m) {
  require_module(name, m);
  Api a = {name, nullptr, nullptr};
  get(m, a.alloc_len, "SysAllocStringLen");
  get(m, a.free_string, "SysFreeString");
  return a;
}

wchar_t text[kMaxUnits];

struct Job {
  const Api* api;
  uint32_t seed;
  HANDLE start;   // manual-reset event: every thread begins together
};

unsigned long __stdcall work(void* argument) {
  Job& job = *static_cast<Job*>(argument);
  Bstr slots[kSlots] = {};
  uint32_t x = job.seed;
  WaitForSingleObject(job.start, INFINITE);
  for (unsigned i = 0; i < kOps; ++i) {
    x = x * 1664525u + 1013904223u;
    Bstr& s = slots[(x >> 8) % kSlots];
    if (s) {
      job.api->free_string(s);
      s = nullptr;
    } else {
      s = job.api->alloc_len(text, 1 + (x >> 16) % kMaxUnits);
    }
  }
  for (Bstr s : slots) job.api->free_string(s);
  return 0;
}

// One round: `count` threads on one API; returns the wall time in ns.
double round_ns(const Api& api, unsigned count = kThreads) {
  HANDLE start = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  Job jobs[kThreads];
  HANDLE threads[kThreads];
  for (unsigned i = 0; i < count; ++i) {
    jobs[i] = {&api, 0x9E3779B9u * (i + 1), start};
    threads[i] = CreateThread(nullptr, 0, work, &jobs[i], 0, nullptr);
  }
  Sleep(10);   // let every thread reach the start line
  const double t0 = now_ns();
  SetEvent(start);
  WaitForMultipleObjects(count, threads, TRUE, INFINITE);
  const double ns = now_ns() - t0;
  for (unsigned i = 0; i < count; ++i) CloseHandle(threads[i]);
  CloseHandle(start);
  return ns;
}

}  // namespace

int main() {
  Api kit = bind("kit", load_kit_dll("kit_oleaut32.dll"));
  Api system = bind("system", LoadLibraryA("oleaut32.dll"));
  if (kit.alloc_len == system.alloc_len) {
    std::fprintf(stderr, "the kit's copy and the system module are the same module\n");
    return 2;
  }
  for (unsigned i = 0; i < kMaxUnits; ++i) text[i] = static_cast<wchar_t>(L'a' + i % 26);
  std::vector<double> k, s, k1;
  for (unsigned round = 0; round <= kRounds; ++round) {   // round 0 warms up
    const Api* order[2] = {&kit, &system};
    if (round & 1) std::swap(order[0], order[1]);
    for (const Api* a : order) {
      double ns = round_ns(*a) / (double(kThreads) * kOps);
      if (round) (a == &kit ? k : s).push_back(ns);
    }
    double one = round_ns(kit, 1) / double(kOps);
    if (round) k1.push_back(one);
  }
  std::sort(k.begin(), k.end());
  std::sort(s.begin(), s.end());
  std::sort(k1.begin(), k1.end());
  std::printf("%u threads x %u string allocations and frees (SysAllocStringLen of 1 to %u units, SysFreeString)\n",
              kThreads, kOps, kMaxUnits);
  std::printf("median of %u rounds (range), wall time per operation of all threads\n", kRounds);
  std::printf("  %-8s %10s %16s %12s\n", "module", "ns/op", "range", "Mops/s");
  for (const auto* row : {&k, &s}) {
    const std::vector<double>& v = *row;
    char range[32];
    std::snprintf(range, sizeof range, "(%.1f-%.1f)", v.front(), v.back());
    std::printf("  %-8s %10.1f %16s %12.2f\n", row == &k ? "kit" : "system", median(v), range, 1e3 / median(v));
  }
  std::printf("  kit throughput: %.1fx the system module's\n", median(s) / median(k));
  std::printf("  kit from one thread alone: %.1f ns/op (%.1f-%.1f); four threads: %.1fx its throughput\n",
              median(k1), k1.front(), k1.back(), median(k1) / median(k));
  return 0;
}
