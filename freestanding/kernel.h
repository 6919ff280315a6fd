// kernel.h -- the kernel32 functions the freestanding libraries import, declared by hand (the system
// headers would declare the libraries' own exports as imports), with the constants of their
// interfaces. A declaration adds no import: a library imports only what it calls. Target build only.
#pragma once
#include <stddef.h>
#include "freestanding/win_types.h"

struct EXCEPTION_RECORD;
struct SYSTEMTIME {
  WORD wYear, wMonth, wDayOfWeek, wDay, wHour, wMinute, wSecond, wMilliseconds;
};

extern "C" {
// Virtual memory (the shared heap's pages).
__declspec(dllimport) void* __stdcall VirtualAlloc(void* address, size_t size, DWORD type, DWORD protect);
__declspec(dllimport) BOOL __stdcall VirtualFree(void* address, size_t size, DWORD type);

// Threads: the caller's id, its local slots, waits, the tick count.
__declspec(dllimport) DWORD __stdcall GetCurrentThreadId();
__declspec(dllimport) void __stdcall Sleep(DWORD milliseconds);
__declspec(dllimport) DWORD __stdcall TlsAlloc();
__declspec(dllimport) BOOL __stdcall TlsSetValue(DWORD index, void* value);
__declspec(dllimport) void* __stdcall TlsGetValue(DWORD index);
__declspec(dllimport) BOOL __stdcall TlsFree(DWORD index);
__declspec(dllimport) DWORD __stdcall GetTickCount();
__declspec(dllimport) DWORD __stdcall WaitForMultipleObjects(DWORD count, void* const* handles, BOOL wait_all,
                                                             DWORD milliseconds);

// Unwinds the structured-exception frames above target_frame (a fault guard's recovery).
__declspec(dllimport) void __stdcall RtlUnwind(void* target_frame, void* target_ip, EXCEPTION_RECORD* record,
                                               void* return_value);

// Code pages, text and time. The UTF-16 text of WideCharToMultiByte is an OLE string's.
__declspec(dllimport) UINT __stdcall GetOEMCP();
__declspec(dllimport) int __stdcall WideCharToMultiByte(UINT code_page, DWORD flags, const char16_t* src,
                                                        int src_len, char* dst, int dst_len,
                                                        const char* default_char, BOOL* used_default);
__declspec(dllimport) int __stdcall CompareStringA(LCID locale, DWORD flags, const char* a, int a_len,
                                                   const char* b, int b_len);
__declspec(dllimport) void __stdcall GetLocalTime(SYSTEMTIME* now);

// Resources of a module.
__declspec(dllimport) void* __stdcall FindResourceA(void* module, const char* name, const char* type);

// Files by their ANSI names, the last error, the program's own path, and the local memory that
// CommandLineToArgvW's callers free with LocalFree (version, shlwapi, shell32).
__declspec(dllimport) HANDLE __stdcall CreateFileA(const char* name, DWORD access, DWORD share, void* security,
                                                   DWORD disposition, DWORD flags, HANDLE template_file);
__declspec(dllimport) BOOL __stdcall ReadFile(HANDLE file, void* buffer, DWORD count, DWORD* done, void* overlapped);
__declspec(dllimport) DWORD __stdcall SetFilePointer(HANDLE file, LONG distance, LONG* high, DWORD method);
__declspec(dllimport) BOOL __stdcall CloseHandle(HANDLE handle);
__declspec(dllimport) DWORD __stdcall GetFileAttributesA(const char* name);
// The calling thread's last-error code, which a failing export sets for its caller.
__declspec(dllimport) DWORD __stdcall GetLastError();
__declspec(dllimport) void __stdcall SetLastError(DWORD code);
__declspec(dllimport) DWORD __stdcall GetModuleFileNameA(HMODULE module, char* path, DWORD size);
__declspec(dllimport) int __stdcall MultiByteToWideChar(UINT code_page, DWORD flags, const char* src, int src_len,
                                                        char16_t* dst, int dst_len);
__declspec(dllimport) void* __stdcall LocalAlloc(UINT flags, size_t size);
}

constexpr DWORD DLL_PROCESS_DETACH = 0, DLL_PROCESS_ATTACH = 1, DLL_THREAD_ATTACH = 2, DLL_THREAD_DETACH = 3;

constexpr DWORD MEM_COMMIT = 0x1000, MEM_RESERVE = 0x2000;
constexpr DWORD MEM_DECOMMIT = 0x4000, MEM_RELEASE = 0x8000;
constexpr DWORD PAGE_NOACCESS = 0x01, PAGE_READWRITE = 0x04;
constexpr DWORD TLS_OUT_OF_INDEXES = 0xFFFFFFFF;

constexpr UINT CP_ACP = 0;
constexpr DWORD NORM_IGNORECASE = 0x00000001;
constexpr int CSTR_EQUAL = 2;
constexpr LCID LOCALE_USER_DEFAULT = 0x400;

constexpr DWORD GENERIC_READ = 0x80000000u, FILE_SHARE_READ = 1, FILE_SHARE_WRITE = 2, OPEN_EXISTING = 3;
constexpr DWORD FILE_BEGIN = 0, INVALID_FILE_ATTRIBUTES = 0xFFFFFFFFu, FILE_ATTRIBUTE_DIRECTORY = 0x10;
constexpr UINT LMEM_FIXED = 0;
inline HANDLE invalid_handle_value() { return reinterpret_cast<HANDLE>(static_cast<intptr_t>(-1)); }
