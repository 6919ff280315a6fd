// heap.h -- the process-wide heap behind cellar.dll's three exports, free of any platform call.
//
// One heap per process, safe to call from any number of threads at once; a block may be freed by
// another thread than the one that allocated it. Not for interrupt handlers: a handler that
// interrupts a thread holding the heap's lock would wait for it forever. Blocks are word-aligned
// (4 bytes in the 32-bit build), their usable size is at least the request rounded up to a word
// and never less than three words (12 bytes). Failure is a NULL result and nothing else.
#pragma once
#include <stddef.h>

namespace cellar {

void* heap_malloc(size_t size);                 // NULL for 0, for sizes that cannot be met
void heap_free(void* block);                    // NULL does nothing
void* heap_realloc(void* block, size_t size);   // in place where it can; a NULL result keeps `block`
void heap_thread_exit();                        // hands the calling thread's pages over
void heap_release_all();                        // returns every region; the heap starts empty again
                                                // (no other thread may be using the heap then, nor
                                                // use it after: their heaps are gone)

// Inspection and fault injection for the test build (compiled with CELLAR_TEST_HOOKS; the shipped
// DLL has none of it).
struct HeapStats {
  size_t live_blocks;    // blocks handed out and not yet freed
  size_t allocations;    // allocation points passed: every kiv_malloc and kiv_realloc with a size
  size_t committed;      // bytes committed from the system, region headers included
  size_t reserved;       // bytes of address space reserved
};
HeapStats heap_stats();
void heap_fail_at(size_t k);            // the k-th allocation point from now returns NULL; 0 disarms
void heap_set_commit_limit(size_t n);   // the system refuses commits beyond n bytes; 0 lifts it
size_t heap_usable_size(const void* block);
// The consistency walker: every region, span, free list, page and thread heap checked against the
// others and the counts. NULL when all holds, else what does not. Only while no other thread
// calls the heap.
const char* heap_check();

}  // namespace cellar
