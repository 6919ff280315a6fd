// name_index.cpp -- open addressing with linear probing; the table doubles at half load.
#include "core/name_index.h"

#include <cstdlib>

namespace {
constexpr uint32_t kFnvBasis = 2166136261u;
constexpr uint32_t kFnvPrime = 16777619u;
}  // namespace

uint32_t name_hash(const char* s, size_t n) {
  uint32_t h = kFnvBasis;
  for (size_t i = 0; i < n; ++i) h = (h ^ static_cast<unsigned char>(s[i])) * kFnvPrime;
  return h;
}

uint32_t name_hash_folded(const char* s) {
  uint32_t h = kFnvBasis;
  for (; *s; ++s) {
    unsigned char c = static_cast<unsigned char>(*s);
    if (c >= 'A' && c <= 'Z') c = static_cast<unsigned char>(c + ('a' - 'A'));
    h = (h ^ c) * kFnvPrime;
  }
  return h;
}

bool NameIndex::grow() {
  uint32_t size = slots_ ? (mask_ + 1) * 2 : 64;
  // The old table stays untouched until the new one is complete, so a failed allocation loses no
  // entry.
  Slot* fresh = static_cast<Slot*>(std::malloc(size * sizeof(Slot)));
  if (!fresh) return false;
  for (uint32_t i = 0; i < size; ++i) fresh[i].pos = -1;
  for (uint32_t i = 0; slots_ && i <= mask_; ++i) {
    if (slots_[i].pos < 0) continue;
    // The stored hash spares reading the names again. Hash 70 sits at slot 6 of 64 but moves to
    // slot 70 of 128.
    uint32_t j = slots_[i].hash & (size - 1);
    while (fresh[j].pos >= 0) j = (j + 1) & (size - 1);
    fresh[j] = slots_[i];
  }
  std::free(slots_);
  slots_ = fresh;
  mask_ = size - 1;
  return true;
}

bool NameIndex::insert(uint32_t h, int32_t pos) {
  // With 64 slots the 33rd insert grows the table, as 66 > 64. The free half guarantees that every
  // probe loop meets an empty slot and ends.
  if (!slots_ || (used_ + 1) * 2 > mask_ + 1) {
    if (!grow()) return false;
  }
  uint32_t i = h & mask_;
  while (slots_[i].pos >= 0) i = (i + 1) & mask_;
  slots_[i] = Slot{h, pos};
  ++used_;
  return true;
}

void NameIndex::clear() {
  for (uint32_t i = 0; slots_ && i <= mask_; ++i) slots_[i].pos = -1;
  used_ = 0;
}

void NameIndex::release() {
  std::free(slots_);
  slots_ = nullptr;
  mask_ = 0;
  used_ = 0;
}
