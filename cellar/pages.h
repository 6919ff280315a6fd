// pages.h -- the virtual-memory service the heap grows on, supplied by the platform glue.
//
// Address space is reserved in large regions and committed page by page. The glue of the DLL maps
// these onto the kernel's VirtualAlloc/VirtualFree; the native tests supply a fake that poisons
// every byte that is not committed.
#pragma once
#include <stddef.h>

namespace cellar {

const size_t kPageSize = 4096;        // commit granularity
const size_t kReserveGrain = 65536;   // every reservation starts on, and spans, multiples of this

// Reserves `bytes` (a multiple of kReserveGrain) of address space, kReserveGrain-aligned, with
// nothing committed. NULL when the system refuses.
void* pages_reserve(size_t bytes);
// Reserves `bytes` (a multiple of kReserveGrain, at most `align`) at an address that is a multiple
// of `align` (a power of two), with nothing committed. NULL when the system refuses.
void* pages_reserve_aligned(size_t bytes, size_t align);
// Commits whole pages of a reserved region, zero-filled; false when the system refuses.
bool pages_commit(void* at, size_t bytes);
// Gives committed pages back, keeping the address space reserved.
void pages_decommit(void* at, size_t bytes);
// Returns a whole reservation, committed or not.
void pages_release(void* base, size_t bytes);

}  // namespace cellar
