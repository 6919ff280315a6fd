// fsys_win32.cpp -- files, directories, environment and child processes on Win32 and msvcrt.
#include "platform/fsys.h"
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

int fs_run(const char* command_line, int* exit_code) {
  size_t len = strlen(command_line);
  char* line = static_cast<char*>(malloc(len + 1));  // CreateProcessA may write into its command line
  if (!line) return 0;
  memcpy(line, command_line, len + 1);
  STARTUPINFOA si;
  memset(&si, 0, sizeof si);
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESHOWWINDOW;
  si.wShowWindow = SW_SHOWNORMAL;
  PROCESS_INFORMATION pi;
  BOOL started = CreateProcessA(nullptr, line, nullptr, nullptr, TRUE, NORMAL_PRIORITY_CLASS, nullptr, nullptr,
                                &si, &pi);
  free(line);
  if (!started) return 0;
  WaitForInputIdle(pi.hProcess, INFINITE);
  WaitForSingleObject(pi.hProcess, INFINITE);
  DWORD code = 0;
  GetExitCodeProcess(pi.hProcess, &code);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  *exit_code = static_cast<int>(code);
  return 1;
}
