// heap_bench.cpp -- the three deterministic traces of 1,000,000 heap operations of
// cellar/tests/workloads.h, each over five seeds, run against cellar.dll, mimalloc
// (mimalloc_peer.dll, built by mimalloc_peer.sh), msvcrt's malloc/free/realloc and HeapAlloc on
// the process heap, in one process.
//
// Speed: for each trace, each heap runs a burst of rounds back to back (as a program that works in
// bursts runs), the heaps one after another with their order rotated from seed to seed; a heap's
// figure for a seed is the median of its burst. Every round ends with everything freed, and the
// other heaps' bursts between two of cellar's take longer than its quiet delay, so cellar's first
// round of each burst pays for the pages it gave back at its first call; that round is printed
// apart. Memory: in a fresh child per heap, trace and seed, the highest commit of the process,
// sampled every 4,096 operations over two rounds back to back, against the trace's most live
// bytes; and what is still committed once everything is freed, the quiet delay has passed and one
// more call was made.
#include <windows.h>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include "bench_util.h"
#include "workloads.h"

extern "C" {
__declspec(dllimport) void* __stdcall kiv_malloc(unsigned size);
__declspec(dllimport) void __stdcall kiv_free(void* block);
__declspec(dllimport) void* __stdcall kiv_realloc(void* block, unsigned size);
}

namespace {

const unsigned kSeeds = 5, kBurst = 5, kSampleEvery = 4096, kMemoryRounds = 2;
const unsigned kPastQuietDelay = 300;   // cellar's delay (150 ms), two coarse ticks and a margin
using namespace workloads;

struct Cellar {
  static void* alloc(size_t n) { return kiv_malloc(static_cast<unsigned>(n)); }
  static void release(void* p) { kiv_free(p); }
  static void* resize(void* p, size_t n) { return kiv_realloc(p, static_cast<unsigned>(n)); }
};

// mimalloc's exports, bound when its DLL is beside the benchmark.
struct MiApi {
  void* (*malloc)(size_t);
  void (*free)(void*);
  void* (*realloc)(void*, size_t);
};
MiApi mi;

struct Mimalloc {
  static void* alloc(size_t n) { return mi.malloc(n); }
  static void release(void* p) { mi.free(p); }
  static void* resize(void* p, size_t n) { return mi.realloc(p, n); }
};

struct Msvcrt {
  static void* alloc(size_t n) { return malloc(n); }
  static void release(void* p) { free(p); }
  static void* resize(void* p, size_t n) { return realloc(p, n); }
};

HANDLE process_heap;

struct ProcessHeap {
  static void* alloc(size_t n) { return HeapAlloc(process_heap, 0, n); }
  static void release(void* p) { HeapFree(process_heap, 0, p); }
  static void* resize(void* p, size_t n) { return HeapReAlloc(process_heap, 0, p, n); }
};

// Private memory committed in the whole process.
size_t committed_bytes() {
  size_t total = 0;
  MEMORY_BASIC_INFORMATION m;
  for (char* a = nullptr; VirtualQuery(a, &m, sizeof m) == sizeof m; a = static_cast<char*>(m.BaseAddress) + m.RegionSize) {
    if (m.State == MEM_COMMIT && m.Type == MEM_PRIVATE) total += m.RegionSize;
    if (static_cast<char*>(m.BaseAddress) + m.RegionSize < a) break;
  }
  return total;
}

// Runs trace `t` once on `slots`; every new or resized block is touched at both ends. With
// `high`, the process's commit is sampled every kSampleEvery operations into it.
template <typename H>
bool run(const Trace& t, std::vector<unsigned char*>& slots, size_t* high) {
  for (unsigned i = 0; i < t.ops.size(); ++i) {
    const Op& op = t.ops[i];
    unsigned char*& p = slots[op.slot];
    if (high && i % kSampleEvery == 0) *high = std::max(*high, committed_bytes());
    if (op.kind == kFree) {
      H::release(p);
      continue;
    }
    unsigned char* q = static_cast<unsigned char*>(op.kind == kMalloc ? H::alloc(op.size) : H::resize(p, op.size));
    if (!q) return false;
    q[0] = q[op.size - 1] = 1;
    p = q;
  }
  return true;
}

// One more call, as a program makes after a pause.
template <typename H>
void one_call() {
  H::release(H::alloc(16));
}

struct Peer {
  const char* name;
  bool (*run)(const Trace&, std::vector<unsigned char*>&, size_t*);
  void (*one_call)();
};

const Peer kPeers[] = {
    {"cellar", run<Cellar>, one_call<Cellar>},
    {"mimalloc", run<Mimalloc>, one_call<Mimalloc>},
    {"msvcrt", run<Msvcrt>, one_call<Msvcrt>},
    {"HeapAlloc", run<ProcessHeap>, one_call<ProcessHeap>},
};
const size_t kPeerCount = sizeof kPeers / sizeof kPeers[0];

// Binds mimalloc from mimalloc_peer.dll beside the program; false when it is not there.
bool bind_mimalloc() {
  HMODULE m = LoadLibraryA("mimalloc_peer.dll");
  if (!m) return false;
  mi.malloc = reinterpret_cast<void* (*)(size_t)>(reinterpret_cast<void*>(GetProcAddress(m, "malloc")));
  mi.free = reinterpret_cast<void (*)(void*)>(reinterpret_cast<void*>(GetProcAddress(m, "free")));
  mi.realloc = reinterpret_cast<void* (*)(void*, size_t)>(reinterpret_cast<void*>(GetProcAddress(m, "realloc")));
  return mi.malloc && mi.free && mi.realloc;
}

// Child mode: the highest commit one heap adds over kMemoryRounds rounds of trace `t`, and what it
// still holds once everything is freed, the quiet delay has passed and one more call was made.
int measure(const Trace& t, const char* name) {
  for (const Peer& p : kPeers) {
    if (std::strcmp(p.name, name)) continue;
    std::vector<unsigned char*> slots(t.slots);
    size_t before = committed_bytes(), high = before;
    for (unsigned round = 0; round < kMemoryRounds; ++round)
      if (!p.run(t, slots, &high)) return 1;
    Sleep(kPastQuietDelay);
    p.one_call();
    size_t after = committed_bytes();
    std::printf("%zu %zd\n", high - before, static_cast<ptrdiff_t>(after - before));
    return 0;
  }
  return 1;
}

struct Memory {
  size_t high = 0;
  ptrdiff_t after = 0;
};

Memory child_memory(const char* trace, unsigned seed, const char* name) {
  char self[MAX_PATH];
  GetModuleFileNameA(nullptr, self, sizeof self);
  std::string command = std::string("\"") + self + "\" --memory " + trace + " " + std::to_string(seed) + " " + name;
  Memory m;
  FILE* f = _popen(command.c_str(), "r");
  if (!f) return m;
  if (std::fscanf(f, "%zu %td", &m.high, &m.after) != 2) m = Memory();
  _pclose(f);
  return m;
}

double mb(double n) { return n / (1 << 20); }

// "median (low-high)" of `v`, each printed with `format`.
std::string spread(const std::vector<double>& v, const char* format) {
  char a[32], b[32], c[32];
  std::snprintf(a, sizeof a, format, median(v));
  std::snprintf(b, sizeof b, format, *std::min_element(v.begin(), v.end()));
  std::snprintf(c, sizeof c, format, *std::max_element(v.begin(), v.end()));
  return std::string(a) + " (" + b + "-" + c + ")";
}

// What one heap showed on one workload, seed by seed.
struct Figures {
  std::vector<double> ns, first_ns, ratio_to_cellar, high_per_live, after_mb;
};

// Times every available peer on workload `w` over kSeeds seeds and prints medians and ranges over
// the seeds, with memory, beside each other.
int bench(const Workload& w, bool have_mimalloc) {
  Figures fig[kPeerCount];
  std::vector<double> live_mb;
  unsigned counts[3] = {};
  for (unsigned seed = 0; seed < kSeeds; ++seed) {
    Trace t = w.make(seed);
    live_mb.push_back(mb(double(t.peak_live)));
    std::copy(t.counts, t.counts + 3, counts);
    std::vector<unsigned char*> slots(t.slots);
    double seed_ns[kPeerCount] = {};
    for (size_t k = 0; k < kPeerCount; ++k) {
      size_t i = (k + seed) % kPeerCount;
      const Peer& p = kPeers[i];
      if (i == 1 && !have_mimalloc) continue;
      if (seed == 0 && !p.run(t, slots, nullptr)) return 1;   // warms up once
      std::vector<double> rounds;
      for (unsigned round = 0; round < kBurst; ++round) {
        double start = now_ns();
        if (!p.run(t, slots, nullptr)) {
          std::printf("%s: allocation failed\n", p.name);
          return 1;
        }
        rounds.push_back((now_ns() - start) / double(t.ops.size()));
      }
      seed_ns[i] = median(rounds);
      fig[i].ns.push_back(seed_ns[i]);
      fig[i].first_ns.push_back(rounds[0]);
    }
    for (size_t i = 0; i < kPeerCount; ++i) {
      if (!seed_ns[i]) continue;
      fig[i].ratio_to_cellar.push_back(seed_ns[i] / seed_ns[0]);
      Memory m = child_memory(w.name, seed, kPeers[i].name);
      fig[i].high_per_live.push_back(double(m.high) / double(t.peak_live));
      fig[i].after_mb.push_back(mb(double(m.after)));
    }
  }
  std::printf("\n%s trace: %u seeds of %u operations (%u malloc, %u free, %u realloc in the last), most live %s MB\n",
              w.name, kSeeds, kOps, counts[kMalloc], counts[kFree], counts[kRealloc], spread(live_mb, "%.1f").c_str());
  std::printf("median over the seeds (range); each seed's figure the median of a burst of %u rounds\n", kBurst);
  std::printf("%-10s %22s %22s %26s %24s\n", "heap", "ns/op", "time / cellar's", "highest commit / most live",
              "after all free + delay");
  for (size_t i = 0; i < kPeerCount; ++i) {
    if (fig[i].ns.empty()) {
      std::printf("%-10s (mimalloc_peer.dll not built: run the bench target)\n", kPeers[i].name);
      continue;
    }
    std::printf("%-10s %22s %22s %26s %21s MB\n", kPeers[i].name, spread(fig[i].ns, "%.1f").c_str(),
                spread(fig[i].ratio_to_cellar, "%.2f").c_str(), spread(fig[i].high_per_live, "%.2f").c_str(),
                spread(fig[i].after_mb, "%.2f").c_str());
  }
  std::printf("cellar's first round of each burst (it faults in again what it gave back after the delay): %s ns/op\n",
              spread(fig[0].first_ns, "%.1f").c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  process_heap = GetProcessHeap();
  bool have_mimalloc = bind_mimalloc();
  if (argc == 5 && !std::strcmp(argv[1], "--memory")) {
    for (const Workload& w : kWorkloads)
      if (!std::strcmp(w.name, argv[2])) return measure(w.make(unsigned(std::atoi(argv[3]))), argv[4]);
    return 1;
  }
  for (const Workload& w : kWorkloads)
    if (argc == 1 || !std::strcmp(argv[1], w.name))
      if (bench(w, have_mimalloc)) return 1;
  return 0;
}
