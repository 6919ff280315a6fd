// shell32.cpp -- the exports: the task allocator, the folder functions and the command-line
// splitter (see task_malloc.cpp, folders.cpp, argv.cpp).
#include "argv.h"
#include "folders.h"
#include "freestanding/fault.h"
#include "task_malloc.h"

namespace {
const HRESULT S_OK = 0, E_INVALIDARG = static_cast<HRESULT>(0x80070057);
}

extern "C" {

BOOL __stdcall DllMain(void*, DWORD, void*) { return 1; }

HRESULT __stdcall SHGetMalloc(void** allocator) {
  if (!allocator) return E_INVALIDARG;
  return guarded_leaf(E_INVALIDARG, [&] {  // an address that faults is as bad as none
    *allocator = task_allocator();
    return S_OK;
  });
}

HRESULT __stdcall SHGetSpecialFolderLocation(void*, int csidl, void** list) { return folder_location(csidl, list); }

BOOL __stdcall SHGetPathFromIDListA(const void* list, char* path) { return path_from_list(list, path); }
BOOL __stdcall SHGetPathFromIDListW(const void* list, wchar_t* path) { return path_from_list(list, path); }

HRESULT __stdcall SHGetFolderPathA(void*, int csidl, void*, DWORD, char* path) { return folder_path_ansi(csidl, path); }
HRESULT __stdcall SHGetFolderPathW(void*, int csidl, void*, DWORD, wchar_t* path) {
  return folder_path_wide(csidl, path);
}

wchar_t** __stdcall CommandLineToArgvW(const wchar_t* line, int* count) { return split_command_line(line, count); }

// An item list from the task allocator (what SHGetSpecialFolderLocation hands out).
void __stdcall ILFree(void* list) { task_free(list); }

}
