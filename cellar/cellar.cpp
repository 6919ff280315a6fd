// cellar.cpp -- cellar.dll: the three stdcall exports, the entry point, the pages the heap grows on
// (the kernel's VirtualAlloc and VirtualFree) and the thread services its lock and caches use.
#include "heap.h"
#include "kernel.h"
#include "pages.h"
#include "threads.h"

namespace cellar {

void* pages_reserve(size_t bytes) { return VirtualAlloc(nullptr, bytes, MEM_RESERVE, PAGE_NOACCESS); }
bool pages_commit(void* at, size_t bytes) { return VirtualAlloc(at, bytes, MEM_COMMIT, PAGE_READWRITE) != nullptr; }
void pages_decommit(void* at, size_t bytes) { VirtualFree(at, bytes, MEM_DECOMMIT); }
void pages_release(void* base, size_t) { VirtualFree(base, 0, MEM_RELEASE); }

unsigned thread_id() { return GetCurrentThreadId(); }
void thread_sleep(unsigned ms) { Sleep(ms); }

}  // namespace cellar

extern "C" {

// The compiler turns block copies and clears into calls of these; there is no run-time library.
void* memcpy(void* to, const void* from, size_t n) {
  void* d = to;
  __asm__ volatile("rep movsb" : "+D"(d), "+S"(from), "+c"(n) : : "memory");
  return to;
}

void* memset(void* to, int byte, size_t n) {
  void* d = to;
  __asm__ volatile("rep stosb" : "+D"(d), "+c"(n) : "a"(byte) : "memory");
  return to;
}

const unsigned long DLL_PROCESS_DETACH = 0, DLL_THREAD_DETACH = 3;

// A thread that ends files the blocks it kept cached. Unloading by FreeLibrary returns every region;
// at process exit the system takes them anyway, and modules still detaching may yet hold blocks, so
// they are left alone then.
int __stdcall DllMain(void*, unsigned long reason, void* at_exit) {
  if (reason == DLL_THREAD_DETACH) cellar::heap_thread_exit();
  if (reason == DLL_PROCESS_DETACH && !at_exit) cellar::heap_release_all();
  return 1;
}

// The common paths are inlined whole into the two hot exports (the heap keeps its slow paths apart).
__attribute__((flatten)) void* __stdcall kiv_malloc(unsigned size) { return cellar::heap_malloc(size); }
__attribute__((flatten)) void __stdcall kiv_free(void* block) { cellar::heap_free(block); }
void* __stdcall kiv_realloc(void* block, unsigned size) { return cellar::heap_realloc(block, size); }

}
