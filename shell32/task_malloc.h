// task_malloc.h -- the shell's task allocator: an IMalloc over the kit's shared heap (cellar.dll).
#pragma once
#include "freestanding/win_types.h"

// The one allocator object SHGetMalloc hands out (a COM interface pointer: its first word is the
// method table).
void* task_allocator();

// A block of the allocator, as its Alloc method gives it; NULL when the heap is exhausted.
void* task_alloc(DWORD size);
void task_free(void* block);
