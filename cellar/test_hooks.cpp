// test_hooks.cpp -- the extra exports of the test build of cellar.dll (see cellar_testing.h).
#include "heap.h"

namespace cellar {
// Declared here by hand, so the types must be kept in step with the definitions.
extern int tib_has_id;
extern unsigned tls_offset;
}

extern "C" {

// Each of these four calls takes its own heap_stats(), so two counts read one after the other need
// not belong to the same moment.
unsigned __stdcall kit_cellar_live_blocks() { return cellar::heap_stats().live_blocks; }
unsigned __stdcall kit_cellar_allocations() { return cellar::heap_stats().allocations; }
unsigned __stdcall kit_cellar_committed() { return cellar::heap_stats().committed; }
unsigned __stdcall kit_cellar_reserved() { return cellar::heap_stats().reserved; }
void __stdcall kit_cellar_fail_at(unsigned k) { cellar::heap_fail_at(k); }
void __stdcall kit_cellar_set_limit(unsigned bytes) { cellar::heap_set_commit_limit(bytes); }
unsigned __stdcall kit_cellar_usable_size(const void* block) { return cellar::heap_usable_size(block); }
const char* __stdcall kit_cellar_check() { return cellar::heap_check(); }
unsigned __stdcall kit_cellar_thread_block_use() {
  // Bit 1 stands for tib_has_id, bit 2 for a nonzero tls_offset, so 3 means both; the offset
  // itself is not returned.
  return (__atomic_load_n(&cellar::tib_has_id, __ATOMIC_RELAXED) ? 1u : 0u) |
         (__atomic_load_n(&cellar::tls_offset, __ATOMIC_RELAXED) ? 2u : 0u);
}

}
