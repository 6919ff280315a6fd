// guarded_exports.h -- the exports that run whole under the fault guard, one row each.
//
// A row names the export, the bytes of arguments it removes, the function that does its work (cdecl,
// unguarded: the library's own calls use it, so that a fault inside a larger operation gives that
// operation's answer), the answer after a fault, and the result type, parameters and arguments.
// On the target guarded_stubs.S makes every row a stub that calls the function under the guard;
// natively (no structured exceptions) guarded_native.cpp makes it a plain call. The answers are
// numbers, since the assembler reads them too: 0x80020009 is DISP_E_EXCEPTION; 0 is NULL, 0 or
// nothing. The safe-array exports that allocate, free, copy or resize guard their own steps
// (safearray.cpp), and the operator entry points read nothing.
#pragma once

#define OA_GUARDED_EXPORTS(X)                                                                           \
  X(SafeArrayGetElemSize, 4, oa_safe_array_get_elem_size, 0, uint32_t, (SAFEARRAY * psa), (psa))         \
  X(SafeArrayPtrOfIndex, 12, oa_safe_array_ptr_of_index, 0x80020009, HRESULT,                            \
    (SAFEARRAY * psa, const int32_t* rgIndices, void** ppv), (psa, rgIndices, ppv))                      \
  X(SafeArrayPutElement, 12, oa_safe_array_put_element, 0x80020009, HRESULT,                             \
    (SAFEARRAY * psa, const int32_t* rgIndices, void* pv), (psa, rgIndices, pv))                         \
  X(SafeArrayGetElement, 12, oa_safe_array_get_element, 0x80020009, HRESULT,                             \
    (SAFEARRAY * psa, const int32_t* rgIndices, void* pv), (psa, rgIndices, pv))                         \
  X(SafeArrayUnlock, 4, oa_safe_array_unlock, 0x80020009, HRESULT, (SAFEARRAY * psa), (psa))             \
  X(SafeArrayLock, 4, oa_safe_array_lock, 0x80020009, HRESULT, (SAFEARRAY * psa), (psa))                 \
  X(SafeArrayUnaccessData, 4, oa_safe_array_unlock, 0x80020009, HRESULT, (SAFEARRAY * psa), (psa))       \
  X(SafeArrayAccessData, 8, oa_safe_array_access_data, 0x80020009, HRESULT,                              \
    (SAFEARRAY * psa, void** ppvData), (psa, ppvData))                                                   \
  X(SafeArrayGetDim, 4, oa_safe_array_get_dim, 0, uint32_t, (SAFEARRAY * psa), (psa))                   \
  X(SafeArrayGetUBound, 12, oa_safe_array_get_ubound, 0x80020009, HRESULT,                               \
    (SAFEARRAY * psa, uint32_t nDim, int32_t* plUbound), (psa, nDim, plUbound))                          \
  X(SafeArrayGetLBound, 12, oa_safe_array_get_lbound, 0x80020009, HRESULT,                               \
    (SAFEARRAY * psa, uint32_t nDim, int32_t* plLbound), (psa, nDim, plLbound))                          \
  X(VarBstrFromBool, 16, oa_var_bstr_from_bool, 0x80020009, HRESULT,                                     \
    (VARIANT_BOOL boolIn, LCID lcid, uint32_t dwFlags, BSTR* pbstrOut), (boolIn, lcid, dwFlags, pbstrOut)) \
  X(VarBstrFromDate, 20, oa_var_bstr_from_date, 0x80020009, HRESULT,                                     \
    (DATE dateIn, LCID lcid, uint32_t dwFlags, BSTR* pbstrOut), (dateIn, lcid, dwFlags, pbstrOut))       \
  X(VarBstrFromCy, 20, oa_var_bstr_from_cy, 0x80020009, HRESULT,                                         \
    (CY cyIn, LCID lcid, uint32_t dwFlags, BSTR* pbstrOut), (cyIn, lcid, dwFlags, pbstrOut))             \
  X(VarBoolFromStr, 16, oa_var_bool_from_str, 0x80020009, HRESULT,                                       \
    (const OLECHAR* strIn, LCID lcid, uint32_t dwFlags, VARIANT_BOOL* pboolOut), (strIn, lcid, dwFlags, pboolOut)) \
  X(VarCyFromStr, 16, oa_var_cy_from_str, 0x80020009, HRESULT,                                           \
    (const OLECHAR* strIn, LCID lcid, uint32_t dwFlags, CY* pcyOut), (strIn, lcid, dwFlags, pcyOut))     \
  X(VarDateFromStr, 16, oa_var_date_from_str, 0x80020009, HRESULT,                                       \
    (const OLECHAR* strIn, LCID lcid, uint32_t dwFlags, DATE* pdateOut), (strIn, lcid, dwFlags, pdateOut)) \
  X(VarR8FromStr, 16, oa_var_r8_from_str, 0x80020009, HRESULT,                                           \
    (const OLECHAR* strIn, LCID lcid, uint32_t dwFlags, double* pdblOut), (strIn, lcid, dwFlags, pdblOut)) \
  X(VarI4FromStr, 16, oa_var_i4_from_str, 0x80020009, HRESULT,                                           \
    (const OLECHAR* strIn, LCID lcid, uint32_t dwFlags, int32_t* plOut), (strIn, lcid, dwFlags, plOut))  \
  X(VarR4FromStr, 16, oa_var_r4_from_str, 0x80020009, HRESULT,                                           \
    (const OLECHAR* strIn, LCID lcid, uint32_t dwFlags, float* pfltOut), (strIn, lcid, dwFlags, pfltOut)) \
  X(VariantChangeTypeEx, 20, oa_variant_change_type_ex, 0x80020009, HRESULT,                             \
    (VARIANT * pvargDest, VARIANT * pvarSrc, LCID lcid, uint16_t wFlags, VARTYPE vt),                    \
    (pvargDest, pvarSrc, lcid, wFlags, vt))                                                              \
  X(VariantChangeType, 16, oa_variant_change_type, 0x80020009, HRESULT,                                  \
    (VARIANT * pvargDest, VARIANT * pvarSrc, uint16_t wFlags, VARTYPE vt), (pvargDest, pvarSrc, wFlags, vt)) \
  X(VariantCopyInd, 8, oa_variant_copy_ind, 0x80020009, HRESULT, (VARIANT * pvarDest, VARIANT * pvargSrc), \
    (pvarDest, pvargSrc))                                                                                \
  X(VariantCopy, 8, oa_variant_copy, 0x80020009, HRESULT, (VARIANT * pvargDest, VARIANT * pvargSrc),     \
    (pvargDest, pvargSrc))                                                                               \
  X(VariantClear, 4, oa_variant_clear, 0x80020009, HRESULT, (VARIANT * pvarg), (pvarg))                  \
  X(VariantInit, 4, oa_variant_init, 0, void, (VARIANT * pvarg), (pvarg))                                \
  X(SysStringLen, 4, oa_sys_string_len, 0, uint32_t, (BSTR bstr), (bstr))                                \
  X(SysFreeString, 4, oa_sys_free_string, 0, void, (BSTR bstr), (bstr))                                  \
  X(SysReAllocStringLen, 12, oa_sys_realloc_string_len, 0, int32_t,                                      \
    (BSTR * pbstr, const OLECHAR* psz, uint32_t len), (pbstr, psz, len))                                 \
  X(SysAllocStringLen, 8, oa_sys_alloc_string_len, 0, BSTR, (const OLECHAR* psz, uint32_t len), (psz, len)) \
  X(SysAllocString, 4, oa_sys_alloc_string, 0, BSTR, (const OLECHAR* psz), (psz))
