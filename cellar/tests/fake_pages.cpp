// fake_pages.cpp -- the native stand-in for the kernel's virtual-memory and thread services.
#include "fake_pages.h"
#include "pages.h"
#include "threads.h"
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <map>
#include <thread>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KIT_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define KIT_ASAN 1
#endif
#ifdef KIT_ASAN
#include <sanitizer/asan_interface.h>
#else
#define ASAN_POISON_MEMORY_REGION(a, n) ((void)(a), (void)(n))
#define ASAN_UNPOISON_MEMORY_REGION(a, n) ((void)(a), (void)(n))
#endif

FakePages fake_pages;

namespace {
// Maps each base to the byte count asked for; built on first use, so it is ready whenever the
// first reservation comes.
std::map<void*, size_t>& sizes() {
  static std::map<void*, size_t> m;
  return m;
}
}  // namespace

namespace cellar {

void* pages_reserve(size_t bytes) { return pages_reserve_aligned(bytes, kReserveGrain); }

void* pages_reserve_aligned(size_t bytes, size_t align) {
  // With a limit of 20 MB and 16 MB reserved, 8 MB more is refused and 2 MB passes. A sum that
  // wraps past this test still meets the cap below.
  if (fake_pages.reserve_limit && fake_pages.reserved + bytes > fake_pages.reserve_limit) return nullptr;
  if (bytes > (size_t(1) << 40)) return nullptr;
  // aligned_alloc wants a multiple of the alignment: 70000 bytes at 65536 become 131072. The map
  // and the totals keep the unrounded count.
  void* p = std::aligned_alloc(align, (bytes + align - 1) / align * align);
  if (!p) return nullptr;
  ASAN_POISON_MEMORY_REGION(p, bytes);
  sizes()[p] = bytes;
  ++fake_pages.reservations;
  fake_pages.reserved += bytes;
  return p;
}

bool pages_commit(void* at, size_t bytes) {
  // Unpoison first, since the memset is itself checked. Committing a range again wipes what it
  // held.
  ASAN_UNPOISON_MEMORY_REGION(at, bytes);
  std::memset(at, 0, bytes);
  return true;
}

void pages_decommit(void* at, size_t bytes) {
  // Filled before it is poisoned, for the same reason; the pattern also makes stale reads visible
  // without AddressSanitizer.
  std::memset(at, 0xDD, bytes);
  ASAN_POISON_MEMORY_REGION(at, bytes);
}

void pages_release(void* base, size_t bytes) {
  auto it = sizes().find(base);
  // Only a whole reservation can be released, by its base and the exact size it was made with.
  if (it == sizes().end() || it->second != bytes) std::abort();   // not a reservation of ours
  sizes().erase(it);
  ASAN_UNPOISON_MEMORY_REGION(base, bytes);
  std::free(base);
  --fake_pages.reservations;
  fake_pages.reserved -= bytes;
}

unsigned thread_id() {
  static std::atomic<unsigned> last{0};
  // Ids start at 1 and are not handed on when a thread ends.
  thread_local unsigned id = ++last;
  return id;
}

thread_local void* own_word;
void* thread_word() { return fake_pages.no_thread_word ? nullptr : own_word; }
void set_thread_word(void* word) {
  // The word is dropped while the switch is on, matching the null that thread_word then returns.
  if (!fake_pages.no_thread_word) own_word = word;
}

unsigned tick_ms() {
  static const auto start = std::chrono::steady_clock::now();
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
  return unsigned(ms) + fake_pages.clock_ahead.load();
}

void thread_sleep(unsigned ms) {
  if (ms) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
  else std::this_thread::yield();
}

}  // namespace cellar
