// folders.h -- where the folders a program asks for are, on a system with no shell.
#pragma once
#include "freestanding/win_types.h"

const unsigned kMaxPath = 260;

// SHGetFolderPath: the folder's path into `path` (MAX_PATH characters; emptied on failure).
// S_OK; for a folder that does not exist S_FALSE (ANSI) or E_FAIL (wide), as documented;
// E_INVALIDARG for a number that names no folder or a null buffer.
HRESULT folder_path_ansi(int csidl, char* path);
HRESULT folder_path_wide(int csidl, wchar_t* path);

// SHGetSpecialFolderLocation: an item list for the folder, from the task allocator, or null with
// E_FAIL (no such folder), E_INVALIDARG or E_OUTOFMEMORY.
HRESULT folder_location(int csidl, void** list);

// SHGetPathFromIDList: the path of one of the kit's item lists (MAX_PATH characters); false, with
// the buffer emptied, for any other list.
BOOL path_from_list(const void* list, wchar_t* path);
BOOL path_from_list(const void* list, char* path);
