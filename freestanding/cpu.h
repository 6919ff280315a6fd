// cpu.h -- the one place that decides which processor features the freestanding libraries use, and
// how each is checked.
//
// The libraries run on an 80486 and later. An instruction the 486 lacks runs only here, behind its
// check: CPUID only once the ID bit of EFLAGS (bit 21) is seen to change (early 486s have neither),
// RDTSC only when CPUID leaf 1 reports the time-stamp counter (EDX bit 4), RDRAND when leaf 1
// reports it (ECX bit 30), RDSEED when leaf 7 does (EBX bit 18). The answers are read once per
// process. Each wrapper checks its feature itself and answers false, writing nothing, when the
// feature is absent, so no caller can run an instruction the processor lacks.
#pragma once
#include <stdint.h>

enum class CpuFeature : uint32_t { cpuid, tsc, rdrand, rdseed };

// True when the processor offers `feature`.
bool cpu_has(CpuFeature feature);

// The time-stamp counter; false without one.
bool cpu_read_tsc(uint64_t* value);

// A random word from the processor's generator (RDRAND) or its entropy source (RDSEED); false when
// the processor has none, or gave no value after a few tries (the unit is busy: the caller falls
// back to another source).
bool cpu_rdrand(uint32_t* value);
bool cpu_rdseed(uint32_t* value);

// What a processor answers to the checks, and the features that follows from it (a bit per
// CpuFeature): the decision alone, apart from the instructions, so tests can give it any processor.
struct CpuAnswers {
  bool id_bit_changes;  // CPUID exists
  uint32_t max_leaf;    // CPUID leaf 0, EAX
  uint32_t leaf1_ecx, leaf1_edx, leaf7_ebx;
};
uint32_t cpu_features_from(const CpuAnswers& answers);
constexpr uint32_t cpu_bit(CpuFeature feature) { return 1u << static_cast<uint32_t>(feature); }
