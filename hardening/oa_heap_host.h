// oa_heap_host.h -- the kit's OleAut32 loaded over the test build of cellar.dll (fault injection,
// live block count). No system header here.
#pragma once

void* oa_host_export(const char* name);   // the kit's export, or NULL; aborts if the kit did not load
unsigned oa_host_live_blocks();
unsigned oa_host_allocations();           // allocation points passed so far
void oa_host_fail_at(unsigned k);         // the k-th allocation point from now fails (0: none)

// OA(name): the kit's export, typed as oleaut.h declares it.
#define OA(name) (reinterpret_cast<decltype(&::name)>(oa_host_export(#name)))
