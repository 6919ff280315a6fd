// textexports.cpp -- the text exports (Var*FromStr, VarBstrFrom*) and the operator entry points.
//
// Locale and flag arguments are ignored: the text settings are fixed. Values cross as bit patterns
// (byte copies the compiler inlines), so no floating-point instruction touches them.
#include "textformat.h"
#include "textio.h"
#include "textparse.h"


using namespace oa;

namespace {

// Runs parse(text) on the 8-bit form of strIn; E_OUTOFMEMORY when even that cannot be made.
template <class F>
HRESULT with_text(const OLECHAR* strIn, void* out, F&& parse) {
  if (!out) return E_INVALIDARG;
  NarrowText text;
  if (!text.load(strIn)) return E_OUTOFMEMORY;
  return parse(text.data(), text.size());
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

extern "C" {

HRESULT OA_API VarI4FromStr(const OLECHAR* strIn, LCID, uint32_t, int32_t* plOut) {
  return with_text(strIn, plOut, [&](const char* s, size_t n) {
    if (parse_i32(s, n, plOut)) return S_OK;  // the digits read are always stored
    return integer_text(s, n, 32) ? DISP_E_OVERFLOW : DISP_E_TYPEMISMATCH;
  });
}

HRESULT OA_API VarR8FromStr(const OLECHAR* strIn, LCID, uint32_t, double* pdblOut) {
  return with_text(strIn, pdblOut, [&](const char* s, size_t n) {
    Decimal d;
    uint64_t bits;
    if (!parse_real(s, n, &d)) return DISP_E_TYPEMISMATCH;
    if (!decimal_to_r8(d, &bits)) return DISP_E_OVERFLOW;
    __builtin_memcpy(pdblOut, &bits, 8);
    return S_OK;
  });
}

HRESULT OA_API VarDateFromStr(const OLECHAR* strIn, LCID, uint32_t, DATE* pdateOut) {
  return with_text(strIn, pdateOut, [&](const char* s, size_t n) {
    uint64_t bits;
    DateParse r = parse_date(s, n, text_current_year, &bits);
    if (r != DateParse::rejected) __builtin_memcpy(pdateOut, &bits, 8);  // a time alone followed by text too
    return r == DateParse::ok ? S_OK : DISP_E_TYPEMISMATCH;
  });
}

HRESULT OA_API VarCyFromStr(const OLECHAR* strIn, LCID, uint32_t, CY* pcyOut) {
  return with_text(strIn, pcyOut, [&](const char* s, size_t n) {
    int64_t raw;
    CyParse r = parse_cy(s, n, &raw);
    if (r == CyParse::ok) pcyOut->int64 = raw;
    if (r == CyParse::out_of_range) pcyOut->int64 = INT64_MIN;  // the integer-indefinite pattern
    if (r == CyParse::out_of_range) return DISP_E_OVERFLOW;
    return r == CyParse::ok ? S_OK : DISP_E_TYPEMISMATCH;
  });
}

HRESULT OA_API VarBoolFromStr(const OLECHAR* strIn, LCID, uint32_t, VARIANT_BOOL* pboolOut) {
  return with_text(strIn, pboolOut, [&](const char* s, size_t n) {
    bool v;
    if (!parse_bool(s, n, &v)) return DISP_E_TYPEMISMATCH;  // the output is left alone
    *pboolOut = v ? -1 : 0;
    return S_OK;
  });
}

HRESULT OA_API VarBstrFromCy(CY cyIn, LCID, uint32_t, BSTR* pbstrOut) {
  char text[kTextMax];
  return format_out(pbstrOut, text, format_cy(cyIn.int64, text));
}

HRESULT OA_API VarBstrFromDate(DATE dateIn, LCID, uint32_t, BSTR* pbstrOut) {
  // Two 32-bit reads of the argument slot: a floating-point load would quieten a signalling NaN
  // (or fault on it under the control word a client may have set).
  const volatile uint32_t* words = reinterpret_cast<const volatile uint32_t*>(&dateIn);
  uint64_t bits = words[0] | (uint64_t)words[1] << 32;
  char text[kTextMax];
  return format_out(pbstrOut, text, format_date(bits, true, text));  // 0: not a valid date
}

HRESULT OA_API VarBstrFromBool(VARIANT_BOOL boolIn, LCID, uint32_t, BSTR* pbstrOut) {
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
