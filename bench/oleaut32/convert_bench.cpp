// convert_bench.cpp -- text conversions of the kit's OleAut32 (renamed copy kit_oleaut32.dll, on
// cellar.dll) against the system's OLE Automation module, in one process, round by round:
// VariantChangeType between VT_I4, VT_R8, VT_DATE and VT_BSTR, and VarDateFromStr.
//
// Both modules get the same values and texts (US English settings: run with LC_ALL=C.UTF-8, which
// the bench target does). Each round times every conversion on both modules in turn; the figures
// are medians over the rounds, and the ratio is the system's time over the kit's.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <vector>
#include "bench_util.h"
#include "kitdll.h"

namespace {

typedef wchar_t* Bstr;
constexpr unsigned short kI4 = 3, kR8 = 5, kDate = 7, kBstr = 8;

struct Variant {
  unsigned short vt, r1, r2, r3;
  union {
    int32_t i4;
    double r8;
    Bstr bstr;
    unsigned char data[8];
  };
};
static_assert(sizeof(Variant) == 16, "VARIANT is 16 bytes");

struct Api {
  const char* name;
  Bstr(__stdcall* alloc)(const wchar_t*);
  void(__stdcall* free_string)(Bstr);
  long(__stdcall* clear)(Variant*);
  long(__stdcall* change)(Variant*, Variant*, unsigned short, unsigned short);
  long(__stdcall* date_from_str)(const wchar_t*, unsigned long, unsigned long, double*);
};

Api bind(const char* name, HMODULE m) {
  require_module(name, m);
  Api a = {name, nullptr, nullptr, nullptr, nullptr, nullptr};
  get(m, a.alloc, "SysAllocString");
  get(m, a.free_string, "SysFreeString");
  get(m, a.clear, "VariantClear");
  get(m, a.change, "VariantChangeType");
  get(m, a.date_from_str, "VarDateFromStr");
  return a;
}

// The shared inputs: 64 of each kind, made once.
constexpr unsigned kInputs = 64;
int32_t g_ints[kInputs];
double g_reals[kInputs], g_dates[kInputs];
wchar_t g_int_texts[kInputs][16], g_real_texts[kInputs][32], g_date_texts[kInputs][32];

void make_inputs() {
  uint32_t seed = 12345;
  auto next = [&seed] { return seed = seed * 1103515245u + 12345u; };
  for (unsigned i = 0; i < kInputs; ++i) {
    g_ints[i] = (int32_t)next() >> (i % 24);
    g_reals[i] = ((double)(next() % 100000000) + (double)(next() % 1000000) / 1e6) / (double)(1u << (i % 20));
    int day = 1 + (int)(next() % 28), month = 1 + (int)(next() % 12), year = 1950 + (int)(next() % 100);
    int h = (int)(next() % 24), mi = (int)(next() % 60), s = (int)(next() % 60);
    g_dates[i] = 10000.0 + (double)(next() % 40000) + (double)((h * 60 + mi) * 60 + s) / 86400.0;
    swprintf(g_int_texts[i], 16, L"%d", (int)g_ints[i]);
    swprintf(g_real_texts[i], 32, L"%.15g", g_reals[i]);
    swprintf(g_date_texts[i], 32, L"%d/%d/%d %d:%02d:%02d %ls", month, day, year, h % 12 ? h % 12 : 12, mi, s,
             h < 12 ? L"AM" : L"PM");
  }
}

// Strings of the API under test (each module frees only its own strings).
struct Texts {
  Bstr ints[kInputs], reals[kInputs], dates[kInputs];
};

Texts make_texts(const Api& a) {
  Texts t;
  for (unsigned i = 0; i < kInputs; ++i) {
    t.ints[i] = a.alloc(g_int_texts[i]);
    t.reals[i] = a.alloc(g_real_texts[i]);
    t.dates[i] = a.alloc(g_date_texts[i]);
  }
  return t;
}

volatile long g_sink;

// Input i as a source of type vt: integers, reals and dates from the shared values, strings from
// the module's own copies of their texts (the date texts for a VT_DATE target).
Variant source(unsigned short vt, unsigned short to, const Texts& t, unsigned i) {
  Variant v = {};
  v.vt = vt;
  if (vt == kI4) v.i4 = g_ints[i];
  if (vt == kR8) v.r8 = g_reals[i];
  if (vt == kDate) v.r8 = g_dates[i];
  if (vt == kBstr) v.bstr = to == kI4 ? t.ints[i] : to == kR8 ? t.reals[i] : t.dates[i];
  return v;
}

struct Work {
  const char* name;
  unsigned reps;
  double goal;  // the kit's throughput at least this many times the system's
  unsigned short from, to;  // VariantChangeType from -> to; from 0: VarDateFromStr
};

const Work kWork[] = {
    {"VT_I4 -> VT_BSTR", 20000, 3, kI4, kBstr},   {"VT_BSTR -> VT_I4", 20000, 3, kBstr, kI4},
    {"VT_R8 -> VT_BSTR", 5000, 10, kR8, kBstr},   {"VT_BSTR -> VT_R8", 10000, 3, kBstr, kR8},
    {"VT_DATE -> VT_BSTR", 5000, 3, kDate, kBstr}, {"VT_BSTR -> VT_DATE", 3000, 10, kBstr, kDate},
    {"VarDateFromStr", 3000, 10, 0, kDate},
};

// One unit of work; a conversion's result is cleared by the module that made it.
void run(const Work& w, const Api& a, const Texts& t, unsigned i) {
  if (!w.from) {
    double d;
    g_sink += a.date_from_str(t.dates[i], 0x409, 0, &d);
    return;
  }
  Variant src = source(w.from, w.to, t, i), dst = {};
  g_sink += a.change(&dst, &src, 0, w.to);
  a.clear(&dst);
}

double time_work(const Work& w, const Api& a, const Texts& t) {
  double start = now_ns();
  for (unsigned k = 0; k < w.reps; ++k) run(w, a, t, k % kInputs);
  return (now_ns() - start) / w.reps;
}

}  // namespace

int main() {
  Api apis[2] = {bind("kit", load_kit_dll("kit_oleaut32.dll")), bind("system", LoadLibraryA("oleaut32.dll"))};
  make_inputs();
  Texts texts[2] = {make_texts(apis[0]), make_texts(apis[1])};
  constexpr int kRounds = 9;
  std::vector<double> ns[sizeof kWork / sizeof kWork[0]][2];
  for (const Work& w : kWork)  // warm-up
    for (int a = 0; a < 2; ++a) time_work({w.name, w.reps / 10, w.goal, w.from, w.to}, apis[a], texts[a]);
  for (int round = 0; round < kRounds; ++round)
    for (unsigned k = 0; k < sizeof kWork / sizeof kWork[0]; ++k)
      for (int a = 0; a < 2; ++a) ns[k][a].push_back(time_work(kWork[k], apis[a], texts[a]));
  std::printf("OleAut32 text conversions, median of %d rounds (ns per call)\n", kRounds);
  std::printf("%-20s %10s %10s %8s %6s\n", "conversion", "kit", "system", "ratio", "goal");
  bool all_met = true;
  for (unsigned k = 0; k < sizeof kWork / sizeof kWork[0]; ++k) {
    double kit = median(ns[k][0]), sys = median(ns[k][1]);
    bool met = sys / kit >= kWork[k].goal;
    all_met &= met;
    std::printf("%-20s %10.0f %10.0f %7.1fx %5.0fx%s\n", kWork[k].name, kit, sys, sys / kit, kWork[k].goal,
                met ? "" : "  (below goal)");
  }
  for (int a = 0; a < 2; ++a)
    for (unsigned i = 0; i < kInputs; ++i) {
      apis[a].free_string(texts[a].ints[i]);
      apis[a].free_string(texts[a].reals[i]);
      apis[a].free_string(texts[a].dates[i]);
    }
  std::printf("%s\n", all_met ? "every goal met" : "some goals not met");
  return 0;
}
