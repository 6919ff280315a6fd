// dirscan.h -- directory enumeration, the one platform call of the file lists (Win32 find functions,
// or POSIX directories in the native build).
#pragma once

constexpr unsigned kEntryDir = 1;     // a directory
constexpr unsigned kEntryHidden = 2;  // hidden attribute (natively: a name beginning with ".")
constexpr unsigned kEntrySystem = 4;  // system attribute
constexpr unsigned kEntryLink = 8;    // a reparse point: symbolic link or junction

struct DirScan;

// Starts enumerating the search pattern (a directory prefix followed by "*.*") and yields the first
// entry; returns none when the enumeration cannot start, with errno ENOMEM when memory ran out. The
// name stays valid until the next call.
DirScan* dir_open(const char* search, const char** name, unsigned* attrs);

// Yields the next entry; 0 at the end.
int dir_next(DirScan* scan, const char** name, unsigned* attrs);

void dir_close(DirScan* scan);
