// convert.cpp -- VariantChangeTypeEx / VariantChangeType: one VARIANT to another base type.
//
// Dispatch: a string to a byte array and a byte array to a string have their own paths; an equal
// type code is a plain copy; everything else takes the general path: read the source (through a
// private copy where reading needs one) and convert it apart. Every path then clears the
// destination and stores the value with its type (replace_destination), so that nothing the
// destination held is lost and the destination may be the source. Values are
// read into one of four kinds (integer, boolean, real, currency) and written by the target's rule;
// every failure names its kind and the kind names the HRESULT. No floating-point instruction is
// used: reals are bit patterns (fpconv.h), rounded to nearest with ties to even before any range
// check.
#include "textformat.h"
#include "textio.h"
#include "textparse.h"
#include "variant.h"


using namespace oa;

namespace {

const VARTYPE kByteArray = VT_ARRAY | VT_UI1;
const LCID kUserDefaultLocale = 0x400;

// Range of each integer target, by base type (other rows unused).
struct IntRange {
  int64_t lo, hi;
};
IntRange int_range(VARTYPE vt) {
  switch (vt) {
    case VT_I1: return {-128, 127};
    case VT_UI1: return {0, 255};
    case VT_I2: return {-32768, 32767};
    case VT_UI2: return {0, 65535};
    case VT_I4: return {INT32_MIN, INT32_MAX};
    default: return {0, UINT32_MAX};  // VT_UI4
  }
}

bool is_int(VARTYPE vt) { return vt == VT_I1 || vt == VT_UI1 || vt == VT_I2 || vt == VT_UI2 || vt == VT_I4 || vt == VT_UI4; }
bool is_real(VARTYPE vt) { return vt == VT_R4 || vt == VT_R8 || vt == VT_DATE; }
bool is_numeric(VARTYPE vt) { return is_int(vt) || is_real(vt) || vt == VT_BOOL || vt == VT_CY; }

// The VT_DATE range in ten-thousandths of a day.
const int64_t kCyDateMin = -6574340000LL, kCyDateEnd = 29584660000LL;
const uint64_t kR8MinusOne = 0xBFF0000000000000ull;
const uint32_t kR4MinusOne = 0xBF800000u;

// A source value after reading: the integer (or boolean, or raw currency) in i, a real's double
// bits in r; vt says where it came from.
enum class ValueKind { integer, boolean, real, currency };

struct Value {
  ValueKind kind;
  int64_t i;
  uint64_t r;
  VARTYPE vt;
};

Value read_value(const VARIANT& v) {
  switch (v.vt) {
    case VT_I1: return {ValueKind::integer, v.cVal, 0, v.vt};
    case VT_UI1: return {ValueKind::integer, v.bVal, 0, v.vt};
    case VT_I2: return {ValueKind::integer, v.iVal, 0, v.vt};
    case VT_UI2: return {ValueKind::integer, v.uiVal, 0, v.vt};
    case VT_I4: return {ValueKind::integer, v.lVal, 0, v.vt};
    case VT_UI4: return {ValueKind::integer, v.ulVal, 0, v.vt};
    case VT_BOOL: return {ValueKind::boolean, v.boolVal, 0, v.vt};
    case VT_CY: return {ValueKind::currency, v.cyVal.int64, 0, v.vt};
    case VT_R4: {
      uint32_t f;
      __builtin_memcpy(&f, v.data, 4);
      return {ValueKind::real, 0, r4_to_r8(f), v.vt};
    }
    default: {  // VT_R8, VT_DATE
      uint64_t d;
      __builtin_memcpy(&d, v.data, 8);
      return {ValueKind::real, 0, d, v.vt};
    }
  }
}

// raw / 10000 rounded to nearest, ties to even.
int64_t cy_round(int64_t raw) {
  int64_t q = raw / 10000, r = raw % 10000;  // r has raw's sign
  if (r > 5000 || (r == 5000 && (q & 1))) ++q;
  if (r < -5000 || (r == -5000 && (q & 1))) --q;
  return q;
}

void put_int(VARIANT* d, VARTYPE vt, int64_t v) {
  switch (vt) {
    case VT_I1: case VT_UI1: d->bVal = (uint8_t)v; break;
    case VT_I2: case VT_UI2: case VT_BOOL: d->uiVal = (uint16_t)v; break;
    default: d->ulVal = (uint32_t)v; break;
  }
}

HRESULT to_int(const Value& s, VARTYPE vt, VARIANT* d) {
  int64_t v = s.i;
  if (s.kind == ValueKind::boolean) {  // the stored bits, sign-extended, no range check
    put_int(d, vt, v);
    return S_OK;
  }
  if (s.kind == ValueKind::currency) v = cy_round(s.i);
  if (s.kind == ValueKind::real) {
    Rounded r = r8_round_scaled(s.r, 1, &v);
    if (r != Rounded::ok) return E_INVALIDARG;  // NaN, infinity or 2^63 and beyond
  }
  IntRange range = int_range(vt);
  if (v < range.lo || v > range.hi) return DISP_E_OVERFLOW;
  put_int(d, vt, v);
  return S_OK;
}

HRESULT to_r4(const Value& s, VARIANT* d) {
  uint32_t f = 0;
  switch (s.kind) {
    case ValueKind::integer: f = ratio_to_r4(s.i, 1); break;
    case ValueKind::boolean: f = s.i ? kR4MinusOne : 0; break;
    case ValueKind::currency: f = ratio_to_r4(s.i, 10000); break;
    case ValueKind::real:
      if (!r8_to_r4(s.r, &f)) return DISP_E_OVERFLOW;
      break;
  }
  __builtin_memcpy(d->data, &f, 4);
  return S_OK;
}

uint64_t as_r8(const Value& s) {
  switch (s.kind) {
    case ValueKind::integer: return ratio_to_r8(s.i, 1);
    case ValueKind::boolean: return s.i ? kR8MinusOne : 0;
    case ValueKind::currency: return ratio_to_r8(s.i, 10000);
    default: return s.r;
  }
}

HRESULT to_cy(const Value& s, VARIANT* d) {
  int64_t raw = s.i;
  if (s.kind == ValueKind::integer) raw = s.i * 10000;
  if (s.kind == ValueKind::boolean) raw = s.i ? -10000 : 0;
  if (s.kind == ValueKind::real) {
    Rounded r = r8_round_scaled(s.r, 10000, &raw);
    if (r == Rounded::nan) return E_INVALIDARG;
    if (r == Rounded::too_big) return DISP_E_OVERFLOW;  // beyond +-(2^63 - 1) ten-thousandths
  }
  d->cyVal.int64 = raw;
  return S_OK;
}

HRESULT to_date(const Value& s, VARIANT* d) {
  if (s.kind == ValueKind::real) {
    if (r8_is_nan(s.r)) return E_INVALIDARG;
    if (!date_in_range(s.r)) return DISP_E_OVERFLOW;
  }
  if (s.kind == ValueKind::currency && (s.i < kCyDateMin || s.i >= kCyDateEnd)) return DISP_E_OVERFLOW;
  if (s.kind == ValueKind::integer && (s.vt == VT_I2 || s.vt == VT_I4) && (s.i < -657434 || s.i > 2958465))
    return DISP_E_OVERFLOW;
  uint64_t r = as_r8(s);
  __builtin_memcpy(d->data, &r, 8);
  return S_OK;
}

HRESULT to_bool(const Value& s, VARIANT* d) {
  bool truth = s.i != 0;
  if (s.kind == ValueKind::real) {
    if (r8_is_nan(s.r)) return E_INVALIDARG;
    truth = (s.r << 1) != 0;  // -0.0 is false too
  }
  d->boolVal = truth ? -1 : 0;
  return S_OK;
}

HRESULT to_bstr(const Value& s, VARIANT* d) {
  char text[kTextMax];
  int n = 0;
  switch (s.kind) {
    case ValueKind::integer: n = format_int(s.i, text); break;
    case ValueKind::boolean: n = format_bool((int32_t)s.i, text); break;
    case ValueKind::currency: n = format_cy(s.i, text); break;
    case ValueKind::real:
      if (s.vt != VT_DATE) {
        n = format_r8(s.r, text);
      } else if (!(n = format_date(s.r, false, text))) {
        return E_INVALIDARG;  // NaN or outside the dates the calendar text can show
      }
      break;
  }
  bool oom = false;
  d->bstrVal = bstr_from_ascii(text, n, &oom);
  return oom ? E_OUTOFMEMORY : S_OK;
}

HRESULT numeric_to(const Value& s, VARTYPE vt, VARIANT* d) {
  if (is_int(vt)) return to_int(s, vt, d);
  switch (vt) {
    case VT_R4: return to_r4(s, d);
    case VT_R8: {
      uint64_t r = as_r8(s);
      __builtin_memcpy(d->data, &r, 8);
      return S_OK;
    }
    case VT_CY: return to_cy(s, d);
    case VT_DATE: return to_date(s, d);
    case VT_BOOL: return to_bool(s, d);
    default: return to_bstr(s, d);
  }
}

// A string source parsed for a numeric target (or copied for a string target). The answers are
// those of the text exports, but for currency: the one pattern VT_CY keeps for "no value" overflows.
HRESULT text_to(BSTR str, VARTYPE vt, VARIANT* d) {
  if (vt == VT_BSTR) {
    bool oom = false;
    d->bstrVal = oa_bstr_copy(str, &oom);
    return oom ? E_OUTOFMEMORY : S_OK;
  }
  NarrowText text;
  if (!text.load(str)) return E_OUTOFMEMORY;
  const char* s = text.data();
  size_t n = text.size();
  HRESULT hr;
  int32_t i32;
  int64_t i64;
  uint64_t r8;
  uint32_t r4;
  switch (vt) {
    case VT_UI4:
      hr = text_to_i64(s, n, &i64);
      return hr == S_OK ? to_int({ValueKind::integer, i64, 0, VT_I4}, vt, d) : hr;
    case VT_R4:
      hr = text_to_r4(s, n, &r4);
      if (hr == S_OK) __builtin_memcpy(d->data, &r4, 4);
      return hr;
    case VT_R8:
    case VT_DATE:
      hr = vt == VT_R8 ? text_to_r8(s, n, &r8) : text_to_date(s, n, &r8);
      if (hr == S_OK) __builtin_memcpy(d->data, &r8, 8);
      return hr;
    case VT_CY:
      hr = text_to_cy(s, n, &i64);
      if (hr == S_OK && i64 == INT64_MIN) hr = DISP_E_OVERFLOW;
      if (hr == S_OK) d->cyVal.int64 = i64;
      return hr;
    case VT_BOOL:
      return text_to_bool(s, n, &d->boolVal);
    default:  // the integer types below VT_UI4
      hr = text_to_i32(s, n, &i32);
      return hr == S_OK ? to_int({ValueKind::integer, i32, 0, VT_I4}, vt, d) : hr;
  }
}

// The conversion of the general path: s (by value now) into d, whose bytes are all zero.
HRESULT convert_value(const VARIANT& s, VARTYPE vt, VARIANT* d) {
  bool to_nothing = vt == VT_EMPTY || vt == VT_NULL;
  bool to_value = is_numeric(vt) || vt == VT_BSTR;
  if ((s.vt & VT_ARRAY) || s.vt > VT_LAST_KNOWN) return DISP_E_BADVARTYPE;  // high bits kept by the copy
  switch (s.vt) {
    case VT_EMPTY: return to_nothing || to_value ? S_OK : DISP_E_TYPEMISMATCH;
    case VT_NULL: return vt == VT_NULL ? S_OK : DISP_E_TYPEMISMATCH;
    case VT_UNKNOWN: return to_nothing ? S_OK : DISP_E_TYPEMISMATCH;
    case VT_DISPATCH: case VT_ERROR: return DISP_E_TYPEMISMATCH;
    default: break;
  }
  if (to_nothing) return S_OK;
  if (!to_value) return DISP_E_TYPEMISMATCH;
  if (s.vt == vt && vt != VT_BSTR) {  // same base type through a reference: the value unchanged
    __builtin_memcpy(d->data, s.data, 8);
    return S_OK;
  }
  if (s.vt == VT_BSTR) return text_to(s.bstrVal, vt, d);
  return numeric_to(read_value(s), vt, d);
}

// By-value sources whose copy would own nothing new (numbers, and a string read where it is) are
// read in place; references, interfaces, arrays and refused codes go through VariantCopyInd. The
// value is converted before the destination is cleared, so the destination may be the source.
bool read_in_place(VARTYPE vt) {
  return vt <= VT_LAST_KNOWN && vt != VT_DISPATCH && vt != VT_UNKNOWN && vt != VT_VARIANT &&
         vt != VT_DECIMAL && vt != 15;
}

// Clears dest and moves value, made apart from it, into it when made is S_OK (dest is left empty
// otherwise). When dest cannot be cleared it keeps what it held, the value is released and the
// clear's failure is the answer. Building apart first lets dest be the source, and leaks nothing
// dest held.
HRESULT replace_destination(VARIANT* dest, VARIANT* value, HRESULT made) {
  HRESULT cleared = oa_variant_clear(dest);
  if (cleared != S_OK) {
    if (made == S_OK) oa_variant_clear(value);
    return cleared;
  }
  if (made == S_OK) *dest = *value;
  return made;
}

HRESULT general_path(VARIANT* dest, VARIANT* src, VARTYPE vt) {
  VARIANT copy = *src, result;
  bool owned = !read_in_place(src->vt);
  if (owned) {
    oa_variant_init(&copy);
    HRESULT hr = oa_variant_copy_ind(&copy, src);
    if (hr != S_OK) return hr;  // the destination untouched
  }
  __builtin_memset(&result, 0, sizeof result);
  HRESULT hr = convert_value(copy, vt, &result);
  if (hr == S_OK) result.vt = vt;
  hr = replace_destination(dest, &result, hr);
  if (owned) oa_variant_clear(&copy);
  return hr;
}

// The string's units, all of them, low byte first, as a new one-dimensional byte array with lower
// bound 0. The array is made before the destination is touched, so that a failure leaves it as it
// was, and the source may be the destination.
HRESULT string_to_bytes(VARIANT* dest, const VARIANT* src) {
  uint32_t units = oa_sys_string_len(src->bstrVal);
  SAFEARRAYBOUND bound = {2 * units, 0};
  SAFEARRAY* psa = SafeArrayCreate(VT_UI1, 1, &bound);
  if (!psa) return E_OUTOFMEMORY;  // a byte array of this shape fails only for want of memory
  uint8_t* bytes = static_cast<uint8_t*>(psa->pvData);
  for (uint32_t i = 0; i < units; ++i) {
    bytes[2 * i] = (uint8_t)src->bstrVal[i];
    bytes[2 * i + 1] = (uint8_t)(src->bstrVal[i] >> 8);
  }
  VARIANT value = {};
  value.vt = kByteArray;
  value.parray = psa;
  return replace_destination(dest, &value, S_OK);
}

// The bytes of a one-dimensional byte array as a string of (n + 1) / 2 units, low byte first; an
// odd last byte gets a zero high byte. The string is made before the destination is touched.
HRESULT bytes_to_string(VARIANT* dest, const VARIANT* src) {
  SAFEARRAY* psa = src->parray;
  if (dest == src || !psa || psa->cDims != 1 || psa->cbElements != 1) return E_INVALIDARG;
  HRESULT hr = oa_safe_array_lock(psa);
  if (hr != S_OK) return hr;
  uint32_t n = psa->rgsabound[0].cElements;
  const uint8_t* bytes = static_cast<const uint8_t*>(psa->pvData);
  BSTR s = nullptr;
  if (n) {
    s = oa_sys_alloc_string_len(nullptr, (n + 1) / 2);
    if (!s) {
      oa_safe_array_unlock(psa);
      return E_OUTOFMEMORY;
    }
    for (uint32_t i = 0; i < n; ++i) {
      if (i & 1) s[i / 2] = (OLECHAR)(s[i / 2] | (bytes[i] << 8));
      else s[i / 2] = bytes[i];
    }
  }
  hr = oa_safe_array_unlock(psa);
  VARIANT value = {};
  value.vt = VT_BSTR;
  value.bstrVal = s;
  if (hr != S_OK) {
    oa_sys_free_string(s);
    return hr;
  }
  return replace_destination(dest, &value, S_OK);
}

}  // namespace

extern "C" {

HRESULT oa_variant_change_type_ex(VARIANT* pvargDest, VARIANT* pvarSrc, LCID, uint16_t, VARTYPE vt) {
  if (!pvargDest || !pvarSrc) return E_INVALIDARG;
  oa_touch_destination(pvargDest);
  if (pvarSrc->vt == VT_BSTR) return vt == kByteArray ? string_to_bytes(pvargDest, pvarSrc)
                                                      : general_path(pvargDest, pvarSrc, vt);
  if (pvarSrc->vt == kByteArray) return vt == VT_BSTR ? bytes_to_string(pvargDest, pvarSrc) : E_INVALIDARG;
  if (vt == pvarSrc->vt) return oa_variant_copy(pvargDest, pvarSrc);
  return general_path(pvargDest, pvarSrc, vt);
}

HRESULT oa_variant_change_type(VARIANT* pvargDest, VARIANT* pvarSrc, uint16_t wFlags, VARTYPE vt) {
  return oa_variant_change_type_ex(pvargDest, pvarSrc, kUserDefaultLocale, wFlags, vt);
}

}  // extern "C"
