// bench_user32.cpp -- the kit's user32 beside the system's, on the same work in one run:
// wsprintfA with "%d|%u|%x|%s|%c", and CharToOemBuffA / OemToCharBuffA on a 4 KB buffer under code
// page 437. Rounds alternate between the two modules; each figure is the median over the rounds.
#include "bench_util.h"
#include "kitdll.h"
#include <windows.h>
#include <cstdio>
#include <vector>

namespace {

using Wsprintf = int(__cdecl*)(char*, const char*, ...);
using ConvertBuff = BOOL(WINAPI*)(const char*, char*, DWORD);

// Entry points of one user32 module. Both buffer conversions have the same signature, so
// time_buffer can time either one through a single pointer type.
struct Module {
  Wsprintf wsprintf;
  ConvertBuff to_oem, to_char;
};

// Volatile, so the compiler has to store the result of every timed call.
volatile int sink;
// Room for the longest line wsprintfA writes here: at i = 19999 it is
// "-19999|4000019999|4e1f|kit|z", 28 characters and the terminator.
char text[64];
alignas(64) char src[4096];
alignas(64) char dst[4096];

double time_wsprintf(const Module& m, int calls) {
  double start = now_ns();
  for (int i = 0; i < calls; ++i) sink = m.wsprintf(text, "%d|%u|%x|%s|%c", -i, 4000000000u + i, i, "kit", 'z');
  return (now_ns() - start) / calls;
}

double time_buffer(ConvertBuff f, int calls) {
  double start = now_ns();
  // The length is passed explicitly, so the zero bytes in src are converted like the others
  // instead of ending the text.
  for (int i = 0; i < calls; ++i) sink = f(src, dst, sizeof dst);
  return (now_ns() - start) / calls;
}

// Times arrive in ns and are divided by scale to fit the unit: with 1000, medians of 2000 and 8000
// print as 2.0 us and 8.0 us. The ratio is system over kit, 4.00x here, so above 1 the kit is
// faster.
void report(const char* work, const char* unit, double scale, const std::vector<double>& kit,
            const std::vector<double>& peer, double goal) {
  double k = median(kit) / scale, p = median(peer) / scale;
  printf("%-34s kit %8.1f %s   system %8.1f %s   %5.2fx (goal %.0fx)\n", work, k, unit, p, unit, p / k, goal);
}

}  // namespace

int main() {
  // Index 0 is the kit and 1 the system, here and in labels, mods and the result vectors.
  HMODULE handles[2] = {load_kit_dll("kit_user32.dll"), LoadLibraryA("user32.dll")};
  const char* labels[2] = {"kit_user32.dll", "the system's user32.dll"};
  Module mods[2] = {};
  for (int i = 0; i < 2; ++i) {
    require_module(labels[i], handles[i]);
    get(handles[i], mods[i].wsprintf, "wsprintfA");
    get(handles[i], mods[i].to_oem, "CharToOemBuffA");
    get(handles[i], mods[i].to_char, "OemToCharBuffA");
  }
  if (GetOEMCP() != 437) printf("note: the OEM code page is %u, not 437 (run with LC_ALL=C.UTF-8)\n", GetOEMCP());
  for (size_t i = 0; i < sizeof src; ++i) src[i] = static_cast<char>(i);  // every byte value, 16 times

  constexpr int kRounds = 21, kCalls = 20000, kBuffers = 400;
  std::vector<double> w[2], to_oem[2], to_char[2];
  // Runs 22 passes, of which the last 21 are recorded.
  for (int r = -1; r < kRounds; ++r) {  // round -1 warms up
    for (int m = 0; m < 2; ++m) {
      double a = time_wsprintf(mods[m], kCalls), b = time_buffer(mods[m].to_oem, kBuffers),
             c = time_buffer(mods[m].to_char, kBuffers);
      if (r < 0) continue;
      w[m].push_back(a), to_oem[m].push_back(b), to_char[m].push_back(c);
    }
  }
  printf("user32, median of %d rounds (kit's DLL loaded as kit_user32.dll)\n", kRounds);
  report("wsprintfA \"%d|%u|%x|%s|%c\"", "ns", 1, w[0], w[1], 3);
  report("CharToOemBuffA, 4 KB", "us", 1000, to_oem[0], to_oem[1], 4);
  report("OemToCharBuffA, 4 KB", "us", 1000, to_char[0], to_char[1], 4);
  return 0;
}
