// random_source.cpp -- the processor's generators as advapi32's only source of random numbers.
//
// RDRAND (a generator that the processor reseeds from its entropy source) serves first; RDSEED
// (that entropy source itself) serves where RDRAND is absent or gave nothing after its retries.
// Each runs only behind its check in freestanding/cpu.h, which also retries a busy unit.
#include "random_source.h"
#include "freestanding/cpu.h"

bool random_source_present() { return cpu_has(CpuFeature::rdrand) || cpu_has(CpuFeature::rdseed); }

bool random_source_word(uint32_t* value) { return cpu_rdrand(value) || cpu_rdseed(value); }
