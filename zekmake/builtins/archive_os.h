// archive_os.h -- the platform calls of the archive built-ins: files by path, DOS times, directories
// (Win32 in the shipped program; POSIX in the native build, where "\" in a path is read as "/").
#pragma once
#include <stdint.h>
#include <stdio.h>

// Opens a file in binary mode ("rb" or "wb"); null on failure, with errno set.
FILE* os_open(const char* path, const char* mode);
int os_remove(const char* path);
int os_dir_exists(const char* path);

// Last-write time of the file found by path, in local time as a DOS date (high 16 bits) and time
// (low 16 bits); 0 when the file cannot be looked up.
uint32_t os_dos_time(const char* path);

// Sets the file's creation and last-write times to a DOS date and time read as local time, keeping
// its last-access time. Failures are passed over.
void os_set_dos_time(const char* path, uint32_t dos_time);
