// textio.h -- the passage between OLE strings and the 8-bit text the parsers and formatters use,
// and the few platform services text handling needs (one implementation per build).
#pragma once
#include "oleaut.h"
#include <stddef.h>

// The units of an OLE string before its first zero unit as 8-bit text in code page CP_ACP (NULL is
// the empty text). Short texts live in the object itself, longer ones on the shared heap.
class NarrowText {
 public:
  NarrowText() = default;
  NarrowText(const NarrowText&) = delete;
  NarrowText& operator=(const NarrowText&) = delete;
  ~NarrowText();
  bool load(const OLECHAR* s);  // false: the heap is exhausted
  const char* data() const { return p_; }
  size_t size() const { return n_; }

 private:
  char local_[128];
  char* p_ = local_;
  size_t n_ = 0;
};

// A new BSTR holding n ASCII characters (NULL for n 0); *oom is set when the heap is exhausted.
BSTR bstr_from_ascii(const char* s, int n, bool* oom);

// Platform services (textio_win32.cpp on the target, textio_native.cpp natively).
int text_current_year();
// Units that are not all ASCII, converted with code page CP_ACP into out (cap bytes); the length.
size_t text_narrow_acp(const OLECHAR* s, uint32_t units, char* out, size_t cap);

// The parsers of textparse.h with the answers the text exports and the conversions give: S_OK,
// DISP_E_TYPEMISMATCH for text the parser does not accept, DISP_E_OVERFLOW for a value beyond its
// range. The output is written on success only, except where noted.
HRESULT text_to_i32(const char* s, size_t n, int32_t* value);  // always: the digits read
HRESULT text_to_i64(const char* s, size_t n, int64_t* value);
HRESULT text_to_r8(const char* s, size_t n, uint64_t* bits);
HRESULT text_to_r4(const char* s, size_t n, uint32_t* bits);
HRESULT text_to_cy(const char* s, size_t n, int64_t* raw);  // beyond VT_CY: INT64_MIN
HRESULT text_to_date(const char* s, size_t n, uint64_t* bits);  // a time alone then text: that time
HRESULT text_to_bool(const char* s, size_t n, VARIANT_BOOL* value);
