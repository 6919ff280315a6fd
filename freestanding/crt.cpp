// crt.cpp -- the memory primitives the compiler expects, since the freestanding libraries link no C
// run-time: memcpy, memmove, memset and memcmp.
// Short runs (element values, short strings) are copied by words: the string instructions have a
// start-up cost of dozens of cycles that only pays off on longer runs.
#include <stddef.h>
#include <stdint.h>

#define KIT_NO_LIBCALLS __attribute__((optimize("no-tree-loop-distribute-patterns")))

namespace {
typedef uint32_t __attribute__((may_alias, aligned(1))) UnalignedWord;
constexpr size_t kStringOpMin = 256;
}  // namespace

extern "C" {

KIT_NO_LIBCALLS void* memcpy(void* dst, const void* src, size_t n) {
  unsigned char* d = static_cast<unsigned char*>(dst);
  const unsigned char* s = static_cast<const unsigned char*>(src);
  if (n >= kStringOpMin) {
    asm volatile("rep movsb" : "+D"(d), "+S"(s), "+c"(n) : : "memory");
    return dst;
  }
  for (; n >= 16; n -= 16, d += 16, s += 16) {
    UnalignedWord* dw = reinterpret_cast<UnalignedWord*>(d);
    const UnalignedWord* sw = reinterpret_cast<const UnalignedWord*>(s);
    const uint32_t a = sw[0], b = sw[1], c = sw[2], e = sw[3];
    dw[0] = a, dw[1] = b, dw[2] = c, dw[3] = e;
  }
  for (; n >= 4; n -= 4, d += 4, s += 4) *reinterpret_cast<UnalignedWord*>(d) = *reinterpret_cast<const UnalignedWord*>(s);
  for (; n; --n) *d++ = *s++;
  return dst;
}

KIT_NO_LIBCALLS void* memmove(void* dst, const void* src, size_t n) {
  unsigned char* d = static_cast<unsigned char*>(dst);
  const unsigned char* s = static_cast<const unsigned char*>(src);
  if (d <= s || d >= s + n) return memcpy(dst, src, n);
  while (n--) d[n] = s[n];  // overlapping, destination above: from the end
  return dst;
}

KIT_NO_LIBCALLS void* memset(void* dst, int c, size_t n) {
  unsigned char* d = static_cast<unsigned char*>(dst);
  if (n >= kStringOpMin) {
    asm volatile("rep stosb" : "+D"(d), "+c"(n) : "a"(c) : "memory");
    return dst;
  }
  const uint32_t w = 0x01010101u * static_cast<unsigned char>(c);
  for (; n >= 4; n -= 4, d += 4) *reinterpret_cast<UnalignedWord*>(d) = w;
  for (; n; --n) *d++ = static_cast<unsigned char>(c);
  return dst;
}

KIT_NO_LIBCALLS int memcmp(const void* a, const void* b, size_t n) {
  const unsigned char* p = static_cast<const unsigned char*>(a);
  const unsigned char* q = static_cast<const unsigned char*>(b);
  for (; n; --n, ++p, ++q)
    if (*p != *q) return *p < *q ? -1 : 1;
  return 0;
}

}
