// zekmake_inert.cpp -- inert stand-ins for every platform call of zekmake, for the fuzz build
// only: no file, directory, process, dialog or registry operation reaches the machine. Each
// answers as its contract allows for "nothing there": no such file, nothing started, no box, no
// registry value. zip and unzip reach files through minizip directly, so their archive opens are
// wrapped (-Wl,--wrap) to fail as for a file that cannot be opened.
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "platform/arcfile.h"
#include "platform/desktop.h"
#include "platform/dirscan.h"
#include "platform/fsys.h"
#include "platform/platform.h"

namespace {
int put(const char* text, char* out, size_t size) {
  size_t n = strlen(text);
  if (n >= size) return 0;
  memcpy(out, text, n + 1);
  return 1;
}
}  // namespace

void platform_wait_key(bool) {}
bool platform_stdin_is_console() { return false; }
void platform_setup_output() {}

int fs_exists(const char*) { return 0; }
int fs_is_link(const char*) { return 0; }
int fs_rename(const char*, const char*) { return 0; }
int fs_erase(const char*) { return 0; }
int fs_mkdir(const char*) { return 0; }
int fs_rmdir(const char*) { return 0; }
int fs_chdir(const char*) { return 0; }
int fs_getcwd(char* out, size_t size) {
  if (!put("C:\\FUZZ", out, size)) out[0] = 0;
  return 1;
}
int fs_fullpath(const char* path, char* out, size_t size) {
  return strlen(path) + 8 < size && put("C:\\FUZZ\\", out, size) && (strcat(out, path), 1);
}
int fs_search(const char*, char*, size_t) { return 0; }
int fs_run(const char*, int*) { return 0; }

FILE* af_open(const char*, const char*) {
  errno = ENOENT;
  return nullptr;
}
uint32_t af_file_dos_time(FILE*) { return 0; }
AfTarget* af_create(const char*) {
  errno = ENOENT;
  return nullptr;
}
int af_write(AfTarget*, const void*, size_t) { return 0; }
void af_stamp(AfTarget*, uint32_t) {}
int af_close(AfTarget*) { return 0; }

DirScan* dir_open(const char*, const char**, unsigned*) { return nullptr; }
int dir_next(DirScan*, const char**, unsigned*) { return 0; }
void dir_close(DirScan*) {}

int desk_message_box(const char*, unsigned) { return 0; }
int desk_menu(const char*, const char* const*, int) { return -1; }
int desk_input(const char*, const char*, char*) { return 0; }
int desk_read_registry(int, const char*, const char*, char*, unsigned*) { return 0; }

extern "C" {
void* __wrap_zipOpen(const char*, int) { return nullptr; }
void* __wrap_unzOpen(const char*) { return nullptr; }
}
