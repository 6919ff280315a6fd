// stdcall.h -- call an export through a raw pointer and measure what it left on the stack.
#pragma once
#include <cstdint>

extern "C" {
// Pushes args[n-1] .. args[0], calls fn, and returns its EAX. *stack_left receives the bytes the
// callee failed to remove (0 for a stdcall function of exactly n argument words; 4*n for cdecl).
uint32_t kit_call_stdcall(const void* fn, const uint32_t* args, unsigned n, int32_t* stack_left);
}
