// heap.h -- the library's only memory: blocks of the process-wide heap of cellar.dll.
//
// Every block (BSTRs, safe-array descriptors and data, temporaries) comes from here. A request for
// 0 bytes or fewer yields NULL without asking the heap; NULL for a positive request means the heap
// is exhausted. Sizes are 64-bit so that callers can pass products without overflow checks.
#pragma once
#include "oleaut.h"

#if OA_TARGET32
#define OA_HEAP_IMPORT __declspec(dllimport)
#else
#define OA_HEAP_IMPORT
#endif

extern "C" {
OA_HEAP_IMPORT void* OA_API kiv_malloc(uint32_t size);
OA_HEAP_IMPORT void OA_API kiv_free(void* block);
OA_HEAP_IMPORT void* OA_API kiv_realloc(void* block, uint32_t size);
}

void* oa_alloc(int64_t bytes);       // uninitialised block, or NULL
void* oa_alloc_zero(int64_t bytes);  // zero-filled block, or NULL
void oa_free(void* block);           // NULL accepted
// Resized block (moved or not) keeping the first min(old, new) bytes; NULL leaves `block` valid.
void* oa_realloc(void* block, int64_t bytes);
