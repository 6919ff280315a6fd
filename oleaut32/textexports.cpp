// textexports.cpp -- the text exports (Var*FromStr, VarBstrFrom*) and the operator entry points.
//
// Locale and flag arguments are ignored: the text settings are fixed. Values cross as bit patterns
// (byte copies the compiler inlines), so no floating-point instruction touches them.
#include "textformat.h"
#include "textio.h"
#include "textparse.h"


using namespace oa;

// ---- The parsers with the answers the library gives for them (textio.h) ----

HRESULT text_to_i32(const char* s, size_t n, int32_t* value) {
  if (parse_i32(s, n, value)) return S_OK;
  return integer_text(s, n, 32) ? DISP_E_OVERFLOW : DISP_E_TYPEMISMATCH;
}

HRESULT text_to_i64(const char* s, size_t n, int64_t* value) {
  if (parse_i64(s, n, value)) return S_OK;
  return integer_text(s, n, 64) ? DISP_E_OVERFLOW : DISP_E_TYPEMISMATCH;
}

HRESULT text_to_r8(const char* s, size_t n, uint64_t* bits) {
  Decimal d;
  if (!parse_real(s, n, &d)) return DISP_E_TYPEMISMATCH;
  return decimal_to_r8(d, bits) ? S_OK : DISP_E_OVERFLOW;
}

HRESULT text_to_r4(const char* s, size_t n, uint32_t* bits) {
  Decimal d;
  if (!parse_real(s, n, &d)) return DISP_E_TYPEMISMATCH;
  return decimal_to_r4(d, bits) ? S_OK : DISP_E_OVERFLOW;
}

HRESULT text_to_cy(const char* s, size_t n, int64_t* raw) {
  switch (parse_cy(s, n, raw)) {
    case CyParse::ok: return S_OK;
    case CyParse::out_of_range: *raw = INT64_MIN; return DISP_E_OVERFLOW;  // the integer-indefinite pattern
    default: return DISP_E_TYPEMISMATCH;
  }
}

HRESULT text_to_date(const char* s, size_t n, uint64_t* bits) {
  uint64_t v;
  DateParse r = parse_date(s, n, text_current_year, &v);
  if (r != DateParse::rejected) *bits = v;  // a time alone followed by text too
  return r == DateParse::ok ? S_OK : DISP_E_TYPEMISMATCH;
}

HRESULT text_to_bool(const char* s, size_t n, VARIANT_BOOL* value) {
  bool v;
  if (!parse_bool(s, n, &v)) return DISP_E_TYPEMISMATCH;  // the output is left alone
  *value = v ? -1 : 0;
  return S_OK;
}

namespace {

// Runs read(text, n, out) on the 8-bit form of strIn; E_OUTOFMEMORY when even that cannot be made.
template <class T>
HRESULT with_text(const OLECHAR* strIn, T* out, HRESULT (*read)(const char*, size_t, T*)) {
  if (!out) return E_INVALIDARG;
  NarrowText text;
  if (!text.load(strIn)) return E_OUTOFMEMORY;
  return read(text.data(), text.size(), out);
}

// Clears *pbstrOut first, as every formatting export does, then stores n characters of text.
HRESULT format_out(BSTR* pbstrOut, const char* text, int n) {
  if (!pbstrOut) return E_INVALIDARG;
  *pbstrOut = nullptr;
  if (!n) return E_INVALIDARG;
  bool oom = false;
  *pbstrOut = bstr_from_ascii(text, n, &oom);
  return oom ? E_OUTOFMEMORY : S_OK;
}

}  // namespace

// The exports run under the fault guard through stubs (guarded_exports.h): a fault gives
// DISP_E_EXCEPTION. Values cross as bit patterns: a float or double output is written as bytes.
extern "C" {

HRESULT oa_var_i4_from_str(const OLECHAR* strIn, LCID, uint32_t, int32_t* plOut) {
  return with_text(strIn, plOut, text_to_i32);  // the digits read are always stored
}

HRESULT oa_var_r8_from_str(const OLECHAR* strIn, LCID, uint32_t, double* pdblOut) {
  return with_text(strIn, reinterpret_cast<uint64_t*>(pdblOut), text_to_r8);
}

HRESULT oa_var_r4_from_str(const OLECHAR* strIn, LCID, uint32_t, float* pfltOut) {
  return with_text(strIn, reinterpret_cast<uint32_t*>(pfltOut), text_to_r4);
}

HRESULT oa_var_date_from_str(const OLECHAR* strIn, LCID, uint32_t, DATE* pdateOut) {
  return with_text(strIn, reinterpret_cast<uint64_t*>(pdateOut), text_to_date);
}

HRESULT oa_var_cy_from_str(const OLECHAR* strIn, LCID, uint32_t, CY* pcyOut) {
  return with_text(strIn, reinterpret_cast<int64_t*>(pcyOut), text_to_cy);
}

HRESULT oa_var_bool_from_str(const OLECHAR* strIn, LCID, uint32_t, VARIANT_BOOL* pboolOut) {
  return with_text(strIn, pboolOut, text_to_bool);
}

HRESULT oa_var_bstr_from_cy(CY cyIn, LCID, uint32_t, BSTR* pbstrOut) {
  char text[kTextMax];
  return format_out(pbstrOut, text, format_cy(cyIn.int64, text));
}

HRESULT oa_var_bstr_from_date(DATE dateIn, LCID, uint32_t, BSTR* pbstrOut) {
  // Two 32-bit reads of the argument slot: a floating-point load would quieten a signalling NaN
  // (or fault on it under the control word a client may have set).
  const volatile uint32_t* words = reinterpret_cast<const volatile uint32_t*>(&dateIn);
  uint64_t bits = words[0] | (uint64_t)words[1] << 32;
  char text[kTextMax];
  return format_out(pbstrOut, text, format_date(bits, true, text));  // 0: not a valid date
}

HRESULT oa_var_bstr_from_bool(VARIANT_BOOL boolIn, LCID, uint32_t, BSTR* pbstrOut) {
  char text[kTextMax];
  return format_out(pbstrOut, text, format_bool(boolIn, text));
}

// Arithmetic, logical and comparison operators: present so that importers load; they read and
// write nothing and remove their 8, 12 or 16 bytes of arguments.
HRESULT OA_API VarNeg(VARIANT*, VARIANT*) { return E_NOTIMPL; }
HRESULT OA_API VarNot(VARIANT*, VARIANT*) { return E_NOTIMPL; }
HRESULT OA_API VarAdd(VARIANT*, VARIANT*, VARIANT*) { return E_NOTIMPL; }
HRESULT OA_API VarSub(VARIANT*, VARIANT*, VARIANT*) { return E_NOTIMPL; }
HRESULT OA_API VarMul(VARIANT*, VARIANT*, VARIANT*) { return E_NOTIMPL; }
HRESULT OA_API VarDiv(VARIANT*, VARIANT*, VARIANT*) { return E_NOTIMPL; }
HRESULT OA_API VarIDiv(VARIANT*, VARIANT*, VARIANT*) { return E_NOTIMPL; }
HRESULT OA_API VarMod(VARIANT*, VARIANT*, VARIANT*) { return E_NOTIMPL; }
HRESULT OA_API VarAnd(VARIANT*, VARIANT*, VARIANT*) { return E_NOTIMPL; }
HRESULT OA_API VarOr(VARIANT*, VARIANT*, VARIANT*) { return E_NOTIMPL; }
HRESULT OA_API VarXor(VARIANT*, VARIANT*, VARIANT*) { return E_NOTIMPL; }
HRESULT OA_API VarCmp(VARIANT*, VARIANT*, LCID, uint32_t) { return E_NOTIMPL; }

}  // extern "C"
