// fsys_win32.cpp -- files, directories, environment and child processes on Win32 and msvcrt.
#include "platform/fsys.h"
#include "childproc.h"
#include <direct.h>
#include <io.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <windows.h>

namespace {

int copy_cut(const char* text, char* out, size_t size) {
  size_t len = strlen(text);
  if (len >= size) len = size - 1;
  memcpy(out, text, len);
  out[len] = 0;
  return 1;
}

}  // namespace

int fs_exists(const char* path) { return GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES; }

int fs_is_link(const char* path) {
  DWORD a = GetFileAttributesA(path);
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_REPARSE_POINT);
}

int fs_rename(const char* from, const char* to) { return rename(from, to) == 0; }
int fs_erase(const char* path) { return remove(path) == 0; }
int fs_mkdir(const char* path) { return _mkdir(path) == 0; }
int fs_rmdir(const char* path) { return _rmdir(path) == 0; }
int fs_chdir(const char* path) { return _chdir(path) == 0; }

int fs_getcwd(char* out, size_t size) {
  char buffer[MAX_PATH * 4];
  if (!_getcwd(buffer, sizeof buffer)) return out[0] = 0, 0;
  return copy_cut(buffer, out, size);
}

int fs_fullpath(const char* path, char* out, size_t size) {
  if (_fullpath(out, path, size)) return 1;
  out[0] = 0;
  return 0;
}

int fs_search(const char* name, char* out, size_t size) {
  DWORD len = SearchPathA(nullptr, name, nullptr, static_cast<DWORD>(size), out, nullptr);
  if (len == 0 || len >= size) return out[0] = 0, 0;  // not found, or the path would not fit
  return 1;
}

// exec's programs may open windows: wait until one is ready for input before waiting for its end.
int fs_run(const char* command_line, int* exit_code) {
  ChildOptions options = {1, nullptr};
  void* process = start_child(command_line, &options);
  if (!process) return 0;
  WaitForInputIdle(process, INFINITE);
  *exit_code = static_cast<int>(wait_child(process));
  return 1;
}
