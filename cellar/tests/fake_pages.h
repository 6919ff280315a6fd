// fake_pages.h -- the page provider of the native tests: reservations from the C heap, every byte
// not committed poisoned for AddressSanitizer, and limits that make the "system" refuse; and the
// heap's consistency walker as the native tests read it.
#pragma once
#include <atomic>
#include <cstddef>
#include <string>
#include "heap.h"

struct FakePages {
  size_t reservations = 0;      // outstanding reservations
  size_t reserve_limit = 0;     // refuse a reservation beyond this many bytes in total; 0: none
  size_t reserved = 0;          // bytes reserved now
  bool no_thread_word = false;  // the "system" keeps no word per thread: heaps are found by id
  std::atomic<unsigned> clock_ahead{0};   // ms the clock is moved on, as if time had passed
  FakePages() = default;
  FakePages& operator=(const FakePages& o) {
    reservations = o.reservations;
    reserve_limit = o.reserve_limit;
    reserved = o.reserved;
    no_thread_word = o.no_thread_word;
    clock_ahead = o.clock_ahead.load();
    return *this;
  }
};

extern FakePages fake_pages;

// What the heap's consistency walker finds wrong; "" when everything holds.
inline std::string walk() {
  const char* e = cellar::heap_check();
  return e ? e : "";
}
