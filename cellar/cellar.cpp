// cellar.cpp -- cellar.dll: the three stdcall exports, the entry point, the pages the heap grows on
// (the kernel's VirtualAlloc and VirtualFree) and the thread services its lock, clock and thread
// heaps use.
#include "heap.h"
#include "freestanding/kernel.h"
#include "pages.h"
#include "threads.h"

namespace cellar {

void* pages_reserve(size_t bytes) { return VirtualAlloc(nullptr, bytes, MEM_RESERVE, PAGE_NOACCESS); }
// Reserves twice as much to find an aligned address inside, gives that back and reserves at the
// address; another thread may take it meanwhile, so it tries a few times.
void* pages_reserve_aligned(size_t bytes, size_t align) {
  for (int attempt = 0; attempt < 8; ++attempt) {
    char* probe = static_cast<char*>(VirtualAlloc(nullptr, bytes + align, MEM_RESERVE, PAGE_NOACCESS));
    if (!probe) return nullptr;
    char* at = reinterpret_cast<char*>((reinterpret_cast<size_t>(probe) + align - 1) & ~(align - 1));
    VirtualFree(probe, 0, MEM_RELEASE);
    if (void* p = VirtualAlloc(at, bytes, MEM_RESERVE, PAGE_NOACCESS)) return p;
  }
  return nullptr;
}
bool pages_commit(void* at, size_t bytes) { return VirtualAlloc(at, bytes, MEM_COMMIT, PAGE_READWRITE) != nullptr; }
void pages_decommit(void* at, size_t bytes) { VirtualFree(at, bytes, MEM_DECOMMIT); }
void pages_release(void* base, size_t) { VirtualFree(base, 0, MEM_RELEASE); }

// Where fs selects the thread information block, as it does on Windows and under extenders that
// give every thread one, two of its words save a kernel call on every allocation and free: the
// thread id at 0x24, and the thread-local slots at 0xE10, one of which (tls_offset, 0 while there is
// none) holds the thread's heap. Both are checked against the kernel's answers for the thread
// that loads the library and for each thread that starts after (DLL_THREAD_ATTACH); one failed
// check turns that word off for good, and the kernel is asked instead.
int tib_has_id;
unsigned tls_offset;
unsigned long tls_index = TLS_OUT_OF_INDEXES;
const unsigned TIB_ID = 0x24, TIB_TLS_SLOTS = 0xE10, TIB_TLS_SLOT_COUNT = 64;

// Reads the word at `offset` of the calling thread's block. Volatile, so that each read is done
// where it is written (the slot changes under TlsSetValue); the check reads it afresh after the
// kernel call that set it, with a memory clobber to keep it there.
inline unsigned tib_word(unsigned offset) {
  unsigned word;
  __asm__ volatile("movl %%fs:(%1), %0" : "=r"(word) : "r"(offset));
  return word;
}

inline unsigned tib_word_after_call(unsigned offset) {
  unsigned word;
  __asm__ volatile("movl %%fs:(%1), %0" : "=r"(word) : "r"(offset) : "memory");
  return word;
}

// True when fs selects a readable, expand-up data segment that reaches `last`. lar and lsl fail (ZF
// clear) for a null or unusable selector instead of faulting, so nothing is read through fs until
// the segment is known to be there.
bool tib_reaches(unsigned last) {
  unsigned selector = 0, rights = 0, limit = 0;
  unsigned char rights_ok = 0, limit_ok = 0;
  __asm__("movw %%fs, %w0" : "=r"(selector));
  __asm__("larl %2, %0\n\tsetz %1" : "=r"(rights), "=q"(rights_ok) : "r"(selector) : "cc");
  __asm__("lsll %2, %0\n\tsetz %1" : "=r"(limit), "=q"(limit_ok) : "r"(selector) : "cc");
  const unsigned PRESENT = 1u << 15, CODE_OR_DATA = 1u << 12, CODE = 1u << 11, EXPAND_DOWN = 1u << 10;
  if (!rights_ok || !limit_ok || limit < last) return false;
  return (rights & (PRESENT | CODE_OR_DATA | CODE | EXPAND_DOWN)) == (PRESENT | CODE_OR_DATA);
}

// True when the calling thread's slot tls_index is the word at `offset` of its thread block.
bool tls_slot_matches(unsigned offset) {
  static int marker;
  if (!tib_reaches(offset + 3) || !TlsSetValue(tls_index, &marker)) return false;
  bool ok = tib_word_after_call(offset) == reinterpret_cast<unsigned>(&marker);
  TlsSetValue(tls_index, nullptr);
  return ok;
}

void check_tib(bool first) {
  bool id_ok = tib_reaches(TIB_ID + 3) && tib_word(TIB_ID) == GetCurrentThreadId();
  if (first) tls_index = TlsAlloc();
  unsigned offset = TIB_TLS_SLOTS + 4 * unsigned(tls_index);
  bool tls_ok = tls_index < TIB_TLS_SLOT_COUNT && tls_slot_matches(offset);
  if (first) {
    __atomic_store_n(&tib_has_id, int(id_ok), __ATOMIC_RELAXED);
    __atomic_store_n(&tls_offset, tls_ok ? offset : 0, __ATOMIC_RELAXED);
    return;
  }
  if (!id_ok) __atomic_store_n(&tib_has_id, 0, __ATOMIC_RELAXED);
  if (!tls_ok) __atomic_store_n(&tls_offset, 0u, __ATOMIC_RELAXED);
}

unsigned thread_id() {
  if (__builtin_expect(__atomic_load_n(&tib_has_id, __ATOMIC_RELAXED), 1)) return tib_word(TIB_ID);
  return GetCurrentThreadId();
}

void* thread_word() {
  unsigned offset = __atomic_load_n(&tls_offset, __ATOMIC_RELAXED);
  return offset ? reinterpret_cast<void*>(tib_word(offset)) : nullptr;
}

void set_thread_word(void* word) {
  if (__atomic_load_n(&tls_offset, __ATOMIC_RELAXED)) TlsSetValue(tls_index, word);
}

void thread_sleep(unsigned ms) { Sleep(ms); }
unsigned tick_ms() { return GetTickCount(); }

}  // namespace cellar

extern "C" {

// Each thread that starts checks that its thread block holds its id; a thread that ends hands the
// pages of its heap over to the locked heap. Unloading by FreeLibrary returns every region; at
// process exit the system takes them anyway, and modules still detaching may yet hold blocks, so
// they are left alone then.
int __stdcall DllMain(void*, unsigned long reason, void* at_exit) {
  if (reason == DLL_PROCESS_ATTACH || reason == DLL_THREAD_ATTACH) cellar::check_tib(reason == DLL_PROCESS_ATTACH);
  if (reason == DLL_THREAD_DETACH) cellar::heap_thread_exit();
  if (reason == DLL_PROCESS_DETACH && !at_exit) {
    cellar::heap_release_all();
    if (cellar::tls_index != TLS_OUT_OF_INDEXES) TlsFree(cellar::tls_index);
  }
  return 1;
}

// The common paths are inlined whole into the two hot exports (the heap keeps its slow paths apart).
__attribute__((flatten)) void* __stdcall kiv_malloc(unsigned size) { return cellar::heap_malloc(size); }
__attribute__((flatten)) void __stdcall kiv_free(void* block) { cellar::heap_free(block); }
void* __stdcall kiv_realloc(void* block, unsigned size) { return cellar::heap_realloc(block, size); }

}
