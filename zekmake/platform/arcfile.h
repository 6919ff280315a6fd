// arcfile.h -- the platform calls of zip and unzip beyond the file built-ins' ones: binary files by
// path and DOS times (Win32 in arcfile_win32.cpp; POSIX in arcfile_posix.cpp, where "\" in a path
// is read as "/").
#pragma once
#include <stdint.h>
#include <stdio.h>

// Opens a file in binary mode ("rb" or "wb"); null on failure, with errno set.
FILE* af_open(const char* path, const char* mode);

// Last-write time of the file that path finds, in local time as a DOS date (high 16 bits) and time
// (low 16 bits); 0 when the file cannot be looked up.
uint32_t af_dos_time(const char* path);

// The same for the file open for reading: one query of the open file instead of a directory search.
uint32_t af_file_dos_time(FILE* file);

// Sets the creation and last-write times of a file open for writing, its data all flushed, to a
// DOS date and time read as local time, keeping its last-access time. Failures are passed over.
void af_set_dos_time(FILE* file, uint32_t dos_time);
