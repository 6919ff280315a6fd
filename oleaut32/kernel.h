// kernel.h -- the few kernel32 functions OleAut32 imports, declared by hand (the system headers
// would declare the library's own exports as imports). Target build only.
#pragma once
#include "oleaut.h"

struct EXCEPTION_RECORD;
struct SYSTEMTIME {
  uint16_t wYear, wMonth, wDayOfWeek, wDay, wHour, wMinute, wSecond, wMilliseconds;
};

extern "C" {
// Unwinds the structured-exception frames above target_frame (used by the fault guard).
__declspec(dllimport) void __stdcall RtlUnwind(void* target_frame, void* target_ip,
                                               EXCEPTION_RECORD* record, void* return_value);
// Text passages between BSTR units and 8-bit text (code page CP_ACP), the current year, and the
// case-blind comparison of words.
__declspec(dllimport) int __stdcall MultiByteToWideChar(uint32_t code_page, uint32_t flags,
                                                        const char* src, int src_len, OLECHAR* dst,
                                                        int dst_len);
__declspec(dllimport) int __stdcall WideCharToMultiByte(uint32_t code_page, uint32_t flags,
                                                        const OLECHAR* src, int src_len, char* dst,
                                                        int dst_len, const char* default_char,
                                                        int* used_default);
__declspec(dllimport) void __stdcall GetLocalTime(SYSTEMTIME* now);
__declspec(dllimport) int __stdcall CompareStringA(LCID locale, uint32_t flags, const char* a,
                                                   int a_len, const char* b, int b_len);
}

constexpr uint32_t CP_ACP = 0;
constexpr uint32_t NORM_IGNORECASE = 0x00000001;
constexpr int CSTR_EQUAL = 2;
constexpr LCID LOCALE_USER_DEFAULT = 0x400;
