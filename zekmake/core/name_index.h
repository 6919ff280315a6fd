// name_index.h -- a hash index from names to the first position of a table that carries them.
//
// The tables of the interpreter (variables, labels, label lines of the line store) are ordered
// lists searched for the first match. The index stores, per name, the lowest position inserted
// for it; the caller keeps the names and says how to read the name at a position, so the index
// gives exactly the first-match answer of a linear search.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include "core/text.h"

uint32_t name_hash(const char* s, size_t n);

class NameIndex {
 public:
  // find: the position whose name (read by name_at(pos)) equals s[0..n), or -1.
  template <class NameAt>
  int32_t find(const char* s, size_t n, uint32_t h, NameAt name_at) const {
    if (!slots_) return -1;
    for (uint32_t i = h & mask_;; i = (i + 1) & mask_) {
      const Slot& slot = slots_[i];
      if (slot.pos < 0) return -1;
      if (slot.hash == h) {
        const char* name = name_at(slot.pos);
        if (str_eq_n(s, n, name)) return slot.pos;
      }
    }
  }
  // insert: records pos for a name that is not in the index yet; false when memory runs out.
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
