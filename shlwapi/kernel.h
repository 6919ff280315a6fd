// kernel.h -- the kernel functions shlwapi imports, declared by hand (no system headers: they
// would declare this library's own exports as imports). Files are named by their ANSI names.
#pragma once

extern "C" {
__declspec(dllimport) unsigned long __stdcall GetFileAttributesA(const char* name);
__declspec(dllimport) int __stdcall WideCharToMultiByte(unsigned code_page, unsigned long flags,
                                                        const wchar_t* wide, int wide_length, char* text,
                                                        int length, const char* default_char, int* used_default);
}
