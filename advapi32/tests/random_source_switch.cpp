// random_source_switch.cpp -- the test build's random source: the processor's generator as
// shipped, or, once kit_random_source has switched it, a processor without one, or a generator
// that is there and never answers (a unit that stays busy through every retry).
#include "freestanding/cpu.h"
#include "random_source.h"

namespace {
constexpr uint32_t kProcessor = 0, kAbsent = 1, kSilent = 2;
uint32_t mode = kProcessor;
}  // namespace

extern "C" void __stdcall kit_random_source(uint32_t new_mode) { mode = new_mode; }

bool random_source_present() {
  if (mode == kAbsent) return false;
  return mode == kSilent || cpu_has(CpuFeature::rdrand) || cpu_has(CpuFeature::rdseed);
}

bool random_source_word(uint32_t* value) {
  if (mode != kProcessor) return false;
  return cpu_rdrand(value) || cpu_rdseed(value);
}
