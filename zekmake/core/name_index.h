// name_index.h -- a hash index from names to positions of a table that keeps the names itself:
// FNV-1a and open addressing with linear probing, the table doubling at half load.
//
// The interpreter's tables (variables, labels, label lines of the line store) are ordered lists
// searched for the first match: the index holds, per name, the lowest position inserted for it, so
// it gives exactly the first-match answer of a linear search. The file lists insert every path (the
// caller tests first) and compare without regard to case: the caller hashes and compares.
#pragma once
#include <cstddef>
#include <cstdint>

uint32_t name_hash(const char* s, size_t n);
uint32_t name_hash_folded(const char* s);   // A-Z hashed as a-z, up to the zero

class NameIndex {
 public:
  // find: the first position with hash h for which same(pos) holds, or -1.
  template <class Same>
  int32_t find(uint32_t h, Same same) const {
    if (!slots_) return -1;
    for (uint32_t i = h & mask_;; i = (i + 1) & mask_) {
      const Slot& slot = slots_[i];
      if (slot.pos < 0) return -1;
      if (slot.hash == h && same(slot.pos)) return slot.pos;
    }
  }
  // insert: records pos under hash h; false when memory runs out (the index is unchanged).
  bool insert(uint32_t h, int32_t pos);
  void clear();     // forget every name, keep the memory
  void release();   // forget every name and return the memory

 private:
  struct Slot {
    uint32_t hash;
    int32_t pos;    // -1: empty
  };
  bool grow();
  Slot* slots_ = nullptr;
  uint32_t mask_ = 0;
  uint32_t used_ = 0;
};
