// kernel.h -- the kernel functions version.dll imports, declared by hand (no system headers: they
// would declare this library's own exports as imports). Files are opened by their ANSI names.
#pragma once

extern "C" {
__declspec(dllimport) void* __stdcall CreateFileA(const char* name, unsigned long access, unsigned long share,
                                                  void* security, unsigned long disposition,
                                                  unsigned long flags, void* template_file);
__declspec(dllimport) int __stdcall ReadFile(void* file, void* buffer, unsigned long count, unsigned long* done,
                                             void* overlapped);
__declspec(dllimport) unsigned long __stdcall SetFilePointer(void* file, long distance, long* high,
                                                             unsigned long method);
__declspec(dllimport) int __stdcall CloseHandle(void* handle);
__declspec(dllimport) unsigned long __stdcall GetLastError(void);
__declspec(dllimport) void __stdcall SetLastError(unsigned long code);
__declspec(dllimport) int __stdcall MultiByteToWideChar(unsigned code_page, unsigned long flags, const char* text,
                                                        int length, wchar_t* wide, int wide_length);
__declspec(dllimport) int __stdcall WideCharToMultiByte(unsigned code_page, unsigned long flags,
                                                        const wchar_t* wide, int wide_length, char* text,
                                                        int length, const char* default_char, int* used_default);
}
