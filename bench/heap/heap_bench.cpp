// heap_bench.cpp -- two deterministic traces of 1,000,000 heap operations run against cellar.dll,
// mimalloc (mimalloc_peer.dll, built by mimalloc_peer.sh), msvcrt's malloc/free/realloc and
// HeapAlloc on the process heap, round by round in one process; then each heap's committed memory
// at the trace's peak of live bytes, and what stays committed once everything is freed, measured
// in a fresh child per heap and trace.
// The traces are in cellar/tests/workloads.h.
#include <windows.h>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include "workloads.h"

extern "C" {
__declspec(dllimport) void* __stdcall kiv_malloc(unsigned size);
__declspec(dllimport) void __stdcall kiv_free(void* block);
__declspec(dllimport) void* __stdcall kiv_realloc(void* block, unsigned size);
}

namespace {

const unsigned kRounds = 7;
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

// Runs ops[begin .. end) on `slots`; every new or resized block is touched at both ends.
template <typename H>
bool run(const Trace& t, std::vector<unsigned char*>& slots, unsigned begin, unsigned end) {
  for (unsigned i = begin; i < end; ++i) {
    const Op& op = t.ops[i];
    unsigned char*& p = slots[op.slot];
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

double seconds() {
  LARGE_INTEGER c, f;
  QueryPerformanceCounter(&c);
  QueryPerformanceFrequency(&f);
  return double(c.QuadPart) / double(f.QuadPart);
}

struct Peer {
  const char* name;
  bool (*run)(const Trace&, std::vector<unsigned char*>&, unsigned, unsigned);
};

const Peer kPeers[] = {
    {"cellar", run<Cellar>},
    {"mimalloc", run<Mimalloc>},
    {"msvcrt", run<Msvcrt>},
    {"HeapAlloc", run<ProcessHeap>},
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

// Child mode: the committed memory one heap adds between the start of the trace and its peak, and
// what it still holds once the trace has freed everything.
int measure(const Trace& t, const char* name) {
  for (const Peer& p : kPeers) {
    if (std::strcmp(p.name, name)) continue;
    std::vector<unsigned char*> slots(t.slots);
    size_t before = committed_bytes();
    if (!p.run(t, slots, 0, t.peak_at)) return 1;
    size_t at_peak = committed_bytes() - before;
    if (!p.run(t, slots, t.peak_at, static_cast<unsigned>(t.ops.size()))) return 1;
    size_t after = committed_bytes();
    std::printf("%zu %zd\n", at_peak, static_cast<ptrdiff_t>(after - before));
    return 0;
  }
  return 1;
}

struct Memory {
  size_t at_peak = 0;
  ptrdiff_t after = 0;
};

Memory child_memory(const char* trace, const char* name) {
  char self[MAX_PATH];
  GetModuleFileNameA(nullptr, self, sizeof self);
  std::string command = std::string("\"") + self + "\" --memory " + trace + " " + name;
  Memory m;
  FILE* f = _popen(command.c_str(), "r");
  if (!f) return m;
  if (std::fscanf(f, "%zu %td", &m.at_peak, &m.after) != 2) m = Memory();
  _pclose(f);
  return m;
}

double mb(double n) { return n / (1 << 20); }

// What a heap pays per round for giving `bytes` back once everything is freed and taking them again
// in the next round: the median time of committing them 64 KB at a time, touching every page and
// decommitting them again, as cellar does with the pages of its free spans.
double refault_seconds(size_t bytes) {
  const size_t kStep = 64 << 10;
  bytes = (bytes + kStep - 1) / kStep * kStep;
  char* base = static_cast<char*>(VirtualAlloc(nullptr, bytes, MEM_RESERVE, PAGE_NOACCESS));
  if (!base) return 0;
  std::vector<double> times;
  for (unsigned round = 0; round < kRounds; ++round) {
    double start = seconds();
    for (size_t at = 0; at < bytes; at += kStep) {
      VirtualAlloc(base + at, kStep, MEM_COMMIT, PAGE_READWRITE);
      for (size_t page = 0; page < kStep; page += 4096) base[at + page] = 1;
    }
    for (size_t at = 0; at < bytes; at += kStep) VirtualFree(base + at, kStep, MEM_DECOMMIT);
    times.push_back(seconds() - start);
  }
  VirtualFree(base, 0, MEM_RELEASE);
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

// Times every available peer on `t`, round by round with the order rotated, and prints medians,
// ranges and memory beside each other.
int bench(const Trace& t, bool have_mimalloc) {
  std::vector<unsigned char*> slots(t.slots);
  std::vector<double> times[kPeerCount];
  for (unsigned round = 0; round <= kRounds; ++round) {   // round 0 warms up
    for (size_t k = 0; k < kPeerCount; ++k) {
      size_t i = (k + round) % kPeerCount;
      const Peer& p = kPeers[i];
      if (i == 1 && !have_mimalloc) continue;
      double start = seconds();
      if (!p.run(t, slots, 0, static_cast<unsigned>(t.ops.size()))) {
        std::printf("%s: allocation failed\n", p.name);
        return 1;
      }
      if (round) times[i].push_back(seconds() - start);
    }
  }
  std::printf("\n%s trace: %zu operations (%u malloc, %u free, %u realloc), %u slots, peak %.1f MB live\n", t.name,
              t.ops.size(), t.counts[kMalloc], t.counts[kFree], t.counts[kRealloc], t.slots, mb(double(t.peak_live)));
  std::printf("median of %u rounds (range), peers interleaved round by round\n", kRounds);
  std::printf("%-10s %18s %10s %16s %26s %14s\n", "heap", "ns/op", "Mops/s", "cellar speed-up", "committed at peak",
              "after all free");
  double cellar_ns = 0;
  Memory cellar_memory;
  for (size_t k = 0; k < kPeerCount; ++k) {
    if (times[k].empty()) {
      std::printf("%-10s (mimalloc_peer.dll not built: run the bench target)\n", kPeers[k].name);
      continue;
    }
    std::sort(times[k].begin(), times[k].end());
    double per_op = 1e9 / double(t.ops.size());
    double ns = times[k][times[k].size() / 2] * per_op;
    if (k == 0) cellar_ns = ns;
    Memory m = child_memory(t.name, kPeers[k].name);
    if (k == 0) cellar_memory = m;
    char range[32];
    std::snprintf(range, sizeof range, "(%.0f-%.0f)", times[k].front() * per_op, times[k].back() * per_op);
    std::printf("%-10s %7.1f %10s %10.2f %15.2fx %10.1f MB = %.2fx live %11.2f MB\n", kPeers[k].name, ns, range,
                1e3 / ns, ns / cellar_ns, mb(double(m.at_peak)), double(m.at_peak) / double(t.peak_live),
                mb(double(m.after)));
  }
  // Every round ends with everything freed: cellar gives its memory back then, and the next round
  // faults it in again, where a heap that keeps it pays nothing.
  double given_back = double(cellar_memory.at_peak) - double(cellar_memory.after);
  if (given_back > 0)
    std::printf("cellar gives %.1f MB back once all is freed and takes it again in the next round: that alone costs\n"
                "%.1f ns/op of its %.1f (commit, first touch and decommit of as many pages, timed by themselves)\n",
                mb(given_back), refault_seconds(size_t(given_back)) * 1e9 / double(t.ops.size()), cellar_ns);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  process_heap = GetProcessHeap();
  bool have_mimalloc = bind_mimalloc();
  const Trace traces[] = {strings_trace(), doubling_trace()};
  if (argc == 4 && !std::strcmp(argv[1], "--memory")) {
    for (const Trace& t : traces)
      if (!std::strcmp(t.name, argv[2])) return measure(t, argv[3]);
    return 1;
  }
  for (const Trace& t : traces)
    if (bench(t, have_mimalloc)) return 1;
  return 0;
}
