// textio.cpp -- OLE strings to 8-bit text and ASCII text to new BSTRs.
//
// ASCII units map to the same bytes in every ANSI code page, so only text with other units goes
// through the platform's conversion.
#include "textio.h"
#include "heap.h"

NarrowText::~NarrowText() {
  if (p_ != local_) oa_free(p_);
}

bool NarrowText::load(const OLECHAR* s) {
  uint32_t units = oa_units(s);
  bool ascii = true;
  for (uint32_t i = 0; i < units; ++i) ascii &= s[i] < 0x80;
  size_t cap = ascii ? units : 2 * (size_t)units;  // a double-byte code page takes two per unit
  if (cap > sizeof local_) {
    p_ = static_cast<char*>(oa_alloc((int64_t)cap));
    if (!p_) {
      p_ = local_;
      return false;
    }
  }
  if (ascii) {
    for (uint32_t i = 0; i < units; ++i) p_[i] = (char)s[i];
    n_ = units;
  } else {
    n_ = text_narrow_acp(s, units, p_, cap);
  }
  return true;
}

BSTR bstr_from_ascii(const char* s, int n, bool* oom) {
  if (n <= 0) return nullptr;
  BSTR b = oa_sys_alloc_string_len(nullptr, (uint32_t)n);
  if (!b) {
    *oom = true;
    return nullptr;
  }
  for (int i = 0; i < n; ++i) b[i] = (OLECHAR)(unsigned char)s[i];
  return b;
}
