// kitdll.h -- load one of the kit's DLLs into a test process by file name from the test's folder.
//
// Wine substitutes its own module when a DLL named like a system module (user32.dll, OleAut32.dll)
// is loaded by path, so tests load the renamed copies the build places beside the originals
// (kit_user32.dll, ...). The DLL's own imports are looked up in its folder.
#pragma once
#include "process.h"
#include <windows.h>
#include <string>

inline HMODULE load_kit_dll(const std::string& file_name) {
  std::string path = bin_dir() + file_name;
  return LoadLibraryExA(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}

template <typename F>
F kit_proc(HMODULE m, const char* name) {
  return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(m, name)));
}

template <typename F>
F kit_proc(HMODULE m, unsigned ordinal) {
  return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(m, MAKEINTRESOURCEA(ordinal))));
}
