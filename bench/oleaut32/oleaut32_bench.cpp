// oleaut32_bench.cpp -- the kit's OleAut32 (renamed copy kit_oleaut32.dll, on cellar.dll) against
// the system's OLE Automation module in one process, round by round: string allocation and
// release, and safe arrays created, filled element by element and destroyed.
//
// The system module's string cache is on by default; the harness then runs itself once more with
// OANOCACHE=1 (read by that module when it loads) for the second comparison.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>
#include "bench_util.h"
#include "childproc.h"
#include "kitdll.h"

namespace {

// Compares two modules with the same string and safe-array exports by timing identical work on
// both. main binds each module into an Api table, prepares the long text and one element string
// per module, and then run_all takes every kWork entry through a warm-up and timed rounds,
// printing medians and their ratio. heap_floor adds the cost of the bare heap calls. The first
// process then starts itself again with the string cache turned off, and that child repeats the
// measurements without starting another.
typedef wchar_t* Bstr;
// Laid out like SAFEARRAYBOUND, because its address goes straight to SafeArrayCreate; {1000, 0}
// gives the indices 0 to 999.
struct Bound {
  uint32_t count;
  int32_t lower;
};
constexpr unsigned kI4 = 3, kBstrType = 8;

struct Api {
  const char* name;
  HMODULE module;
  Bstr(__stdcall* alloc_len)(const wchar_t*, uint32_t);
  Bstr(__stdcall* alloc)(const wchar_t*);
  void(__stdcall* free_string)(Bstr);
  void*(__stdcall* create)(uint32_t, uint32_t, const Bound*);
  long(__stdcall* put)(void*, const int32_t*, void*);
  long(__stdcall* destroy)(void*);
  Bstr element;  // the string put into every VT_BSTR element, made by this API
};

Api bind(const char* name, HMODULE m) {
  require_module(name, m);
  Api a = {name, m, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
  get(m, a.alloc_len, "SysAllocStringLen");
  get(m, a.alloc, "SysAllocString");
  get(m, a.free_string, "SysFreeString");
  get(m, a.create, "SafeArrayCreate");
  get(m, a.put, "SafeArrayPutElement");
  get(m, a.destroy, "SafeArrayDestroy");
  return a;
}

const wchar_t kShort[] = L"sixteen chars ok";
// The 65th unit is never written and stays zero from static initialization, which ends the string
// after the 64 characters main fills in.
wchar_t long_text[65];

// One workload: `reps` repetitions of one unit of work against an API; returns ns per unit.
struct Work {
  const char* name;
  unsigned reps;
  void (*run)(const Api&, unsigned reps);
};

void alloc_len_free(const Api& a, unsigned reps) {
  for (unsigned i = 0; i < reps; ++i) a.free_string(a.alloc_len(kShort, 16));
}

void alloc_64(const Api& a, unsigned reps) {
  for (unsigned i = 0; i < reps; ++i) a.free_string(a.alloc(long_text));
}

void i4_array(const Api& a, unsigned reps) {
  const Bound b = {1000, 0};
  for (unsigned r = 0; r < reps; ++r) {
    void* psa = a.create(kI4, 1, &b);
    // SafeArrayPutElement takes a pointer to the value for VT_I4, so &i serves as both index and
    // value.
    for (int32_t i = 0; i < 1000; ++i) a.put(psa, &i, &i);
    a.destroy(psa);
  }
}

void bstr_array(const Api& a, unsigned reps) {
  const Bound b = {100, 0};
  for (unsigned r = 0; r < reps; ++r) {
    void* psa = a.create(kBstrType, 1, &b);
    // For VT_BSTR the string pointer itself is passed, not its address. The array stores its own
    // copy, so one element string serves all 100 indices and outlives the destroy.
    for (int32_t i = 0; i < 100; ++i) a.put(psa, &i, a.element);
    a.destroy(psa);
  }
}

const Work kWork[] = {
    {"SysAllocStringLen(16) + SysFreeString", 200000, alloc_len_free},
    {"SysAllocString(64 chars) + SysFreeString", 200000, alloc_64},
    {"1,000 x VT_I4: create, put each, destroy", 200, i4_array},
    {"100 x VT_BSTR: create, put each, destroy", 500, bstr_array},
};
constexpr unsigned kRounds = 15;

void run_all(const Api& kit, const Api& peer, const char* title) {
  std::printf("%s\n", title);
  std::printf("  %-42s %12s %12s %9s\n", "work (median of rounds)", "kit", "system", "speed-up");
  for (const Work& w : kWork) {
    // The + 1 keeps at least one repetition for small counts; 200 repetitions warm up with 21.
    w.run(kit, w.reps / 10 + 1);  // warm up both
    w.run(peer, w.reps / 10 + 1);
    std::vector<double> k, p;
    for (unsigned round = 0; round < kRounds; ++round) {
      const Api* order[2] = {&kit, &peer};
      // Odd rounds run the peer first, so neither module always follows the other.
      if (round & 1) std::swap(order[0], order[1]);
      for (const Api* a : order) {
        const double t0 = now_ns();
        w.run(*a, w.reps);
        // A unit is one call of the loop body, so for the array workloads it covers a whole array,
        // not one element.
        const double ns = (now_ns() - t0) / w.reps;
        (a == &kit ? k : p).push_back(ns);
      }
    }
    const double kn = median(k), pn = median(p);
    // Switches to microseconds from 10000 ns, which prints as 10.0 us.
    auto show = [](double ns, char* out) {
      if (ns >= 10000)
        std::sprintf(out, "%8.1f us", ns / 1000);
      else
        std::sprintf(out, "%8.1f ns", ns);
    };
    char ks[32], ps[32];
    show(kn, ks);
    show(pn, ps);
    std::printf("  %-42s %12s %12s %8.1fx\n", w.name, ks, ps, pn / kn);
  }
}

// The shared heap's own cost for the block of a 16-unit string: the floor of the kit's figure.
void heap_floor() {
  HMODULE heap = GetModuleHandleA("cellar.dll");
  void*(__stdcall* alloc)(unsigned) = nullptr;
  void(__stdcall* release)(void*) = nullptr;
  get(heap, alloc, "kiv_malloc");
  get(heap, release, "kiv_free");
  constexpr unsigned kReps = 200000;
  std::vector<double> t;
  for (unsigned round = 0; round < kRounds; ++round) {
    const double t0 = now_ns();
    for (unsigned i = 0; i < kReps; ++i) release(alloc(42));
    t.push_back((now_ns() - t0) / kReps);
  }
  std::printf("  (cellar.dll alone: kiv_malloc(42) + kiv_free %.1f ns)\n", median(t));
}

// Runs this benchmark again with the system module's string cache off.
int run_child_without_cache() {
  SetEnvironmentVariableA("OANOCACHE", "1");
  ChildOptions options = {0, nullptr};
  unsigned long code = 1;
  if (!run_child((quote_arg(bin_dir() + "bench_oleaut32.exe") + " --no-cache-child").c_str(), &options, &code)) {
    std::fprintf(stderr, "could not start the second run\n");
    return 1;
  }
  return static_cast<int>(code);
}

}  // namespace

int main(int argc, char** argv) {
  const bool child = argc > 1 && std::strcmp(argv[1], "--no-cache-child") == 0;
  Api kit = bind("kit", load_kit_dll("kit_oleaut32.dll"));
  Api peer = bind("system", LoadLibraryA("oleaut32.dll"));
  if (kit.module == peer.module) {
    std::fprintf(stderr, "the kit's copy and the system module are the same module\n");
    return 2;
  }
  for (int i = 0; i < 64; ++i) long_text[i] = static_cast<wchar_t>(L'a' + i % 26);
  kit.element = kit.alloc(L"an element string");
  peer.element = peer.alloc(L"an element string");

  run_all(kit, peer, child ? "\nsystem module's string cache off (OANOCACHE=1):"
                           : "system module's string cache on (default):");
  heap_floor();
  kit.free_string(kit.element);
  peer.free_string(peer.element);
  std::fflush(stdout);
  return child ? 0 : run_child_without_cache();
}
