// random_source.h -- where advapi32's random numbers come from: the processor's generator, seen
// through freestanding/cpu.h in the shipped library (random_source.cpp), a switchable stand-in in
// the test build (tests/random_source_switch.cpp).
#pragma once
#include <stdint.h>

// True when the processor offers a strong generator (RDRAND or RDSEED).
bool random_source_present();

// One random word; false when no generator gave one after the retries its instructions call for.
bool random_source_word(uint32_t* value);
