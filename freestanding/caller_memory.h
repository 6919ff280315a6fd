// caller_memory.h -- moving text and bytes between a caller's memory and the library's own under
// the leaf fault guard (fault.h), so that no caller's pointer ever reaches a kernel call (whose
// own answer to a bad pointer under the extender is unknown): the kernel works on the library's
// copy. Each answers false when the caller's memory faults; what was moved before the fault stays.
#pragma once
#include <stdint.h>

#include "freestanding/fault.h"

// The caller's NUL-terminated text into `out` (`room` characters, the terminator included).
enum class CopyIn { done, too_long, fault };

template <typename Char>
CopyIn copy_text_in(const Char* text, Char* out, uint32_t room) {
  const int32_t r = guarded_leaf(int32_t(CopyIn::fault), [&] {
    for (uint32_t i = 0; i < room; ++i)
      if ((out[i] = text[i]) == 0) return int32_t(CopyIn::done);
    return int32_t(CopyIn::too_long);
  });
  return static_cast<CopyIn>(r);
}

// `count` bytes from `from` to `to`, either side the caller's.
inline bool copy_bytes_guarded(void* to, const void* from, uint32_t count) {
  return guarded_leaf(0, [&] {
    for (uint32_t i = 0; i < count; ++i) static_cast<uint8_t*>(to)[i] = static_cast<const uint8_t*>(from)[i];
    return 1;
  }) != 0;
}
