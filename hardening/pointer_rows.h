// pointer_rows.h -- the library exports that take a pointer, called with a null pointer or an
// unmapped address in that place (shared by pointer_client.cpp, which calls them, and
// pointers_test.cpp, which checks the answers). Arguments are 32-bit stack words: kNull is a null
// pointer, kBad an address that faults on every access, kBuf the address of a zero-filled 4 KB
// buffer, kText the address of the text "1", kWide of the wide text u"1"; anything else is the
// number itself.
// Where a library documents an answer for the row, `want` holds it; kAny means that surviving the
// call is what counts, kNonZero an answer that is an address of the library's own.
#pragma once
#include <stdint.h>

constexpr uint32_t kNull = 0xF0000000u, kBad = kNull + 1, kBuf = kNull + 2, kText = kNull + 3, kWide = kNull + 4;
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
    {OA, "SysAllocString", 1, {kNull}, 0},
    {OA, "SysAllocString", 1, {kBad}, 0},
    {OA, "SysStringLen", 1, {kNull}, 0},
    {OA, "SysStringLen", 1, {kBad}, 0},
    {OA, "SysFreeString", 1, {kNull}, kAny},
    {OA, "SysFreeString", 1, {kBad}, kAny},
    {OA, "SysReAllocStringLen", 3, {kNull, kWide, 1}, 0},
    {OA, "SysReAllocStringLen", 3, {kBad, kWide, 1}, 0},
    {OA, "SysReAllocStringLen", 3, {kBuf, kBad, 1}, 0},
    {OA, "SysAllocStringLen", 2, {kNull, 0}, 0},
    {OA, "SysAllocStringLen", 2, {kBad, 4}, 0},
    // OleAut32: variants
    {OA, "VariantInit", 1, {kNull}, kAny},
    {OA, "VariantInit", 1, {kBad}, kAny},
    {OA, "VariantClear", 1, {kNull}, kInvalidArg},
    {OA, "VariantClear", 1, {kBad}, kException},
    {OA, "VariantCopy", 2, {kNull, kBuf}, kInvalidArg},
    {OA, "VariantCopy", 2, {kBuf, kNull}, kInvalidArg},
    {OA, "VariantCopy", 2, {kBad, kBuf}, kException},
    {OA, "VariantCopy", 2, {kBuf, kBad}, kException},
    {OA, "VariantCopyInd", 2, {kNull, kBuf}, kInvalidArg},
    {OA, "VariantCopyInd", 2, {kBuf, kNull}, kInvalidArg},
    {OA, "VariantCopyInd", 2, {kBad, kBuf}, kException},
    {OA, "VariantCopyInd", 2, {kBuf, kBad}, kException},
    {OA, "VariantChangeType", 4, {kNull, kBuf, 0, 8}, kInvalidArg},
    {OA, "VariantChangeType", 4, {kBuf, kNull, 0, 3}, kInvalidArg},
    {OA, "VariantChangeType", 4, {kBad, kBuf, 0, 8}, kException},
    {OA, "VariantChangeType", 4, {kBuf, kBad, 0, 3}, kException},
    {OA, "VariantChangeTypeEx", 5, {kNull, kNull, 0, 0, 3}, kInvalidArg},
    {OA, "VariantChangeTypeEx", 5, {kBad, kBad, 0, 0, 3}, kException},
    // OleAut32: safe arrays
    {OA, "SafeArrayCreate", 3, {8, 1, kNull}, 0},
    {OA, "SafeArrayCreate", 3, {8, 1, kBad}, 0},
    {OA, "SafeArrayAllocDescriptor", 2, {1, kNull}, kUnexpected},
    {OA, "SafeArrayAllocDescriptor", 2, {1, kBad}, kUnexpected},
    {OA, "SafeArrayAllocData", 1, {kNull}, kUnexpected},
    {OA, "SafeArrayAllocData", 1, {kBad}, kUnexpected},
    {OA, "SafeArrayDestroy", 1, {kNull}, kInvalidArg},
    {OA, "SafeArrayDestroy", 1, {kBad}, kUnexpected},
    {OA, "SafeArrayDestroyDescriptor", 1, {kNull}, kInvalidArg},
    {OA, "SafeArrayDestroyDescriptor", 1, {kBad}, kUnexpected},
    {OA, "SafeArrayDestroyData", 1, {kNull}, kInvalidArg},
    {OA, "SafeArrayDestroyData", 1, {kBad}, kUnexpected},
    {OA, "SafeArrayRedim", 2, {kNull, kBuf}, kInvalidArg},
    {OA, "SafeArrayRedim", 2, {kBad, kBuf}, kException},
    {OA, "SafeArrayCopy", 2, {kNull, kBuf}, kInvalidArg},
    {OA, "SafeArrayCopy", 2, {kBad, kBuf}, kException},
    {OA, "SafeArrayCopy", 2, {kBuf, kBad}, kException},
    {OA, "SafeArrayCopyData", 2, {kNull, kNull}, kInvalidArg},
    {OA, "SafeArrayCopyData", 2, {kBad, kBad}, kException},
    {OA, "SafeArrayGetDim", 1, {kNull}, 0},
    {OA, "SafeArrayGetDim", 1, {kBad}, 0},
    {OA, "SafeArrayGetElemSize", 1, {kNull}, 0},
    {OA, "SafeArrayGetElemSize", 1, {kBad}, 0},
    {OA, "SafeArrayGetLBound", 3, {kNull, 1, kBuf}, kInvalidArg},
    {OA, "SafeArrayGetLBound", 3, {kBad, 1, kBuf}, kException},
    {OA, "SafeArrayGetUBound", 3, {kNull, 1, kBuf}, kInvalidArg},
    {OA, "SafeArrayGetUBound", 3, {kBad, 1, kBuf}, kException},
    {OA, "SafeArrayLock", 1, {kNull}, kInvalidArg},
    {OA, "SafeArrayLock", 1, {kBad}, kException},
    {OA, "SafeArrayUnlock", 1, {kNull}, kInvalidArg},
    {OA, "SafeArrayUnlock", 1, {kBad}, kException},
    {OA, "SafeArrayAccessData", 2, {kNull, kBuf}, kInvalidArg},
    {OA, "SafeArrayAccessData", 2, {kBad, kBuf}, kException},
    {OA, "SafeArrayAccessData", 2, {kBuf, kBad}, kException},
    {OA, "SafeArrayUnaccessData", 1, {kNull}, kInvalidArg},
    {OA, "SafeArrayUnaccessData", 1, {kBad}, kException},
    {OA, "SafeArrayPtrOfIndex", 3, {kNull, kBuf, kBuf}, kInvalidArg},
    {OA, "SafeArrayPtrOfIndex", 3, {kBad, kBuf, kBuf}, kException},
    {OA, "SafeArrayPtrOfIndex", 3, {kBuf, kBuf, kBad}, kException},
    {OA, "SafeArrayGetElement", 3, {kNull, kBuf, kBuf}, kInvalidArg},
    {OA, "SafeArrayGetElement", 3, {kBad, kBuf, kBuf}, kException},
    {OA, "SafeArrayPutElement", 3, {kNull, kBuf, kBuf}, kInvalidArg},
    {OA, "SafeArrayPutElement", 3, {kBad, kBuf, kBuf}, kException},
    {OA, "SafeArrayGetElemsize", 1, {kNull}, 0},
    {OA, "SafeArrayGetElemsize", 1, {kBad}, 0},
    // OleAut32: text
    {OA, "VarI4FromStr", 4, {kNull, 0, 0, kBuf}, kTypeMismatch},  // no text is no number
    {OA, "VarI4FromStr", 4, {kBad, 0, 0, kBuf}, kException},
    {OA, "VarI4FromStr", 4, {kWide, 0, 0, kNull}, kInvalidArg},
    {OA, "VarI4FromStr", 4, {kWide, 0, 0, kBad}, kException},
    {OA, "VarR8FromStr", 4, {kWide, 0, 0, kNull}, kInvalidArg},
    {OA, "VarR8FromStr", 4, {kWide, 0, 0, kBad}, kException},
    {OA, "VarR4FromStr", 4, {kWide, 0, 0, kNull}, kInvalidArg},
    {OA, "VarR4FromStr", 4, {kWide, 0, 0, kBad}, kException},
    {OA, "VarR4FromStr", 4, {kBad, 0, 0, kBuf}, kException},
    {OA, "VarDateFromStr", 4, {kWide, 0, 0, kNull}, kInvalidArg},
    {OA, "VarDateFromStr", 4, {kWide, 0, 0, kBad}, kTypeMismatch},  // "1" is no date: nothing is written
    {OA, "VarCyFromStr", 4, {kWide, 0, 0, kNull}, kInvalidArg},
    {OA, "VarCyFromStr", 4, {kWide, 0, 0, kBad}, kException},
    {OA, "VarBoolFromStr", 4, {kWide, 0, 0, kNull}, kInvalidArg},
    {OA, "VarBoolFromStr", 4, {kWide, 0, 0, kBad}, kException},
    {OA, "VarBstrFromBool", 4, {0xFFFF, 0, 0, kNull}, kInvalidArg},
    {OA, "VarBstrFromBool", 4, {0xFFFF, 0, 0, kBad}, kException},
    {OA, "VarBstrFromCy", 5, {10000, 0, 0, 0, kNull}, kInvalidArg},
    {OA, "VarBstrFromCy", 5, {10000, 0, 0, 0, kBad}, kException},
    {OA, "VarBstrFromDate", 5, {0, 0, 0, 0, kNull}, kInvalidArg},
    {OA, "VarBstrFromDate", 5, {0, 0, 0, 0, kBad}, kException},
    // OleAut32: the operator entry points read nothing
    {OA, "VarAdd", 3, {kNull, kNull, kNull}, kNotImpl},
    {OA, "VarAdd", 3, {kBad, kBad, kBad}, kNotImpl},
    {OA, "VarCmp", 4, {kNull, kNull, 0, 0}, kNotImpl},
    {OA, "VarNeg", 2, {kNull, kNull}, kNotImpl},
    {OA, "VarIdiv", 3, {kBad, kBad, kBad}, kNotImpl},
    // user32: a null source or destination converts nothing (FALSE), and an address that faults
    // gives the same failure answer (FALSE, 0, NULL)
    {U32, "CharToOemA", 2, {kNull, kBuf}, 0},
    {U32, "CharToOemA", 2, {kText, kNull}, 0},
    {U32, "CharToOemA", 2, {kBad, kBuf}, 0},
    {U32, "CharToOemA", 2, {kText, kBad}, 0},
    {U32, "CharToOemBuffA", 3, {kNull, kBuf, 4}, 0},
    {U32, "CharToOemBuffA", 3, {kBad, kBuf, 4}, 0},
    {U32, "CharToOemW", 2, {kNull, kBuf}, 0},
    {U32, "CharToOemW", 2, {kBad, kBuf}, 0},
    {U32, "CharToOemBuffW", 3, {kWide, kNull, 1}, 0},
    {U32, "CharToOemBuffW", 3, {kWide, kBad, 1}, 0},
    {U32, "OemToCharA", 2, {kNull, kBuf}, 0},
    {U32, "OemToCharA", 2, {kBad, kBuf}, 0},
    {U32, "OemToCharBuffA", 3, {kText, kNull, 1}, 0},
    {U32, "OemToCharBuffA", 3, {kText, kBad, 1}, 0},
    {U32, "OemToCharW", 2, {kText, kNull}, 0},
    {U32, "OemToCharW", 2, {kText, kBad}, 0},
    {U32, "OemToCharBuffW", 3, {kNull, kBuf, 4}, 0},
    {U32, "OemToCharBuffW", 3, {kBad, kBuf, 4}, 0},
    {U32, "CharUpperA", 1, {kNull}, 0},
    {U32, "CharUpperA", 1, {kBad}, 0},
    {U32, "CharLowerA", 1, {kNull}, 0},
    {U32, "CharLowerA", 1, {kBad}, 0},
    {U32, "CharUpperBuffA", 2, {kNull, 4}, kAny},
    {U32, "CharUpperBuffA", 2, {kBad, 4}, 0},
    {U32, "CharLowerBuffA", 2, {kNull, 4}, kAny},
    {U32, "CharLowerBuffA", 2, {kBad, 4}, 0},
    {U32, "CharNextA", 1, {kNull}, 0},
    {U32, "CharNextA", 1, {kBad}, 0},
    {U32, "wsprintfA", 2, {kNull, kText}, 0},
    {U32, "wsprintfA", 2, {kBuf, kNull}, 0},
    {U32, "wsprintfA", 2, {kBad, kText}, 0},
    {U32, "wsprintfA", 2, {kBuf, kBad}, 0},
    {U32, "MessageBoxA", 4, {0, kNull, kNull, 0}, 1},
    {U32, "MessageBoxA", 4, {0, kBad, kBad, 0}, 0},
    {U32, "MessageBoxExA", 5, {0, kNull, kNull, 0, 0}, 1},
    {U32, "MessageBoxExA", 5, {0, kText, kBad, 0, 0}, 0},
    {U32, "LoadStringA", 4, {0, 1, kNull, 16}, kAny},
    {U32, "EnumThreadWindows", 3, {0, kNull, 0}, 1},
    {U32, "CharUpperW", 1, {kNull}, 0},
    {U32, "CharUpperW", 1, {kBad}, 0},
    {U32, "CharLowerW", 1, {kBad}, 0},
    {U32, "CharUpperBuffW", 2, {kNull, 4}, 0},
    {U32, "CharUpperBuffW", 2, {kBad, 4}, 0},
    {U32, "CharLowerBuffW", 2, {kNull, 4}, 0},
    {U32, "CharLowerBuffW", 2, {kBad, 4}, 0},
    {U32, "CharNextW", 1, {kNull}, 0},
    {U32, "CharNextW", 1, {kBad}, 0},
    {U32, "wsprintfW", 2, {kNull, kWide}, 0},
    {U32, "wsprintfW", 2, {kBuf, kNull}, 0},
    {U32, "wsprintfW", 2, {kBad, kWide}, 0},
    {U32, "wsprintfW", 2, {kBuf, kBad}, 0},
    {U32, "MessageBoxW", 4, {0, kNull, kNull, 0}, 1},
    {U32, "MessageBoxW", 4, {0, kBad, kBad, 0}, 0},
    {U32, "MessageBoxExW", 5, {0, kNull, kNull, 0, 0}, 1},
    {U32, "MessageBoxExW", 5, {0, kWide, kBad, 0, 0}, 0},
    {U32, "LoadStringW", 4, {0, 1, kNull, 16}, 0},
    {U32, "LoadStringW", 4, {0, 1, kNull, 0}, 0},
    {U32, "PeekMessageA", 5, {kBad, 0, 0, 0, 1}, 0},
    {U32, "PeekMessageW", 5, {kNull, 0, 0, 0, 1}, 0},
    {U32, "MsgWaitForMultipleObjects", 5, {1, kNull, 0, 0, 0}, 0xFFFFFFFFu},  // WAIT_FAILED
    {U32, "MsgWaitForMultipleObjects", 5, {1, kBad, 0, 0, 0}, 0xFFFFFFFFu},
    {U32, "GetKeyNameTextA", 3, {0, kNull, 16}, 0},
    {U32, "GetKeyNameTextA", 3, {0, kBad, 16}, 0},
    {U32, "GetKeyNameTextW", 3, {0, kNull, 16}, 0},
    {U32, "GetKeyNameTextW", 3, {0, kBad, 16}, 0},
    // ole32 and advapi32: fixed answers, no argument read but the records CoCreateGuid and
    // RegQueryInfoKey fill (a record that faults: E_INVALIDARG, ERROR_INVALID_PARAMETER)
    {"kit_ole32.dll", "CLSIDFromString", 2, {kNull, kNull}, kNotImpl},
    {"kit_ole32.dll", "IIDFromString", 2, {kBad, kBad}, kNotImpl},
    {"kit_ole32.dll", "StringFromGUID2", 3, {kNull, kNull, 39}, 0},
    {"kit_ole32.dll", "CoCreateGuid", 1, {kNull}, kInvalidArg},
    {"kit_ole32.dll", "CoCreateGuid", 1, {kBad}, kInvalidArg},
    {"kit_ole32.dll", "CoTaskMemFree", 1, {kBad}, kAny},
    {"kit_advapi32.dll", "RegOpenKeyExA", 5, {0, kNull, 0, 0, kNull}, 0},
    {"kit_advapi32.dll", "RegOpenKeyA", 3, {0, kBad, kBad}, 0},
    {"kit_advapi32.dll", "RegQueryValueExA", 6, {0, kNull, kNull, kNull, kNull, kNull}, 0xFFFFFFFFu},
    {"kit_advapi32.dll", "RegOpenKeyExW", 5, {0, kBad, 0, 0, kBad}, 0},
    {"kit_advapi32.dll", "RegQueryValueExW", 6, {0, kBad, kBad, kBad, kBad, kBad}, 0xFFFFFFFFu},
    {"kit_advapi32.dll", "RegCreateKeyExW", 9, {0, kBad, 0, kBad, 0, 0, kBad, kBad, kBad}, 0},
    {"kit_advapi32.dll", "RegSetValueExW", 6, {0, kBad, 0, 1, kBad, 4}, 5},  // ERROR_ACCESS_DENIED
    {"kit_advapi32.dll", "RegEnumValueW", 8, {0, 0, kBad, kBad, kBad, kBad, kBad, kBad}, 259},  // ERROR_NO_MORE_ITEMS
    {"kit_advapi32.dll", "RegQueryInfoKeyW", 12, {0, kNull, kNull, kNull, kNull, kNull, kNull, kNull, kNull, kNull, kNull, kNull}, 0},
    {"kit_advapi32.dll", "RegQueryInfoKeyA", 12, {0, kBad, kBad, 0, kBuf, kBuf, kBuf, kBuf, kBuf, kBuf, kBuf, kBuf}, 87},
    {"kit_advapi32.dll", "RegQueryInfoKeyW", 12, {0, kNull, 0, 0, kBuf, kBad, kBuf, kBuf, kBuf, kBuf, kBuf, kBad}, 87},
    {"kit_advapi32.dll", "RegConnectRegistryW", 3, {kBad, 0, kBad}, 0},
    {"kit_advapi32.dll", "ReportEventW", 9, {kBad, 1, 0, 1, kBad, 1, 4, kBad, kBad}, 0},
    // hwint: a null handler is refused (NULL), the line keeps the routine it had
    {"hwint.dll", "SetIRQHandler", 2, {3, kNull}, 0},
    {"hwint.dll", "GetIRQHandler", 1, {3}, kNonZero},
    // cellar: freeing nothing is nothing
    {"cellar.dll", "kiv_free", 1, {kNull}, kAny},
};
#undef OA
#undef U32

constexpr unsigned kPointerRowCount = sizeof kPointerRows / sizeof kPointerRows[0];
