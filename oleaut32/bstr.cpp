// bstr.cpp -- BSTR strings: counted blocks of UTF-16 units on the shared heap.
//
// Block layout (the BSTR addresses the first unit):
//   +0 signed 32  reference count: 1 for every string made here; 0 or below: never freed
//   +4 unsigned   length in bytes (twice the units); this, not the terminator, is the length
//   +8 units      then one zero unit; 2n + 10 bytes in all
// The library never makes a string of length 0: an empty result is NULL, and NULL reads as empty.
#include "heap.h"

#include <string.h>

namespace {

BstrHeader* header_of(BSTR s) { return reinterpret_cast<BstrHeader*>(s) - 1; }

// Longest string whose block, 2n + 10 bytes, has a positive 32-bit size.
constexpr uint32_t kMaxUnits = (INT32_MAX - sizeof(BstrHeader) - 2) / 2;

typedef uint32_t __attribute__((may_alias, aligned(2))) UnitPair;

// Copies `bytes` (even) bytes of units, four units at a time, then pairs, then one: strings are short
// enough that a call of memcpy or a string instruction costs more than the copy. (No loop here may
// become a call of memcpy.)
__attribute__((optimize("no-tree-loop-distribute-patterns"), always_inline)) inline void copy_units(
    OLECHAR* to, const OLECHAR* from, uint32_t bytes) {
  UnitPair* d = reinterpret_cast<UnitPair*>(to);
  const UnitPair* s = reinterpret_cast<const UnitPair*>(from);
  for (; bytes >= 16; bytes -= 16, d += 4, s += 4) {
    const uint32_t a = s[0], b = s[1], c = s[2], e = s[3];
    d[0] = a, d[1] = b, d[2] = c, d[3] = e;
  }
  for (; bytes >= 4; bytes -= 4) *d++ = *s++;
  if (bytes) *reinterpret_cast<OLECHAR*>(d) = *reinterpret_cast<const OLECHAR*>(s);
}

// New block of len units copied from src (left unset when src is NULL). NULL for len 0; NULL with *oom set
// for a length whose block size does not fit a positive 32-bit value or when the heap is exhausted.
__attribute__((optimize("no-tree-loop-distribute-patterns"))) BSTR make(const OLECHAR* src, uint32_t len, bool* oom) {
  if (len == 0) return nullptr;
  if (len > kMaxUnits) {
    if (oom) *oom = true;
    return nullptr;
  }
  const uint32_t bytes = 2 * len;
  BstrHeader* h = static_cast<BstrHeader*>(kiv_malloc(bytes + sizeof(BstrHeader) + 2));
  if (!h) {
    if (oom) *oom = true;
    return nullptr;
  }
  h->refs = 1;
  h->bytes = bytes;
  BSTR s = reinterpret_cast<BSTR>(h + 1);
  if (src) copy_units(s, src, bytes);
  s[len] = 0;
  return s;
}

}  // namespace

// On the target the count runs over aligned 16-byte groups of eight units once the address is
// 16-aligned: a group lies wholly in one page, so no read can fault that a unit-by-unit scan would
// not. A group passes when no unit, less one, borrows or has its top bit set: it then holds no zero
// unit (units of 0x8001 and up only send it through the exact test). Natively the plain scan keeps
// the sanitizers exact.
uint32_t oa_units(const OLECHAR* s) {
  if (!s) return 0;
  const OLECHAR* p = s;
#if OA_TARGET32
  typedef uint32_t __attribute__((may_alias)) Word;
  constexpr uint32_t kOnes = 0x00010001u, kTops = 0x80008000u;
  if (!(reinterpret_cast<uintptr_t>(p) & 1)) {
    for (; reinterpret_cast<uintptr_t>(p) & 14; ++p)
      if (!*p) return static_cast<uint32_t>(p - s);
    for (;; p += 8) {
      const Word* w = reinterpret_cast<const Word*>(p);
      const uint32_t a = w[0], b = w[1], c = w[2], d = w[3];
      if (!(((a - kOnes) | (b - kOnes) | (c - kOnes) | (d - kOnes)) & kTops)) continue;
      if ((((a - kOnes) & ~a) | ((b - kOnes) & ~b) | ((c - kOnes) & ~c) | ((d - kOnes) & ~d)) & kTops) break;
    }
  }
#endif
  while (*p) ++p;
  return static_cast<uint32_t>(p - s);
}

BSTR oa_bstr_copy(BSTR src, bool* oom) { return make(src, src ? header_of(src)->bytes >> 1 : 0, oom); }

// The five exports run under the fault guard through stubs (guarded_exports.h): a fault gives
// NULL, 0 or nothing.
extern "C" {

BSTR oa_sys_alloc_string_len(const OLECHAR* psz, uint32_t len) { return make(psz, len, nullptr); }

BSTR oa_sys_alloc_string(const OLECHAR* psz) { return make(psz, oa_units(psz), nullptr); }

// The new string is built before the old one is released, so psz may point into it. When the heap
// is exhausted the result is 0 and *pbstr keeps its old string.
int32_t oa_sys_realloc_string_len(BSTR* pbstr, const OLECHAR* psz, uint32_t len) {
  if (!pbstr) return 0;  // nowhere to store the string: nothing is made
  const BSTR old = *pbstr;  // a bad address faults here, before anything is made
  bool oom = false;
  BSTR fresh = make(psz, len, &oom);
  if (oom) return 0;
  oa_sys_free_string(old);
  *pbstr = fresh;
  return -1;
}

void oa_sys_free_string(BSTR bstr) {
  if (!bstr) return;
  BstrHeader* h = header_of(bstr);
  if (__atomic_load_n(&h->refs, __ATOMIC_RELAXED) <= 0) return;  // a string that is never freed
  if (__atomic_sub_fetch(&h->refs, 1, __ATOMIC_ACQ_REL) == 0) kiv_free(h);
}

uint32_t oa_sys_string_len(BSTR bstr) { return bstr ? header_of(bstr)->bytes >> 1 : 0; }


}
