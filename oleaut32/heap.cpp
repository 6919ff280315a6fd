// heap.cpp -- the allocation step every part of the library goes through.
#include "heap.h"

#include <string.h>

void* oa_alloc(int64_t bytes) {
  if (bytes <= 0 || bytes > INT32_MAX) return nullptr;  // nothing to take, or more than can exist
  return kiv_malloc(static_cast<uint32_t>(bytes));
}

void* oa_alloc_zero(int64_t bytes) {
  void* block = oa_alloc(bytes);
  if (block) memset(block, 0, static_cast<size_t>(bytes));
  return block;
}

void oa_free(void* block) {
  if (block) kiv_free(block);
}

void* oa_realloc(void* block, int64_t bytes) {
  if (bytes <= 0 || bytes > INT32_MAX) return nullptr;
  return kiv_realloc(block, static_cast<uint32_t>(bytes));
}
