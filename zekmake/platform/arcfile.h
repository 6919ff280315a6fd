// arcfile.h -- the platform calls of zip and unzip beyond the file built-ins' ones: binary files by
// path and DOS times (Win32 in arcfile_win32.cpp; POSIX in arcfile_posix.cpp, where "\" in a path
// is read as "/").
#pragma once
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>

// Opens a file in binary mode ("rb" or "wb"); null on failure, with errno set.
FILE* af_open(const char* path, const char* mode);

// Last-write time of the file open for reading, in local time as a DOS date (high 16 bits) and time
// (low 16 bits); 0 when it cannot be had.
uint32_t af_file_dos_time(FILE* file);

// A file that unzip writes: created (replacing a file of that name), written, given its time and
// closed. On Win32 a file handle, fewer system calls per file than a run-time stream.
struct AfTarget;

// Creates the file for writing in binary; null on failure, with errno set as the run time sets it.
AfTarget* af_create(const char* path);

// Appends length bytes; 1 when all of them were written.
int af_write(AfTarget* file, const void* data, size_t length);

// Sets the creation and last-write times of the file, its data all written, to a DOS date and time
// read as local time, keeping its last-access time. Failures are passed over.
void af_stamp(AfTarget* file, uint32_t dos_time);

// Closes the file; 1 when everything written reached it.
int af_close(AfTarget* file);
