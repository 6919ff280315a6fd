// dirscan_win32.cpp -- directory enumeration through FindFirstFileA/FindNextFileA.
#include "platform/dirscan.h"
#include <errno.h>
#include <windows.h>
#include <stdlib.h>

// The name handed out points into data, which the next FindNextFileA overwrites and dir_close
// frees, so callers must copy what they keep.
struct DirScan {
  HANDLE handle;
  WIN32_FIND_DATAA data;
};

namespace {

void yield(DirScan* scan, const char** name, unsigned* attrs) {
  DWORD a = scan->data.dwFileAttributes;
  *name = scan->data.cFileName;
  *attrs = (a & FILE_ATTRIBUTE_DIRECTORY ? kEntryDir : 0) | (a & FILE_ATTRIBUTE_HIDDEN ? kEntryHidden : 0) |
           (a & FILE_ATTRIBUTE_SYSTEM ? kEntrySystem : 0) | (a & FILE_ATTRIBUTE_REPARSE_POINT ? kEntryLink : 0);
}

}  // namespace

DirScan* dir_open(const char* search, const char** name, unsigned* attrs) {
  DirScan* scan = static_cast<DirScan*>(malloc(sizeof(DirScan)));
  if (!scan) return errno = ENOMEM, nullptr;
  scan->handle = FindFirstFileA(search, &scan->data);
  if (scan->handle == INVALID_HANDLE_VALUE) {
    free(scan);
    return nullptr;
  }
  yield(scan, name, attrs);
  return scan;
}

int dir_next(DirScan* scan, const char** name, unsigned* attrs) {
  // Any failure ends the scan, running out of entries included, and leaves the caller's name and
  // attrs unchanged.
  if (!FindNextFileA(scan->handle, &scan->data)) return 0;
  yield(scan, name, attrs);
  return 1;
}

void dir_close(DirScan* scan) {
  FindClose(scan->handle);
  free(scan);
}
