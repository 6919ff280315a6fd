// heap_bench.cpp -- one deterministic trace of 1,000,000 heap operations run against cellar.dll,
// msvcrt's malloc/free/realloc and HeapAlloc on the process heap, round by round in one process,
// then each heap's committed memory at the trace's peak of live bytes, measured in a fresh child.
//
// The trace: mostly blocks of 1 to 256 bytes, some up to 4 KB, a few up to 64 KB; frees of randomly
// chosen live blocks (mixed order); strings grown by realloc in small appends. The live set rises
// to about 40,000 blocks and hovers there; everything left is freed at the end.
#include <windows.h>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern "C" {
__declspec(dllimport) void* __stdcall kiv_malloc(unsigned size);
__declspec(dllimport) void __stdcall kiv_free(void* block);
__declspec(dllimport) void* __stdcall kiv_realloc(void* block, unsigned size);
}

namespace {

const unsigned kOps = 1000000, kTargetLive = 40000, kRounds = 7;

enum Kind : uint8_t { kMalloc, kFree, kRealloc };

struct Op {
  Kind kind;
  uint32_t slot;
  uint32_t size;
};

struct Trace {
  std::vector<Op> ops;
  unsigned slots = 0;
  size_t peak_live = 0;
  unsigned peak_at = 0;   // ops[0 .. peak_at) reach the peak
  unsigned counts[3] = {};
};

struct Rng {
  uint64_t x = 0x9E3779B97F4A7C15ull;
  uint32_t next() {
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    return uint32_t(x >> 16);
  }
  uint32_t below(uint32_t n) { return next() % n; }
};

uint32_t block_size(Rng& r) {
  uint32_t k = r.below(1000);
  if (k < 880) return 1 + r.below(256);
  if (k < 985) return 257 + r.below(4096 - 256);
  return 4097 + r.below(65536 - 4096);
}

Trace make_trace() {
  Trace t;
  t.ops.reserve(kOps);
  Rng r;
  std::vector<uint32_t> live, spare, size_of;
  std::vector<uint32_t> where;   // slot -> index in live
  size_t live_bytes = 0;
  auto add = [&](Op op) {
    t.ops.push_back(op);
    ++t.counts[op.kind];
  };
  auto drop = [&](size_t i) {
    uint32_t slot = live[i];
    live_bytes -= size_of[slot];
    live[i] = live.back();
    where[live[i]] = static_cast<uint32_t>(i);
    live.pop_back();
    spare.push_back(slot);
    add({kFree, slot, 0});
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
      add({kMalloc, slot, size_of[slot]});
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
      add({kRealloc, slot, grown});
    }
    if (live_bytes > t.peak_live) {
      t.peak_live = live_bytes;
      t.peak_at = static_cast<unsigned>(t.ops.size());
    }
  }
  while (!live.empty()) drop(live.size() - 1);
  return t;
}

struct Cellar {
  static void* alloc(size_t n) { return kiv_malloc(static_cast<unsigned>(n)); }
  static void release(void* p) { kiv_free(p); }
  static void* resize(void* p, size_t n) { return kiv_realloc(p, static_cast<unsigned>(n)); }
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

// Runs ops[0 .. end) on `slots`; every new or resized block is touched at both ends.
template <typename H>
bool run(const Trace& t, std::vector<unsigned char*>& slots, unsigned end) {
  for (unsigned i = 0; i < end; ++i) {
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
  bool (*run)(const Trace&, std::vector<unsigned char*>&, unsigned);
};

const Peer kPeers[] = {
    {"cellar", run<Cellar>},
    {"msvcrt", run<Msvcrt>},
    {"HeapAlloc", run<ProcessHeap>},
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

// Child mode: the committed memory one heap adds between the start of the trace and its peak.
int measure(const Trace& t, const char* name) {
  for (const Peer& p : kPeers) {
    if (std::strcmp(p.name, name)) continue;
    std::vector<unsigned char*> slots(t.slots);
    size_t before = committed_bytes();
    if (!p.run(t, slots, t.peak_at)) return 1;
    std::printf("%zu\n", committed_bytes() - before);
    return 0;
  }
  return 1;
}

size_t child_committed(const char* name) {
  char self[MAX_PATH];
  GetModuleFileNameA(nullptr, self, sizeof self);
  std::string command = std::string("\"") + self + "\" --memory " + name;
  FILE* f = _popen(command.c_str(), "r");
  if (!f) return 0;
  size_t n = 0;
  if (std::fscanf(f, "%zu", &n) != 1) n = 0;
  _pclose(f);
  return n;
}

double mb(size_t n) { return double(n) / (1 << 20); }

}  // namespace

int main(int argc, char** argv) {
  process_heap = GetProcessHeap();
  Trace t = make_trace();
  if (argc == 3 && !std::strcmp(argv[1], "--memory")) return measure(t, argv[2]);

  const size_t n = sizeof kPeers / sizeof kPeers[0];
  std::vector<unsigned char*> slots(t.slots);
  std::vector<double> times[n];
  for (unsigned round = 0; round <= kRounds; ++round) {   // round 0 warms up
    for (size_t k = 0; k < n; ++k) {
      const Peer& p = kPeers[(k + round) % n];
      double start = seconds();
      if (!p.run(t, slots, static_cast<unsigned>(t.ops.size()))) {
        std::printf("%s: allocation failed\n", p.name);
        return 1;
      }
      if (round) times[(k + round) % n].push_back(seconds() - start);
    }
  }
  std::printf("heap trace: %zu operations (%u malloc, %u free, %u realloc), %u slots, peak %.1f MB live\n",
              t.ops.size(), t.counts[kMalloc], t.counts[kFree], t.counts[kRealloc], t.slots, mb(t.peak_live));
  std::printf("median of %u rounds, peers interleaved round by round\n\n", kRounds);
  std::printf("%-10s %10s %12s %18s %22s\n", "heap", "ns/op", "Mops/s", "cellar speed-up", "committed at peak");
  double cellar_ns = 0;
  for (size_t k = 0; k < n; ++k) {
    std::sort(times[k].begin(), times[k].end());
    double ns = times[k][times[k].size() / 2] * 1e9 / double(t.ops.size());
    if (k == 0) cellar_ns = ns;
    size_t committed = child_committed(kPeers[k].name);
    std::printf("%-10s %10.1f %12.2f %17.2fx %10.1f MB = %.2fx live\n", kPeers[k].name, ns, 1e3 / ns, ns / cellar_ns,
                mb(committed), double(committed) / double(t.peak_live));
  }
  return 0;
}
