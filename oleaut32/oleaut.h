// oleaut.h -- the records OleAut32 shares with its clients (BSTR block, VARIANT, SAFEARRAY), the type
// codes, feature bits and HRESULTs it uses, the prototypes of its exports and its internal helpers.
//
// The DLL cannot include the system headers (they declare these functions as imports), so the
// layouts are defined here and pinned by static_asserts (sizes and offsets). The same sources
// build natively (64-bit, sanitizers), where addresses are 8 bytes: code uses field names, never raw
// offsets, and the offset checks of address fields hold for the 32-bit target only.
#pragma once
#include <stddef.h>
#include <stdint.h>

#if defined(_WIN32) && !defined(_WIN64)
#define OA_API __stdcall
#define OA_TARGET32 1
#else
#define OA_API
#define OA_TARGET32 0
#endif

typedef int32_t HRESULT;
typedef uint16_t VARTYPE;
typedef int16_t VARIANT_BOOL;
typedef uint32_t LCID;
typedef double DATE;
typedef char16_t OLECHAR;
typedef OLECHAR* BSTR;

struct CY {
  int64_t int64;  // count of ten-thousandths
};

// ---- HRESULT values (one place for the whole library) ----
constexpr HRESULT S_OK = 0;
constexpr HRESULT E_NOTIMPL = static_cast<HRESULT>(0x80004001u);
constexpr HRESULT E_UNEXPECTED = static_cast<HRESULT>(0x8000FFFFu);
constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);
constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);
constexpr HRESULT DISP_E_TYPEMISMATCH = static_cast<HRESULT>(0x80020005u);
constexpr HRESULT DISP_E_BADVARTYPE = static_cast<HRESULT>(0x80020008u);
constexpr HRESULT DISP_E_EXCEPTION = static_cast<HRESULT>(0x80020009u);
constexpr HRESULT DISP_E_OVERFLOW = static_cast<HRESULT>(0x8002000Au);
constexpr HRESULT DISP_E_BADINDEX = static_cast<HRESULT>(0x8002000Bu);
constexpr HRESULT DISP_E_ARRAYISLOCKED = static_cast<HRESULT>(0x8002000Du);

// ---- Type codes: base types 0..19 in the low 12 bits, two flags above ----
enum : VARTYPE {
  VT_EMPTY = 0, VT_NULL = 1, VT_I2 = 2, VT_I4 = 3, VT_R4 = 4, VT_R8 = 5, VT_CY = 6, VT_DATE = 7,
  VT_BSTR = 8, VT_DISPATCH = 9, VT_ERROR = 10, VT_BOOL = 11, VT_VARIANT = 12, VT_UNKNOWN = 13,
  VT_DECIMAL = 14, VT_I1 = 16, VT_UI1 = 17, VT_UI2 = 18, VT_UI4 = 19,
  VT_LAST_KNOWN = 19,
  VT_ARRAY = 0x2000, VT_BYREF = 0x4000, VT_TYPEMASK = 0x0FFF,
};

// ---- Interface objects: the first word addresses the function table; AddRef and Release are its
// second and third entries, stdcall with the object as their only argument. ----
struct IUnknown;
struct IUnknownVtbl {
  HRESULT(OA_API* QueryInterface)(IUnknown* self, const void* iid, void** out);
  uint32_t(OA_API* AddRef)(IUnknown* self);
  uint32_t(OA_API* Release)(IUnknown* self);
};
struct IUnknown {
  const IUnknownVtbl* lpVtbl;
};
typedef IUnknown IDispatch;  // only its IUnknown entries are used

// ---- BSTR block: [count][byte length][units...][zero unit]; the BSTR addresses the first unit.
// A count of 0 or below marks a string that is never freed. ----
struct BstrHeader {
  int32_t refs;
  uint32_t bytes;  // twice the number of units
};
static_assert(sizeof(BstrHeader) == 8, "BSTR header is two 32-bit words");
static_assert(sizeof(OLECHAR) == 2, "BSTR units are 16 bits");

// ---- VARIANT: 16 bytes, vt and three reserved words, then 8 data bytes ----
struct SAFEARRAY;
struct VARIANT {
  VARTYPE vt;
  uint16_t wReserved1;
  uint16_t wReserved2;
  uint16_t wReserved3;
  union {
    int8_t cVal;
    uint8_t bVal;
    int16_t iVal;
    uint16_t uiVal;
    int32_t lVal;
    uint32_t ulVal;
    float fltVal;
    double dblVal;
    CY cyVal;
    DATE date;
    BSTR bstrVal;
    IUnknown* punkVal;
    IDispatch* pdispVal;
    SAFEARRAY* parray;
    int32_t scode;
    VARIANT_BOOL boolVal;
    void* byref;
    uint8_t data[8];
  };
};
static_assert(sizeof(VARIANT) == 16, "VARIANT is 16 bytes");
static_assert(offsetof(VARIANT, wReserved1) == 2 && offsetof(VARIANT, wReserved3) == 6, "reserved words");
static_assert(offsetof(VARIANT, lVal) == 8 && offsetof(VARIANT, data) == 8, "data at offset 8");

// ---- SAFEARRAY descriptor: 16 bytes plus 8 per dimension (entry 0 is the slowest dimension) ----
struct SAFEARRAYBOUND {
  uint32_t cElements;
  int32_t lLbound;
};
struct SAFEARRAY {
  uint16_t cDims;
  uint16_t fFeatures;
  uint32_t cbElements;
  int32_t cLocks;
  void* pvData;
  SAFEARRAYBOUND rgsabound[1];
};
static_assert(sizeof(SAFEARRAYBOUND) == 8, "SAFEARRAYBOUND is 8 bytes");
static_assert(offsetof(SAFEARRAY, fFeatures) == 2 && offsetof(SAFEARRAY, cbElements) == 4 &&
                  offsetof(SAFEARRAY, cLocks) == 8,
              "descriptor header");
static_assert(!OA_TARGET32 || (offsetof(SAFEARRAY, pvData) == 12 && offsetof(SAFEARRAY, rgsabound) == 16 &&
                               sizeof(SAFEARRAY) == 24),
              "data address and bounds in the 16-byte header on the 32-bit target");

enum : uint16_t {
  FADF_FIXEDSIZE = 0x0010,
  FADF_BSTR = 0x0100,
  FADF_UNKNOWN = 0x0200,
  FADF_DISPATCH = 0x0400,
  FADF_VARIANT = 0x0800,
};

// ---- Exports (stdcall on the target), in ordinal order ----
extern "C" {
uint32_t OA_API SafeArrayGetElemSize(SAFEARRAY* psa);                                    // 1
HRESULT OA_API SafeArrayPtrOfIndex(SAFEARRAY* psa, const int32_t* rgIndices, void** ppv);  // 2
HRESULT OA_API SafeArrayPutElement(SAFEARRAY* psa, const int32_t* rgIndices, void* pv);    // 3
HRESULT OA_API SafeArrayGetElement(SAFEARRAY* psa, const int32_t* rgIndices, void* pv);    // 4
HRESULT OA_API SafeArrayUnlock(SAFEARRAY* psa);                                          // 5
HRESULT OA_API SafeArrayLock(SAFEARRAY* psa);                                            // 6
HRESULT OA_API SafeArrayUnaccessData(SAFEARRAY* psa);                                    // 7
HRESULT OA_API SafeArrayAccessData(SAFEARRAY* psa, void** ppvData);                      // 8
uint32_t OA_API SafeArrayGetDim(SAFEARRAY* psa);                                         // 9
HRESULT OA_API SafeArrayGetUBound(SAFEARRAY* psa, uint32_t nDim, int32_t* plUbound);     // 10
HRESULT OA_API SafeArrayGetLBound(SAFEARRAY* psa, uint32_t nDim, int32_t* plLbound);     // 11
HRESULT OA_API SafeArrayCopyData(SAFEARRAY* psaSource, SAFEARRAY* psaTarget);            // 12
HRESULT OA_API SafeArrayCopy(SAFEARRAY* psa, SAFEARRAY** ppsaOut);                       // 13
HRESULT OA_API SafeArrayRedim(SAFEARRAY* psa, const SAFEARRAYBOUND* psaboundNew);        // 14
HRESULT OA_API SafeArrayDestroyData(SAFEARRAY* psa);                                     // 15
HRESULT OA_API SafeArrayDestroyDescriptor(SAFEARRAY* psa);                               // 16
HRESULT OA_API SafeArrayDestroy(SAFEARRAY* psa);                                         // 17
HRESULT OA_API SafeArrayAllocData(SAFEARRAY* psa);                                       // 18
HRESULT OA_API SafeArrayAllocDescriptor(uint32_t cDims, SAFEARRAY** ppsaOut);            // 19
SAFEARRAY* OA_API SafeArrayCreate(uint32_t vt, uint32_t cDims, const SAFEARRAYBOUND* rgsabound);  // 20
HRESULT OA_API VarBstrFromBool(VARIANT_BOOL boolIn, LCID lcid, uint32_t dwFlags, BSTR* pbstrOut);    // 21
HRESULT OA_API VarBstrFromDate(DATE dateIn, LCID lcid, uint32_t dwFlags, BSTR* pbstrOut);       // 22
HRESULT OA_API VarBstrFromCy(CY cyIn, LCID lcid, uint32_t dwFlags, BSTR* pbstrOut);             // 23
HRESULT OA_API VarBoolFromStr(const OLECHAR* strIn, LCID lcid, uint32_t dwFlags, VARIANT_BOOL* pboolOut);  // 24
HRESULT OA_API VarCyFromStr(const OLECHAR* strIn, LCID lcid, uint32_t dwFlags, CY* pcyOut);     // 25
HRESULT OA_API VarDateFromStr(const OLECHAR* strIn, LCID lcid, uint32_t dwFlags, DATE* pdateOut);  // 26
HRESULT OA_API VarR8FromStr(const OLECHAR* strIn, LCID lcid, uint32_t dwFlags, double* pdblOut);  // 27
HRESULT OA_API VarI4FromStr(const OLECHAR* strIn, LCID lcid, uint32_t dwFlags, int32_t* plOut);   // 28
HRESULT OA_API VarXor(VARIANT* pvarLeft, VARIANT* pvarRight, VARIANT* pvarResult);  // 29
HRESULT OA_API VarOr(VARIANT* pvarLeft, VARIANT* pvarRight, VARIANT* pvarResult);   // 30
HRESULT OA_API VarAnd(VARIANT* pvarLeft, VARIANT* pvarRight, VARIANT* pvarResult);  // 31
HRESULT OA_API VarMod(VARIANT* pvarLeft, VARIANT* pvarRight, VARIANT* pvarResult);  // 32
HRESULT OA_API VarIDiv(VARIANT* pvarLeft, VARIANT* pvarRight, VARIANT* pvarResult); // 33
HRESULT OA_API VarDiv(VARIANT* pvarLeft, VARIANT* pvarRight, VARIANT* pvarResult);  // 34
HRESULT OA_API VarMul(VARIANT* pvarLeft, VARIANT* pvarRight, VARIANT* pvarResult);  // 35
HRESULT OA_API VarSub(VARIANT* pvarLeft, VARIANT* pvarRight, VARIANT* pvarResult);  // 36
HRESULT OA_API VarAdd(VARIANT* pvarLeft, VARIANT* pvarRight, VARIANT* pvarResult);  // 37
HRESULT OA_API VarCmp(VARIANT* pvarLeft, VARIANT* pvarRight, LCID lcid, uint32_t dwFlags);  // 38
HRESULT OA_API VarNot(VARIANT* pvarIn, VARIANT* pvarResult);  // 39
HRESULT OA_API VarNeg(VARIANT* pvarIn, VARIANT* pvarResult);  // 40
HRESULT OA_API VariantChangeTypeEx(VARIANT* pvargDest, VARIANT* pvarSrc, LCID lcid, uint16_t wFlags,
                                   VARTYPE vt);                                                 // 41
HRESULT OA_API VariantChangeType(VARIANT* pvargDest, VARIANT* pvarSrc, uint16_t wFlags, VARTYPE vt);  // 42
HRESULT OA_API VariantCopyInd(VARIANT* pvarDest, VARIANT* pvargSrc);  // 43
HRESULT OA_API VariantCopy(VARIANT* pvargDest, VARIANT* pvargSrc);    // 44
HRESULT OA_API VariantClear(VARIANT* pvarg);                          // 45
void OA_API VariantInit(VARIANT* pvarg);                              // 46
uint32_t OA_API SysStringLen(BSTR bstr);                              // 47
void OA_API SysFreeString(BSTR bstr);                                 // 48
int32_t OA_API SysReAllocStringLen(BSTR* pbstr, const OLECHAR* psz, uint32_t len);  // 49
BSTR OA_API SysAllocStringLen(const OLECHAR* psz, uint32_t len);      // 50
BSTR OA_API SysAllocString(const OLECHAR* psz);                       // 51
HRESULT OA_API VarR4FromStr(const OLECHAR* strIn, LCID lcid, uint32_t dwFlags, float* pfltOut);  // 52
}

// The work of the exports that run under the fault guard, unguarded (guarded_exports.h): the
// library's own calls go here.
#include "guarded_exports.h"
#define OA_DECLARE_WORK(name, bytes, work, on_fault, result, params, args) result work params;
extern "C" {
OA_GUARDED_EXPORTS(OA_DECLARE_WORK)
}
#undef OA_DECLARE_WORK

// ---- Internal helpers shared by the library's sources ----

// Number of units before the first zero unit (0 for NULL).
uint32_t oa_units(const OLECHAR* s);
// The library's copy of a string: a new block of all its units, zero units included, NULL when
// there are none (or the heap is exhausted: *oom is then set, when given).
BSTR oa_bstr_copy(BSTR src, bool* oom = nullptr);

// Element kind of a safe array (from its feature bits) and of a VARIANT base type.
enum class Kind : uint8_t { plain, interface, string, variant, none, refused };

// One row of the type table: data size and what clearing and copying a VARIANT do; as a
// safe-array element type, the element size (0: not creatable) and the feature bits.
struct VarTypeInfo {
  uint8_t size;  // bytes of the data field a by-reference read takes (0: none)
  Kind kind;     // plain: bytes; string: BSTR; interface: AddRef/Release; none: nothing; refused
  uint8_t element_size;
  uint16_t features;
};
// The row of a base type (low 12 bits); codes above 19 are refused, and make no array.
const VarTypeInfo& oa_type_info(unsigned base);
