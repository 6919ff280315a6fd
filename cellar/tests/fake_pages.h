// fake_pages.h -- the page provider of the native tests: reservations from the C heap, every byte
// not committed poisoned for AddressSanitizer, and limits that make the "system" refuse.
#pragma once
#include <cstddef>

struct FakePages {
  size_t reservations = 0;      // outstanding reservations
  size_t reserve_limit = 0;     // refuse a reservation beyond this many bytes in total; 0: none
  size_t reserved = 0;          // bytes reserved now
  bool no_thread_word = false;  // the "system" keeps no word per thread: caches are found by id
};

extern FakePages fake_pages;
