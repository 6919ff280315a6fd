// pointer_rows.h -- the library exports that take a pointer, called with a null pointer or an
// unmapped address in that place (shared by pointer_client.cpp, which calls them, and
// pointers_test.cpp, which checks the answers). Arguments are 32-bit stack words: N is a null
// pointer, U an address that faults on every access, B the address of a zero-filled 4 KB buffer,
// S the address of the text "1", W of the wide text u"1"; anything else is the number itself.
// Where a library documents an answer for the row, `want` holds it; kAny means that surviving the
// call is what counts, kNonZero an answer that is an address of the library's own.
#pragma once
#include <stdint.h>

enum : uint32_t { N = 0xF0000000u, U, B, S, W };
constexpr uint64_t kAny = ~0ull, kNonZero = kAny - 1;

struct PointerRow {
  const char* dll;
  const char* name;
  unsigned argc;
  uint32_t args[12];
  uint64_t want;
};

constexpr uint32_t kInvalidArg = 0x80070057u, kUnexpected = 0x8000FFFFu, kException = 0x80020009u,
                   kNotImpl = 0x80004001u, kTypeMismatch = 0x80020005u;

#define OA "kit_oleaut32.dll"
#define U32 "kit_user32.dll"
const PointerRow kPointerRows[] = {
    // OleAut32: a null pointer is the documented bad argument; an address that faults gives the
    // answer of a fault, DISP_E_EXCEPTION (E_UNEXPECTED where safe arrays are made or freed; NULL,
    // 0 or nothing from the exports without an HRESULT).
    // OleAut32: strings
    {OA, "SysAllocString", 1, {N}, 0},
    {OA, "SysAllocString", 1, {U}, 0},
    {OA, "SysStringLen", 1, {N}, 0},
    {OA, "SysStringLen", 1, {U}, 0},
    {OA, "SysFreeString", 1, {N}, kAny},
    {OA, "SysFreeString", 1, {U}, kAny},
    {OA, "SysReAllocStringLen", 3, {N, W, 1}, 0},
    {OA, "SysReAllocStringLen", 3, {U, W, 1}, 0},
    {OA, "SysReAllocStringLen", 3, {B, U, 1}, 0},
    {OA, "SysAllocStringLen", 2, {N, 0}, 0},
    {OA, "SysAllocStringLen", 2, {U, 4}, 0},
    // OleAut32: variants
    {OA, "VariantInit", 1, {N}, kAny},
    {OA, "VariantInit", 1, {U}, kAny},
    {OA, "VariantClear", 1, {N}, kInvalidArg},
    {OA, "VariantClear", 1, {U}, kException},
    {OA, "VariantCopy", 2, {N, B}, kInvalidArg},
    {OA, "VariantCopy", 2, {B, N}, kInvalidArg},
    {OA, "VariantCopy", 2, {U, B}, kException},
    {OA, "VariantCopy", 2, {B, U}, kException},
    {OA, "VariantCopyInd", 2, {N, B}, kInvalidArg},
    {OA, "VariantCopyInd", 2, {B, N}, kInvalidArg},
    {OA, "VariantCopyInd", 2, {U, B}, kException},
    {OA, "VariantCopyInd", 2, {B, U}, kException},
    {OA, "VariantChangeType", 4, {N, B, 0, 8}, kInvalidArg},
    {OA, "VariantChangeType", 4, {B, N, 0, 3}, kInvalidArg},
    {OA, "VariantChangeType", 4, {U, B, 0, 8}, kException},
    {OA, "VariantChangeType", 4, {B, U, 0, 3}, kException},
    {OA, "VariantChangeTypeEx", 5, {N, N, 0, 0, 3}, kInvalidArg},
    {OA, "VariantChangeTypeEx", 5, {U, U, 0, 0, 3}, kException},
    // OleAut32: safe arrays
    {OA, "SafeArrayCreate", 3, {8, 1, N}, 0},
    {OA, "SafeArrayCreate", 3, {8, 1, U}, 0},
    {OA, "SafeArrayAllocDescriptor", 2, {1, N}, kUnexpected},
    {OA, "SafeArrayAllocDescriptor", 2, {1, U}, kUnexpected},
    {OA, "SafeArrayAllocData", 1, {N}, kUnexpected},
    {OA, "SafeArrayAllocData", 1, {U}, kUnexpected},
    {OA, "SafeArrayDestroy", 1, {N}, kInvalidArg},
    {OA, "SafeArrayDestroy", 1, {U}, kUnexpected},
    {OA, "SafeArrayDestroyDescriptor", 1, {N}, kInvalidArg},
    {OA, "SafeArrayDestroyDescriptor", 1, {U}, kUnexpected},
    {OA, "SafeArrayDestroyData", 1, {N}, kInvalidArg},
    {OA, "SafeArrayDestroyData", 1, {U}, kUnexpected},
    {OA, "SafeArrayRedim", 2, {N, B}, kInvalidArg},
    {OA, "SafeArrayRedim", 2, {U, B}, kException},
    {OA, "SafeArrayCopy", 2, {N, B}, kInvalidArg},
    {OA, "SafeArrayCopy", 2, {U, B}, kException},
    {OA, "SafeArrayCopy", 2, {B, U}, kException},
    {OA, "SafeArrayCopyData", 2, {N, N}, kInvalidArg},
    {OA, "SafeArrayCopyData", 2, {U, U}, kException},
    {OA, "SafeArrayGetDim", 1, {N}, 0},
    {OA, "SafeArrayGetDim", 1, {U}, 0},
    {OA, "SafeArrayGetElemSize", 1, {N}, 0},
    {OA, "SafeArrayGetElemSize", 1, {U}, 0},
    {OA, "SafeArrayGetLBound", 3, {N, 1, B}, kInvalidArg},
    {OA, "SafeArrayGetLBound", 3, {U, 1, B}, kException},
    {OA, "SafeArrayGetUBound", 3, {N, 1, B}, kInvalidArg},
    {OA, "SafeArrayGetUBound", 3, {U, 1, B}, kException},
    {OA, "SafeArrayLock", 1, {N}, kInvalidArg},
    {OA, "SafeArrayLock", 1, {U}, kException},
    {OA, "SafeArrayUnlock", 1, {N}, kInvalidArg},
    {OA, "SafeArrayUnlock", 1, {U}, kException},
    {OA, "SafeArrayAccessData", 2, {N, B}, kInvalidArg},
    {OA, "SafeArrayAccessData", 2, {U, B}, kException},
    {OA, "SafeArrayAccessData", 2, {B, U}, kException},
    {OA, "SafeArrayUnaccessData", 1, {N}, kInvalidArg},
    {OA, "SafeArrayUnaccessData", 1, {U}, kException},
    {OA, "SafeArrayPtrOfIndex", 3, {N, B, B}, kInvalidArg},
    {OA, "SafeArrayPtrOfIndex", 3, {U, B, B}, kException},
    {OA, "SafeArrayPtrOfIndex", 3, {B, B, U}, kException},
    {OA, "SafeArrayGetElement", 3, {N, B, B}, kInvalidArg},
    {OA, "SafeArrayGetElement", 3, {U, B, B}, kException},
    {OA, "SafeArrayPutElement", 3, {N, B, B}, kInvalidArg},
    {OA, "SafeArrayPutElement", 3, {U, B, B}, kException},
    {OA, "SafeArrayGetElemsize", 1, {N}, 0},
    {OA, "SafeArrayGetElemsize", 1, {U}, 0},
    // OleAut32: text
    {OA, "VarI4FromStr", 4, {N, 0, 0, B}, kTypeMismatch},  // no text is no number
    {OA, "VarI4FromStr", 4, {U, 0, 0, B}, kException},
    {OA, "VarI4FromStr", 4, {W, 0, 0, N}, kInvalidArg},
    {OA, "VarI4FromStr", 4, {W, 0, 0, U}, kException},
    {OA, "VarR8FromStr", 4, {W, 0, 0, N}, kInvalidArg},
    {OA, "VarR8FromStr", 4, {W, 0, 0, U}, kException},
    {OA, "VarR4FromStr", 4, {W, 0, 0, N}, kInvalidArg},
    {OA, "VarR4FromStr", 4, {W, 0, 0, U}, kException},
    {OA, "VarR4FromStr", 4, {U, 0, 0, B}, kException},
    {OA, "VarDateFromStr", 4, {W, 0, 0, N}, kInvalidArg},
    {OA, "VarDateFromStr", 4, {W, 0, 0, U}, kTypeMismatch},  // "1" is no date: nothing is written
    {OA, "VarCyFromStr", 4, {W, 0, 0, N}, kInvalidArg},
    {OA, "VarCyFromStr", 4, {W, 0, 0, U}, kException},
    {OA, "VarBoolFromStr", 4, {W, 0, 0, N}, kInvalidArg},
    {OA, "VarBoolFromStr", 4, {W, 0, 0, U}, kException},
    {OA, "VarBstrFromBool", 4, {0xFFFF, 0, 0, N}, kInvalidArg},
    {OA, "VarBstrFromBool", 4, {0xFFFF, 0, 0, U}, kException},
    {OA, "VarBstrFromCy", 5, {10000, 0, 0, 0, N}, kInvalidArg},
    {OA, "VarBstrFromCy", 5, {10000, 0, 0, 0, U}, kException},
    {OA, "VarBstrFromDate", 5, {0, 0, 0, 0, N}, kInvalidArg},
    {OA, "VarBstrFromDate", 5, {0, 0, 0, 0, U}, kException},
    // OleAut32: the operator entry points read nothing
    {OA, "VarAdd", 3, {N, N, N}, kNotImpl},
    {OA, "VarAdd", 3, {U, U, U}, kNotImpl},
    {OA, "VarCmp", 4, {N, N, 0, 0}, kNotImpl},
    {OA, "VarNeg", 2, {N, N}, kNotImpl},
    {OA, "VarIdiv", 3, {U, U, U}, kNotImpl},
    // user32: a null source or destination converts nothing (FALSE)
    {U32, "CharToOemA", 2, {N, B}, 0},
    {U32, "CharToOemA", 2, {S, N}, 0},
    {U32, "CharToOemBuffA", 3, {N, B, 4}, 0},
    {U32, "CharToOemW", 2, {N, B}, 0},
    {U32, "CharToOemBuffW", 3, {W, N, 1}, 0},
    {U32, "OemToCharA", 2, {N, B}, 0},
    {U32, "OemToCharBuffA", 3, {S, N, 1}, 0},
    {U32, "OemToCharW", 2, {S, N}, 0},
    {U32, "OemToCharBuffW", 3, {N, B, 4}, 0},
    {U32, "CharUpperA", 1, {N}, 0},
    {U32, "CharLowerA", 1, {N}, 0},
    {U32, "CharUpperBuffA", 2, {N, 4}, kAny},
    {U32, "CharLowerBuffA", 2, {N, 4}, kAny},
    {U32, "CharNextA", 1, {N}, 0},
    {U32, "wsprintfA", 2, {N, S}, 0},
    {U32, "wsprintfA", 2, {B, N}, 0},
    {U32, "MessageBoxA", 4, {0, N, N, 0}, 1},
    {U32, "MessageBoxExA", 5, {0, N, N, 0, 0}, 1},
    {U32, "LoadStringA", 4, {0, 1, N, 16}, kAny},
    {U32, "EnumThreadWindows", 3, {0, N, 0}, 1},
    {U32, "CharUpperW", 1, {N}, 0},
    {U32, "CharUpperBuffW", 2, {N, 4}, 0},
    {U32, "CharLowerBuffW", 2, {N, 4}, 0},
    {U32, "CharNextW", 1, {N}, 0},
    {U32, "wsprintfW", 2, {N, W}, 0},
    {U32, "wsprintfW", 2, {B, N}, 0},
    {U32, "MessageBoxW", 4, {0, N, N, 0}, 1},
    {U32, "MessageBoxExW", 5, {0, N, N, 0, 0}, 1},
    {U32, "LoadStringW", 4, {0, 1, N, 16}, 0},
    {U32, "LoadStringW", 4, {0, 1, N, 0}, 0},
    {U32, "PeekMessageA", 5, {U, 0, 0, 0, 1}, 0},
    {U32, "PeekMessageW", 5, {N, 0, 0, 0, 1}, 0},
    {U32, "MsgWaitForMultipleObjects", 5, {1, N, 0, 0, 0}, 0xFFFFFFFFu},  // WAIT_FAILED
    {U32, "GetKeyNameTextA", 3, {0, N, 16}, 0},
    {U32, "GetKeyNameTextW", 3, {0, N, 16}, 0},
    // ole32 and advapi32: fixed answers, no argument read
    {"kit_ole32.dll", "CLSIDFromString", 2, {N, N}, kNotImpl},
    {"kit_ole32.dll", "IIDFromString", 2, {U, U}, kNotImpl},
    {"kit_ole32.dll", "StringFromGUID2", 3, {N, N, 39}, 0},
    {"kit_ole32.dll", "CoCreateGuid", 1, {N}, kInvalidArg},
    {"kit_ole32.dll", "CoTaskMemFree", 1, {U}, kAny},
    {"kit_advapi32.dll", "RegOpenKeyExA", 5, {0, N, 0, 0, N}, 0},
    {"kit_advapi32.dll", "RegOpenKeyA", 3, {0, U, U}, 0},
    {"kit_advapi32.dll", "RegQueryValueExA", 6, {0, N, N, N, N, N}, 0xFFFFFFFFu},
    {"kit_advapi32.dll", "RegOpenKeyExW", 5, {0, U, 0, 0, U}, 0},
    {"kit_advapi32.dll", "RegQueryValueExW", 6, {0, U, U, U, U, U}, 0xFFFFFFFFu},
    {"kit_advapi32.dll", "RegCreateKeyExW", 9, {0, U, 0, U, 0, 0, U, U, U}, 0},
    {"kit_advapi32.dll", "RegSetValueExW", 6, {0, U, 0, 1, U, 4}, 5},  // ERROR_ACCESS_DENIED
    {"kit_advapi32.dll", "RegEnumValueW", 8, {0, 0, U, U, U, U, U, U}, 259},  // ERROR_NO_MORE_ITEMS
    {"kit_advapi32.dll", "RegQueryInfoKeyW", 12, {0, N, N, N, N, N, N, N, N, N, N, N}, 0},
    {"kit_advapi32.dll", "RegConnectRegistryW", 3, {U, 0, U}, 0},
    {"kit_advapi32.dll", "ReportEventW", 9, {U, 1, 0, 1, U, 1, 4, U, U}, 0},
    // hwint: a null handler is refused (NULL), the line keeps the routine it had
    {"hwint.dll", "SetIRQHandler", 2, {3, N}, 0},
    {"hwint.dll", "GetIRQHandler", 1, {3}, kNonZero},
    // cellar: freeing nothing is nothing
    {"cellar.dll", "kiv_free", 1, {N}, kAny},
};
#undef OA
#undef U32

constexpr unsigned kPointerRowCount = sizeof kPointerRows / sizeof kPointerRows[0];
