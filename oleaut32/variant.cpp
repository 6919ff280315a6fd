// variant.cpp -- VARIANT records: the type table (shared with safe arrays), VariantInit,
// VariantClear, VariantCopy(Ind).
//
// A VARIANT is 16 bytes: vt (base type in the low 12 bits, VT_ARRAY 0x2000, VT_BYREF 0x4000),
// three reserved words, 8 data bytes. By value it owns its string, interface reference or array;
// by reference (VT_BYREF) it owns nothing and its data is the address of the value.
#include "heap.h"
#include "variant.h"

#include <string.h>

namespace {

// Base types 0..19: the bytes a by-reference read takes, what clearing and copying a VARIANT do,
// and as a safe-array element type the element size (0: no such array) and the feature bits.
constexpr VarTypeInfo kTypes[] = {
    {0, Kind::none, 0, 0},                                  // 0  VT_EMPTY
    {0, Kind::none, 0, 0},                                  // 1  VT_NULL
    {2, Kind::plain, 2, 0},                                 // 2  VT_I2
    {4, Kind::plain, 4, 0},                                 // 3  VT_I4
    {4, Kind::plain, 4, 0},                                 // 4  VT_R4
    {8, Kind::plain, 8, 0},                                 // 5  VT_R8
    {8, Kind::plain, 8, 0},                                 // 6  VT_CY
    {8, Kind::plain, 8, 0},                                 // 7  VT_DATE
    {sizeof(BSTR), Kind::string, sizeof(BSTR), FADF_BSTR},  // 8  VT_BSTR
    {sizeof(void*), Kind::interface, sizeof(void*), FADF_DISPATCH},  // 9  VT_DISPATCH
    {4, Kind::plain, 4, 0},                                 // 10 VT_ERROR
    {2, Kind::plain, 2, 0},                                 // 11 VT_BOOL
    {0, Kind::refused, sizeof(VARIANT), FADF_VARIANT},      // 12 VT_VARIANT (a VARIANT only by reference)
    {sizeof(void*), Kind::interface, sizeof(void*), FADF_UNKNOWN},   // 13 VT_UNKNOWN
    {0, Kind::refused, 0, 0},                               // 14 VT_DECIMAL (not supported)
    {0, Kind::refused, 0, 0},                               // 15 unassigned
    {1, Kind::plain, 1, 0},                                 // 16 VT_I1
    {1, Kind::plain, 1, 0},                                 // 17 VT_UI1
    {2, Kind::plain, 2, 0},                                 // 18 VT_UI2
    {4, Kind::plain, 4, 0},                                 // 19 VT_UI4
};
static_assert(sizeof(kTypes) / sizeof(kTypes[0]) == VT_LAST_KNOWN + 1, "one row per base type 0..19");

constexpr VarTypeInfo kForeign = {0, Kind::refused, 0, 0};

// Whether clearing v releases something (or is refused).
bool owns_value(const VARIANT& v) {
  if (v.vt & VT_BYREF) return false;
  if (v.vt & VT_ARRAY) return true;
  const Kind k = oa_type_info(v.vt).kind;
  return k != Kind::plain && k != Kind::none;
}

}  // namespace

const VarTypeInfo& oa_type_info(unsigned vt) { return vt <= VT_LAST_KNOWN ? kTypes[vt] : kForeign; }

void oa_release_interface(IUnknown** slot) {
  IUnknown* p = *slot;
  if (!p) return;
  *slot = nullptr;
  p->lpVtbl->Release(p);
}

IUnknown* oa_add_ref(IUnknown* p) {
  if (p) p->lpVtbl->AddRef(p);
  return p;
}

// The copying half of VariantCopy: src's value and vt into *dest, which is written only on success.
HRESULT oa_variant_copy_into(VARIANT* dest, const VARIANT* src) {
  VARIANT v = {};
  const VARTYPE vt = src->vt;
  if (vt & VT_BYREF) {
    v.byref = src->byref;  // the referenced value is shared, not copied
  } else if (vt & VT_ARRAY) {
    HRESULT hr = SafeArrayCopy(src->parray, &v.parray);
    if (hr != S_OK) return hr;
  } else {
    switch (oa_type_info(vt & VT_TYPEMASK).kind) {
      case Kind::refused:
        return DISP_E_BADVARTYPE;
      case Kind::none:
        break;
      case Kind::plain:
        v = *src;
        break;
      case Kind::string: {
        bool oom = false;
        v.bstrVal = oa_bstr_copy(src->bstrVal, &oom);
        if (oom) return E_OUTOFMEMORY;
        break;
      }
      case Kind::interface:
        v.punkVal = oa_add_ref(src->punkVal);
        break;
      default:
        break;
    }
  }
  v.vt = vt;
  *dest = v;
  return S_OK;
}

// The exports run under the fault guard through stubs (guarded_exports.h): a fault gives
// DISP_E_EXCEPTION.
extern "C" {

void oa_variant_init(VARIANT* pvarg) {
  if (pvarg) memset(pvarg, 0, sizeof *pvarg);
}

// A null record is a bad argument for every VARIANT export (E_INVALIDARG), never a fault.
HRESULT oa_variant_clear(VARIANT* pvarg) {
  if (!pvarg) return E_INVALIDARG;
  const VARTYPE vt = pvarg->vt;
  if (vt & VT_BYREF) {
    // owns nothing
  } else if (vt & VT_ARRAY) {
    HRESULT hr = SafeArrayDestroy(pvarg->parray);
    if (hr != S_OK) return hr;
  } else {
    switch (oa_type_info(vt).kind) {  // the whole vt: any high bit makes it foreign
      case Kind::refused:
        return DISP_E_BADVARTYPE;
      case Kind::string:
        oa_sys_free_string(pvarg->bstrVal);
        break;
      case Kind::interface:
        oa_release_interface(&pvarg->punkVal);
        break;
      default:
        break;
    }
  }
  oa_variant_init(pvarg);
  return S_OK;
}

HRESULT oa_variant_copy(VARIANT* pvargDest, VARIANT* pvargSrc) {
  if (!pvargDest || !pvargSrc) return E_INVALIDARG;
  if (pvargDest == pvargSrc) return S_OK;
  HRESULT hr = oa_variant_clear(pvargDest);
  if (hr != S_OK) return hr;
  return oa_variant_copy_into(pvargDest, pvargSrc);
}

// The referenced value is read into a record of its own first; the destination is then cleared
// (unless it is the source, whose reference owns nothing) and takes it. So the destination may hold
// a value or be the source, and a reference into the destination's own value reads it before it
// is released. Only the bytes of the type are written: the other bytes of a destination that owned
// nothing stay as they were, those of one whose value was released are zero.
HRESULT oa_variant_copy_ind(VARIANT* pvarDest, VARIANT* pvargSrc) {
  if (!pvarDest || !pvargSrc) return E_INVALIDARG;
  const VARTYPE vt = pvargSrc->vt;
  if (!(vt & VT_BYREF)) return oa_variant_copy(pvarDest, pvargSrc);
  if (vt & VT_ARRAY) return E_INVALIDARG;
  const VARTYPE base = vt & VT_TYPEMASK;
  if (base == VT_VARIANT) return E_INVALIDARG;
  const VarTypeInfo& t = oa_type_info(base);
  oa_touch_destination(pvarDest);
  VARIANT value = pvarDest == pvargSrc || !owns_value(*pvarDest) ? *pvarDest : VARIANT{};
  switch (t.kind) {
    case Kind::refused:
      return DISP_E_BADVARTYPE;
    case Kind::plain:
      memcpy(value.data, pvargSrc->byref, t.size);
      break;
    case Kind::string: {
      bool oom = false;
      value.bstrVal = oa_bstr_copy(*static_cast<BSTR*>(pvargSrc->byref), &oom);
      if (oom) return E_OUTOFMEMORY;
      break;
    }
    case Kind::interface:
      value.punkVal = oa_add_ref(*static_cast<IUnknown**>(pvargSrc->byref));
      break;
    default:
      break;
  }
  value.vt = base;
  if (pvarDest != pvargSrc) {
    HRESULT hr = oa_variant_clear(pvarDest);
    if (hr != S_OK) {
      oa_variant_clear(&value);
      return hr;
    }
  }
  *pvarDest = value;
  return S_OK;
}

}
