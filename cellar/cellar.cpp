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

// Where fs selects the thread information block, as it does on Windows and under extenders that
// give every thread one, its word at 0x24 is the thread id: one load instead of a kernel call on
// every allocation and free. tib_has_id says it was found there. It is checked, against the
// kernel's answer, for the thread that loads the library and for each thread that starts after
// (DLL_THREAD_ATTACH); one failed check turns it off for good.
int tib_has_id;

inline unsigned tib_thread_id() {
  unsigned id;
  __asm__("movl %%fs:0x24, %0" : "=r"(id));
  return id;
}

// True when fs selects a readable, expand-up data segment that reaches 0x27 and holds the calling
// thread's id at 0x24. lar and lsl fail (ZF clear) for a null or unusable selector instead of
// faulting, so nothing is read until the segment is known to be there.
bool tib_id_matches() {
  unsigned selector = 0, rights = 0, limit = 0;
  unsigned char rights_ok = 0, limit_ok = 0;
  __asm__("movw %%fs, %w0" : "=r"(selector));
  __asm__("larl %2, %0\n\tsetz %1" : "=r"(rights), "=q"(rights_ok) : "r"(selector) : "cc");
  __asm__("lsll %2, %0\n\tsetz %1" : "=r"(limit), "=q"(limit_ok) : "r"(selector) : "cc");
  const unsigned PRESENT = 1u << 15, CODE_OR_DATA = 1u << 12, CODE = 1u << 11, EXPAND_DOWN = 1u << 10;
  if (!rights_ok || !limit_ok || limit < 0x27) return false;
  if ((rights & (PRESENT | CODE_OR_DATA | CODE | EXPAND_DOWN)) != (PRESENT | CODE_OR_DATA)) return false;
  return tib_thread_id() == GetCurrentThreadId();
}

void check_tib(bool first) {
  bool ok = tib_id_matches();
  if (first) __atomic_store_n(&tib_has_id, int(ok), __ATOMIC_RELAXED);
  else if (!ok) __atomic_store_n(&tib_has_id, 0, __ATOMIC_RELAXED);
}

unsigned thread_id() {
  if (__builtin_expect(__atomic_load_n(&tib_has_id, __ATOMIC_RELAXED), 1)) return tib_thread_id();
  return GetCurrentThreadId();
}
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

const unsigned long DLL_PROCESS_DETACH = 0, DLL_PROCESS_ATTACH = 1, DLL_THREAD_ATTACH = 2, DLL_THREAD_DETACH = 3;

// Each thread that starts checks that its thread block holds its id; a thread that ends files the
// blocks it kept cached. Unloading by FreeLibrary returns every region;
// at process exit the system takes them anyway, and modules still detaching may yet hold blocks, so
// they are left alone then.
int __stdcall DllMain(void*, unsigned long reason, void* at_exit) {
  if (reason == DLL_PROCESS_ATTACH || reason == DLL_THREAD_ATTACH) cellar::check_tib(reason == DLL_PROCESS_ATTACH);
  if (reason == DLL_THREAD_DETACH) cellar::heap_thread_exit();
  if (reason == DLL_PROCESS_DETACH && !at_exit) cellar::heap_release_all();
  return 1;
}

// The common paths are inlined whole into the two hot exports (the heap keeps its slow paths apart).
__attribute__((flatten)) void* __stdcall kiv_malloc(unsigned size) { return cellar::heap_malloc(size); }
__attribute__((flatten)) void __stdcall kiv_free(void* block) { cellar::heap_free(block); }
void* __stdcall kiv_realloc(void* block, unsigned size) { return cellar::heap_realloc(block, size); }

}
