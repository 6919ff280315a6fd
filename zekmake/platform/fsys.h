// fsys.h -- the platform calls of the file, directory and program built-ins (Win32 and msvcrt in
// fsys_win32.cpp; POSIX equivalents in fsys_posix.cpp for the native build of the logic).
#pragma once
#include <stddef.h>

int fs_exists(const char* path);                      // 1 when a file or directory of that name exists
int fs_is_link(const char* path);                     // 1 for a directory link or junction
int fs_rename(const char* from, const char* to);      // 1 on success; the new name must not exist
int fs_erase(const char* path);                       // deletes one file; 1 on success
int fs_mkdir(const char* path);                       // 1 on success
int fs_rmdir(const char* path);                       // removes an empty directory; 1 on success
int fs_chdir(const char* path);                       // 1 on success

// The texts below are written into out (size bytes, at least 1) and always end with a zero.
int fs_getcwd(char* out, size_t size);                   // 1 on success; cut to fit
int fs_fullpath(const char* path, char* out, size_t size);  // 1 on success; 0 when none or too long
int fs_search(const char* name, char* out, size_t size);    // 1 when found along the search path

// Starts the command line as a child process (program found the platform's usual way, handles
// inherited, window shown normally) and waits until it is idle for input and then until it ends.
// Returns 1 with its exit code, or 0 when it could not be started.
int fs_run(const char* command_line, int* exit_code);
