// exports_test.cpp -- every export of the kit's user32, advapi32, ole32, OleAut32, version,
// shlwapi and shell32, called by name and by ordinal through a raw pointer: the stack it leaves and
// its answer, one row each.
//
// Argument words are numbers or placeholders: N a null pointer; S a block filled with a pattern
// that the call must leave as it was; Z a zero-filled block that the call may write; E and W an
// empty narrow and wide string (never written); T the wide text of an identifier; M the handle
// of the row's own module; P a random-number context of the row's module (a row with one is
// passed over on a processor without a generator, where none is handed out). An answer is the EAX expected, kAny for a function without a result,
// or kFirst for the first argument word handed back. Message boxes write through the emulated DOS.
#include "host.h"
#include "kitdll.h"
#include "stdcall.h"
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

enum : uint32_t { N = 0xF0000000u, S, Z, E, W, T, M, P };
// Both markers lie above the 32-bit range, so they cannot be confused with a real EAX value, not
// even 0xFFFFFFFF, which some rows expect.
constexpr uint64_t kAny = ~0ull, kFirst = kAny - 1;

constexpr uint32_t kInvalidArg = 0x80070057u, kUnexpected = 0x8000FFFFu, kNotImpl = 0x80004001u,
                   kAccessDenied = 5, kNoMoreItems = 259, kAbsent = 0xFFFFFFFFu, kTrue = 1,
                   kMinusOne = 0xFFFFFFFFu, kWaitTimeout = 0x102, kFalse = 1, kPointer = 0x80004003u,
                   kChangedMode = 0x80010106u, kNotInitialized = 0x800401F0u, kClassNotRegistered = 0x80040154u;

struct Row {
  const char* module;  // the kit's renamed copy, as tests load it
  const char* name;
  unsigned ordinal;
  unsigned words;  // argument words the export removes (0 for the cdecl formatters)
  std::vector<uint32_t> args;
  uint64_t answer;
};

#define U32 "kit_user32.dll"
#define ADV "kit_advapi32.dll"
#define OLE "kit_ole32.dll"
#define OA "kit_oleaut32.dll"
#define VER "kit_version.dll"
#define SHL "kit_shlwapi.dll"
#define SH32 "kit_shell32.dll"

const Row kRows[] = {
    // No file name, no block or no buffer: every call fails and writes only the handle word.
    {VER, "GetFileVersionInfoSizeA", 1, 2, {N, Z}, 0},
    {VER, "GetFileVersionInfoSizeW", 2, 2, {N, Z}, 0},
    {VER, "GetFileVersionInfoA", 3, 4, {E, 0, 0, N}, 0},
    {VER, "GetFileVersionInfoW", 4, 4, {W, 0, 0, N}, 0},
    {VER, "VerQueryValueA", 5, 4, {N, E, S, S}, 0},
    {VER, "VerQueryValueW", 6, 4, {N, W, S, S}, 0},
    {VER, "GetFileVersionInfoSizeExA", 7, 3, {0, N, Z}, 0},
    {VER, "GetFileVersionInfoSizeExW", 8, 3, {0, N, Z}, 0},
    {VER, "GetFileVersionInfoExA", 9, 5, {0, E, 0, 0, N}, 0},
    {VER, "GetFileVersionInfoExW", 10, 5, {0, W, 0, 0, N}, 0},

    // Null pointers everywhere: nothing is read or written; a null path is relative.
    {SHL, "StrStrIW", 1, 2, {N, N}, 0},
    {SHL, "PathRemoveFileSpecW", 2, 1, {N}, 0},
    {SHL, "PathCombineW", 3, 3, {N, N, N}, 0},
    {SHL, "PathCombineA", 4, 3, {N, N, N}, 0},
    {SHL, "PathRemoveFileSpecA", 5, 1, {N}, 0},
    {SHL, "PathCanonicalizeA", 6, 2, {N, N}, 0},
    {SHL, "PathCanonicalizeW", 7, 2, {N, N}, 0},
    {SHL, "PathAddBackslashA", 8, 1, {N}, 0},
    {SHL, "PathAddBackslashW", 9, 1, {N}, 0},
    {SHL, "PathRemoveBackslashA", 10, 1, {N}, 0},
    {SHL, "PathRemoveBackslashW", 11, 1, {N}, 0},
    {SHL, "PathAppendA", 12, 2, {N, N}, 0},
    {SHL, "PathAppendW", 13, 2, {N, N}, 0},
    {SHL, "PathFindFileNameA", 14, 1, {N}, 0},
    {SHL, "PathFindFileNameW", 15, 1, {N}, 0},
    {SHL, "PathFindExtensionA", 16, 1, {N}, 0},
    {SHL, "PathFindExtensionW", 17, 1, {N}, 0},
    {SHL, "PathRemoveExtensionA", 18, 1, {N}, kAny},
    {SHL, "PathRemoveExtensionW", 19, 1, {N}, kAny},
    {SHL, "PathRenameExtensionA", 20, 2, {N, N}, 0},
    {SHL, "PathRenameExtensionW", 21, 2, {N, N}, 0},
    {SHL, "PathStripPathA", 22, 1, {N}, kAny},
    {SHL, "PathStripPathW", 23, 1, {N}, kAny},
    {SHL, "PathStripToRootA", 24, 1, {N}, 0},
    {SHL, "PathStripToRootW", 25, 1, {N}, 0},
    {SHL, "PathIsRelativeA", 26, 1, {N}, kTrue},
    {SHL, "PathIsRelativeW", 27, 1, {N}, kTrue},
    {SHL, "PathIsRootA", 28, 1, {N}, 0},
    {SHL, "PathIsRootW", 29, 1, {N}, 0},
    {SHL, "PathIsUNCA", 30, 1, {N}, 0},
    {SHL, "PathIsUNCW", 31, 1, {N}, 0},
    {SHL, "PathFileExistsA", 32, 1, {N}, 0},
    {SHL, "PathFileExistsW", 33, 1, {N}, 0},
    {SHL, "PathIsDirectoryA", 34, 1, {N}, 0},
    {SHL, "PathIsDirectoryW", 35, 1, {N}, 0},
    {SHL, "PathQuoteSpacesA", 36, 1, {N}, 0},
    {SHL, "PathQuoteSpacesW", 37, 1, {N}, 0},
    {SHL, "PathUnquoteSpacesA", 38, 1, {N}, kAny},
    {SHL, "PathUnquoteSpacesW", 39, 1, {N}, kAny},
    {SHL, "PathGetArgsA", 40, 1, {N}, 0},
    {SHL, "PathGetArgsW", 41, 1, {N}, 0},
    {SHL, "StrStrA", 42, 2, {N, N}, 0},
    {SHL, "StrStrW", 43, 2, {N, N}, 0},
    {SHL, "StrStrIA", 44, 2, {N, N}, 0},
    {SHL, "StrChrA", 45, 2, {N, N}, 0},
    {SHL, "StrChrW", 46, 2, {N, N}, 0},
    {SHL, "StrRChrA", 47, 3, {N, N, N}, 0},
    {SHL, "StrRChrW", 48, 3, {N, N, N}, 0},
    {SHL, "StrToIntA", 49, 1, {N}, 0},
    {SHL, "StrToIntW", 50, 1, {N}, 0},
    {SHL, "StrTrimA", 51, 2, {N, N}, 0},
    {SHL, "StrTrimW", 52, 2, {N, N}, 0},

    // No place for the answer: refused, nothing written.
    {SH32, "SHGetMalloc", 1, 1, {N}, kInvalidArg},
    {SH32, "SHGetSpecialFolderLocation", 2, 3, {N, 0x1A, N}, kInvalidArg},
    {SH32, "SHGetPathFromIDListA", 3, 2, {S, N}, 0},
    {SH32, "SHGetPathFromIDListW", 4, 2, {S, N}, 0},
    {SH32, "SHGetFolderPathA", 5, 5, {N, 0x1A, N, 0, N}, kInvalidArg},
    {SH32, "SHGetFolderPathW", 6, 5, {N, 0x1A, N, 0, N}, kInvalidArg},
    {SH32, "CommandLineToArgvW", 7, 2, {W, N}, 0},
    {SH32, "ILFree", 8, 1, {N}, kAny},

    {U32, "CharToOemA", 1, 2, {E, Z}, kTrue},
    {U32, "CharToOemBuffA", 2, 3, {E, S, 0}, kTrue},
    {U32, "CharToOemW", 3, 2, {W, Z}, kTrue},
    {U32, "CharToOemBuffW", 4, 3, {W, S, 0}, kTrue},
    {U32, "OemToCharA", 5, 2, {E, Z}, kTrue},
    {U32, "OemToCharBuffA", 6, 3, {E, S, 0}, kTrue},
    {U32, "OemToCharW", 7, 2, {E, Z}, kTrue},
    {U32, "OemToCharBuffW", 8, 3, {E, S, 0}, kTrue},
    {U32, "CharUpperA", 9, 1, {0xE161}, 0xE141},  // bits 8-15 come back as they were
    {U32, "CharUpperBuffA", 10, 2, {S, 0}, 0},
    {U32, "CharLowerA", 11, 1, {0x41}, 0x61},
    {U32, "CharLowerBuffA", 12, 2, {S, 0}, 0},
    {U32, "IsCharAlphaNumericA", 13, 1, {0x17A}, kTrue},
    {U32, "CharNextA", 14, 1, {E}, kFirst},
    {U32, "wsprintfA", 15, 0, {Z, E}, 0},
    {U32, "MessageBoxA", 16, 4, {N, E, E, 0}, kTrue},
    {U32, "MessageBoxExA", 17, 5, {N, E, E, 0, 0x409}, kTrue},
    {U32, "LoadStringA", 18, 4, {M, 0, S, 0}, 0},
    {U32, "GetKeyboardType", 19, 1, {0}, 4},
    {U32, "GetSystemMetrics", 20, 1, {0}, 0},
    {U32, "MessageBeep", 21, 1, {0}, kTrue},
    {U32, "EnumThreadWindows", 22, 3, {0, N, 0}, kTrue},
    {U32, "DestroyWindow", 23, 1, {N}, kTrue},
    {U32, "CharUpperBuffW", 24, 2, {S, 0}, 0},
    {U32, "CharLowerBuffW", 25, 2, {S, 0}, 0},
    {U32, "PeekMessageA", 26, 5, {S, N, 0, 0, 1}, 0},
    {U32, "MsgWaitForMultipleObjects", 27, 5, {0, N, 0, 0, 0xFF}, kWaitTimeout},
    {U32, "CharUpperW", 28, 1, {0x161}, 0x161},  // a whole unit: not a letter of ASCII
    {U32, "CharLowerW", 29, 1, {0x41}, 0x61},
    {U32, "IsCharAlphaNumericW", 30, 1, {0x17A}, 0},
    {U32, "CharNextW", 31, 1, {W}, kFirst},
    {U32, "wsprintfW", 32, 0, {Z, W}, 0},
    {U32, "MessageBoxW", 33, 4, {N, W, W, 0}, kTrue},
    {U32, "MessageBoxExW", 34, 5, {N, W, W, 0, 0x409}, kTrue},
    {U32, "LoadStringW", 35, 4, {M, 0, S, 1}, 0},
    {U32, "PeekMessageW", 36, 5, {S, N, 0, 0, 1}, 0},
    {U32, "MapVirtualKeyA", 37, 2, {0x41, 0}, 0},
    {U32, "MapVirtualKeyW", 38, 2, {0x41, 0}, 0},
    {U32, "GetKeyNameTextA", 39, 3, {0x1E0000, Z, 16}, 0},
    {U32, "GetKeyNameTextW", 40, 3, {0x1E0000, Z, 16}, 0},

    {ADV, "RegOpenKeyExA", 1, 5, {S, S, 0, 0, S}, 0},
    {ADV, "RegOpenKeyExA", 1, 5, {N, N, 0, 0, N}, 0},
    {ADV, "RegOpenKeyA", 2, 3, {S, S, S}, 0},
    {ADV, "RegQueryValueExA", 3, 6, {S, S, S, S, S, S}, kAbsent},
    {ADV, "RegQueryValueExA", 3, 6, {N, N, N, N, N, N}, kAbsent},
    {ADV, "RegCloseKey", 4, 1, {S}, 0},
    {ADV, "RegOpenKeyExW", 5, 5, {S, S, 0, 0, S}, 0},
    {ADV, "RegOpenKeyW", 6, 3, {S, S, S}, 0},
    {ADV, "RegQueryValueExW", 7, 6, {S, S, S, S, S, S}, kAbsent},
    {ADV, "RegCreateKeyExA", 8, 9, {S, S, 0, S, 0, 0, S, S, S}, 0},
    {ADV, "RegCreateKeyExW", 9, 9, {S, S, 0, S, 0, 0, S, S, S}, 0},
    {ADV, "RegCreateKeyA", 10, 3, {S, S, S}, 0},
    {ADV, "RegCreateKeyW", 11, 3, {S, S, S}, 0},
    {ADV, "RegFlushKey", 12, 1, {S}, 0},
    {ADV, "RegSetValueExA", 13, 6, {S, S, 0, 1, S, 2}, kAccessDenied},
    {ADV, "RegSetValueExW", 14, 6, {S, S, 0, 1, S, 2}, kAccessDenied},
    {ADV, "RegDeleteValueA", 15, 2, {S, S}, kAccessDenied},
    {ADV, "RegDeleteValueW", 16, 2, {S, S}, kAccessDenied},
    {ADV, "RegDeleteKeyA", 17, 2, {S, S}, kAccessDenied},
    {ADV, "RegDeleteKeyW", 18, 2, {S, S}, kAccessDenied},
    {ADV, "RegEnumKeyExA", 19, 8, {S, 0, S, S, S, S, S, S}, kNoMoreItems},
    {ADV, "RegEnumKeyExW", 20, 8, {S, 0, S, S, S, S, S, S}, kNoMoreItems},
    {ADV, "RegEnumValueA", 21, 8, {S, 0, S, S, S, S, S, S}, kNoMoreItems},
    {ADV, "RegEnumValueW", 22, 8, {S, 0, S, S, S, S, S, S}, kNoMoreItems},
    {ADV, "RegQueryInfoKeyA", 23, 12, {S, Z, Z, S, Z, Z, Z, Z, Z, Z, Z, Z}, 0},
    {ADV, "RegQueryInfoKeyA", 23, 12, {S, N, N, N, N, N, N, N, N, N, N, N}, 0},
    {ADV, "RegQueryInfoKeyW", 24, 12, {S, Z, Z, S, Z, Z, Z, Z, Z, Z, Z, Z}, 0},
    {ADV, "RegConnectRegistryA", 25, 3, {N, S, S}, 0},
    {ADV, "RegConnectRegistryW", 26, 3, {S, S, S}, 0},
    {ADV, "RegSaveKeyA", 27, 3, {S, S, S}, kAccessDenied},
    {ADV, "RegSaveKeyW", 28, 3, {S, S, S}, kAccessDenied},
    {ADV, "RegRestoreKeyA", 29, 3, {S, S, 0}, kAccessDenied},
    {ADV, "RegRestoreKeyW", 30, 3, {S, S, 0}, kAccessDenied},
    {ADV, "RegLoadKeyA", 31, 3, {S, S, S}, kAccessDenied},
    {ADV, "RegLoadKeyW", 32, 3, {S, S, S}, kAccessDenied},
    {ADV, "RegUnLoadKeyA", 33, 2, {S, S}, kAccessDenied},
    {ADV, "RegUnLoadKeyW", 34, 2, {S, S}, kAccessDenied},
    {ADV, "RegReplaceKeyA", 35, 4, {S, S, S, S}, kAccessDenied},
    {ADV, "RegReplaceKeyW", 36, 4, {S, S, S, S}, kAccessDenied},
    {ADV, "OpenEventLogA", 37, 2, {N, E}, 0},
    {ADV, "OpenEventLogW", 38, 2, {N, W}, 0},
    {ADV, "ReportEventA", 39, 9, {S, 1, 0, 1, N, 0, 0, S, S}, 0},
    {ADV, "ReportEventW", 40, 9, {S, 1, 0, 1, N, 0, 0, S, S}, 0},
    {ADV, "CloseEventLog", 41, 1, {S}, kTrue},

    {OLE, "CLSIDFromString", 1, 2, {T, S}, kNotImpl},
    {OLE, "IIDFromString", 2, 2, {T, S}, kNotImpl},
    {OLE, "StringFromGUID2", 3, 3, {S, S, 40}, 0},
    {OLE, "CoCreateGuid", 4, 1, {Z}, 0},
    {OLE, "CoCreateGuid", 4, 1, {N}, kInvalidArg},
    {OLE, "CoTaskMemFree", 5, 1, {N}, kAny},

    // A null descriptor, empty VARIANTs, null text: every call is harmless.
    {OA, "SafeArrayGetElemSize", 1, 1, {N}, 0},
    {OA, "SafeArrayPtrOfIndex", 2, 3, {N, S, Z}, kInvalidArg},
    {OA, "SafeArrayPutElement", 3, 3, {N, S, S}, kInvalidArg},
    {OA, "SafeArrayGetElement", 4, 3, {N, S, S}, kInvalidArg},
    {OA, "SafeArrayUnlock", 5, 1, {N}, kInvalidArg},
    {OA, "SafeArrayLock", 6, 1, {N}, kInvalidArg},
    {OA, "SafeArrayUnaccessData", 7, 1, {N}, kInvalidArg},
    {OA, "SafeArrayAccessData", 8, 2, {N, Z}, kInvalidArg},
    {OA, "SafeArrayGetDim", 9, 1, {N}, 0},
    {OA, "SafeArrayGetUBound", 10, 3, {N, 1, S}, kInvalidArg},
    {OA, "SafeArrayGetLBound", 11, 3, {N, 1, S}, kInvalidArg},
    {OA, "SafeArrayCopyData", 12, 2, {N, N}, kInvalidArg},
    {OA, "SafeArrayCopy", 13, 2, {N, S}, kInvalidArg},
    {OA, "SafeArrayRedim", 14, 2, {N, S}, kInvalidArg},
    {OA, "SafeArrayDestroyData", 15, 1, {N}, kInvalidArg},
    {OA, "SafeArrayDestroyDescriptor", 16, 1, {N}, kInvalidArg},
    {OA, "SafeArrayDestroy", 17, 1, {N}, kInvalidArg},
    {OA, "SafeArrayAllocData", 18, 1, {N}, kUnexpected},
    {OA, "SafeArrayAllocDescriptor", 19, 2, {0, Z}, 0},
    {OA, "SafeArrayCreate", 20, 3, {0, 1, S}, 0},  // VT_EMPTY: no array
    {OA, "VarBstrFromBool", 21, 4, {0, 0, 0, N}, kInvalidArg},
    {OA, "VarBstrFromDate", 22, 5, {0, 0, 0, 0, N}, kInvalidArg},
    {OA, "VarBstrFromCy", 23, 5, {0, 0, 0, 0, N}, kInvalidArg},
    {OA, "VarBoolFromStr", 24, 4, {N, 0, 0, N}, kInvalidArg},
    {OA, "VarCyFromStr", 25, 4, {N, 0, 0, N}, kInvalidArg},
    {OA, "VarDateFromStr", 26, 4, {N, 0, 0, N}, kInvalidArg},
    {OA, "VarR8FromStr", 27, 4, {N, 0, 0, N}, kInvalidArg},
    {OA, "VarI4FromStr", 28, 4, {N, 0, 0, N}, kInvalidArg},
    {OA, "VarXor", 29, 3, {S, S, S}, kNotImpl},
    {OA, "VarOr", 30, 3, {S, S, S}, kNotImpl},
    {OA, "VarAnd", 31, 3, {S, S, S}, kNotImpl},
    {OA, "VarMod", 32, 3, {S, S, S}, kNotImpl},
    {OA, "VarIDiv", 33, 3, {S, S, S}, kNotImpl},
    {OA, "VarDiv", 34, 3, {S, S, S}, kNotImpl},
    {OA, "VarMul", 35, 3, {S, S, S}, kNotImpl},
    {OA, "VarSub", 36, 3, {S, S, S}, kNotImpl},
    {OA, "VarAdd", 37, 3, {N, N, N}, kNotImpl},
    {OA, "VarCmp", 38, 4, {S, S, 0x409, 0}, kNotImpl},
    {OA, "VarNot", 39, 2, {S, S}, kNotImpl},
    {OA, "VarNeg", 40, 2, {N, N}, kNotImpl},
    {OA, "VariantChangeTypeEx", 41, 5, {Z, Z, 0x409, 0, 0}, 0},
    {OA, "VariantChangeType", 42, 4, {Z, Z, 0, 0}, 0},
    {OA, "VariantCopyInd", 43, 2, {Z, Z}, 0},
    {OA, "VariantCopy", 44, 2, {Z, Z}, 0},
    {OA, "VariantClear", 45, 1, {Z}, 0},
    {OA, "VariantInit", 46, 1, {Z}, kAny},
    {OA, "SysStringLen", 47, 1, {N}, 0},
    {OA, "SysFreeString", 48, 1, {N}, kAny},
    {OA, "SysReAllocStringLen", 49, 3, {Z, N, 0}, kMinusOne},
    {OA, "SysAllocStringLen", 50, 2, {N, 0}, 0},
    {OA, "SysAllocString", 51, 1, {N}, 0},
    {OA, "SafeArrayGetElemsize", 1, 1, {N}, 0},  // a second name of ordinal 1
    {OA, "VarIdiv", 33, 3, {S, S, S}, kNotImpl},    // a second name of ordinal 33
    {OA, "VarR4FromStr", 52, 4, {N, 0, 0, N}, kInvalidArg},

    // The object library's start and end, object creation, window classes and random numbers.
    // CoUninitialize without a start does nothing; this thread is not started, so no object.
    {OLE, "CoUninitialize", 8, 0, {}, kAny},
    {OLE, "CoCreateInstance", 9, 5, {S, N, 1, S, Z}, kNotInitialized},
    {OLE, "CoCreateInstance", 9, 5, {S, N, 1, S, N}, kPointer},
    {OLE, "CoInitialize", 6, 1, {N}, 0},
    {OLE, "CoInitializeEx", 7, 2, {N, 2}, kFalse},
    {OLE, "CoInitializeEx", 7, 2, {N, 0}, kChangedMode},
    {OLE, "CoCreateInstance", 9, 5, {S, N, 1, S, Z}, kClassNotRegistered},
    {OLE, "CoUninitialize", 8, 0, {}, kAny},
    {OLE, "CoUninitialize", 8, 0, {}, kAny},
    {U32, "RegisterClassA", 41, 1, {S}, 0},
    {U32, "RegisterClassW", 42, 1, {S}, 0},
    {U32, "UnregisterClassA", 43, 2, {E, N}, 0},
    {U32, "UnregisterClassW", 44, 2, {W, N}, 0},
    {ADV, "CryptAcquireContextA", 42, 5, {N, N, N, 1, 0xF0000000}, 0},
    {ADV, "CryptAcquireContextW", 43, 5, {S, N, N, 0, 0xF0000000}, 0},
    {ADV, "CryptGenRandom", 44, 3, {0, 4, S}, 0},
    {ADV, "CryptGenRandom", 44, 3, {P, 0, N}, kTrue},
    {ADV, "CryptReleaseContext", 45, 2, {0, 0}, 0},
    {ADV, "CryptReleaseContext", 45, 2, {P, 1}, 0},
    {ADV, "CryptReleaseContext", 45, 2, {P, 0}, kTrue},
};

// Each S or Z block is 64 words, or 256 bytes. An export that fills a Z block must stay within
// that size for the arguments its row gives.
constexpr unsigned kBlockWords = 64;
// The fill is nonzero, so a call that merely clears a result field is noticed as well.
constexpr uint32_t kPattern = 0xA5A5A5A5u;

// The blocks and texts a row's placeholders stand for; S and Z blocks are fresh for each one.
struct Scratch {
  // Addresses of the inner buffers are handed out while more blocks are still being added. Growing
  // the outer vector moves the inner vectors but leaves their heap buffers in place, so earlier
  // addresses stay valid. Storing the words inline, as in std::array, would break this.
  std::vector<std::vector<uint32_t>> sentinels, zeros;
  const char narrow_empty[1] = {0};
  const wchar_t wide_empty[1] = {0};
  // The text has 38 characters, so 39 units leave room for the terminating zero.
  const wchar_t identifier[39] = L"{00000000-0000-0000-C000-000000000046}";

  uint32_t word(uint32_t placeholder, HMODULE m) {
    switch (placeholder) {
      case N: return 0;
      case S: return address(sentinels, kPattern);
      case Z: return address(zeros, 0);
      case E: return address_of(narrow_empty);
      case W: return address_of(wide_empty);
      case T: return address_of(identifier);
      case M: return address_of(m);
      case P: return random_context(m);
      default: return placeholder;
    }
  }
  bool no_context = false;
  uint32_t random_context(HMODULE m) {
    auto acquire = kit_proc<BOOL(WINAPI*)(ULONG_PTR*, const char*, const char*, DWORD, DWORD)>(m, "CryptAcquireContextA");
    ULONG_PTR h = 0;
    no_context = !acquire || !acquire(&h, nullptr, nullptr, 1, 0xF0000000);
    return static_cast<uint32_t>(h);
  }
  static uint32_t address_of(const void* p) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p)); }
  static uint32_t address(std::vector<std::vector<uint32_t>>& blocks, uint32_t fill) {
    blocks.emplace_back(kBlockWords, fill);
    return address_of(blocks.back().data());
  }
  bool sentinels_intact() const {
    for (const auto& b : sentinels)
      for (uint32_t w : b)
        if (w != kPattern) return false;
    return true;
  }
};

// Loads each module on first use and keeps the handle for both tests. Modules are not freed, so
// function addresses stay valid and any state a DLL holds carries over from row to row. A failed
// load leaves a null entry, which is tried again at the next request.
HMODULE module(const char* name) {
  static std::map<std::string, HMODULE> loaded;
  HMODULE& m = loaded[name];
  if (!m) m = load_kit_dll(name);
  return m;
}

TEST(Exports, EveryExportByNameAndOrdinalLeavesTheStackAndAnswers) {
  host::install();  // the message boxes write through DOS
  for (const Row& r : kRows) {
    SCOPED_TRACE(testing::Message() << r.module << " " << r.name);
    HMODULE m = module(r.module);
    ASSERT_NE(m, nullptr);
    const void* fn = kit_proc<const void*>(m, r.name);
    ASSERT_NE(fn, nullptr);
    EXPECT_EQ(fn, kit_proc<const void*>(m, r.ordinal));
    Scratch s;
    std::vector<uint32_t> args;
    for (uint32_t a : r.args) args.push_back(s.word(a, m));
    if (s.no_context) continue;
    int32_t left = -1;
    const uint32_t eax = kit_call_stdcall(fn, args.data(), static_cast<unsigned>(args.size()), &left);
    EXPECT_EQ(left, static_cast<int32_t>(4 * (args.size() - r.words))) << "bytes left on the stack";
    if (r.answer == kFirst) {
      EXPECT_EQ(eax, args[0]);
    } else if (r.answer != kAny) {
      EXPECT_EQ(eax, static_cast<uint32_t>(r.answer)) << std::hex << eax;
    }
    EXPECT_TRUE(s.sentinels_intact()) << "a block the call must not write was written";
  }
}

// No module has an export that the table leaves out: as many names as the table has, as many
// ordinals as its highest one (two names may share an ordinal).
TEST(Exports, TheTableCoversEveryExport) {
  // The names are kept in a set because an export with several rows must count once. The highest
  // ordinal starts at 0, the value a new map entry gets.
  std::map<std::string, unsigned> highest;
  std::map<std::string, std::set<std::string>> names;
  for (const Row& r : kRows) {
    highest[r.module] = std::max(highest[r.module], r.ordinal);
    names[r.module].insert(r.name);
  }
  for (const auto& [name, top] : highest) {
    SCOPED_TRACE(name);
    HMODULE m = module(name.c_str());
    ASSERT_NE(m, nullptr);
    // The handle of a loaded module is its base address. The headers can therefore be read in
    // memory, and the export directory's relative address is simply added to the base.
    auto* base = reinterpret_cast<const uint8_t*>(m);
    auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + reinterpret_cast<const IMAGE_DOS_HEADER*>(base)->e_lfanew);
    auto* dir = reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(
        base + nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT].VirtualAddress);
    // NumberOfFunctions counts the slots from the lowest ordinal to the highest, gaps included, so
    // it equals the highest ordinal only when numbering starts at 1.
    EXPECT_EQ(dir->NumberOfFunctions, top);
    // The first test has each table name resolved in its module, so equal counts mean equal sets
    // of names. In kit_oleaut32.dll, 51 ordinals go with 52 names, because ordinal 1 has two.
    EXPECT_EQ(dir->NumberOfNames, names[name].size());
  }
}

}  // namespace
