// filelist.h -- file lists: collecting the files that match a path pattern, and wildcard matching.
//
// A FileList is an ordered array of entries (an owned path and a skip mark). It starts all zero,
// grows by next_capacity, and holds a case-blind hash index of its paths that collect_files
// builds on demand for the kCollectUnique test; release_file_list frees everything and leaves it zero.
#pragma once
#include <cstdint>

#include "core/limits.h"
#include "core/name_index.h"

struct FileEntry {
  char* path;  // directory part of the pattern, subdirectories walked through, the entry's name
  int skip;    // 0 when collected; set by the file groups for entries that exec passes over
};

struct FileList {
  int count;
  int capacity;
  FileEntry* items;
  NameIndex index;  // duplicate index for kCollectUnique: case-blind hashes of the paths
  int indexed;      // entries [0, indexed) are in the index
};

constexpr int kCollectRecurse = 1;  // descend into subdirectories
constexpr int kCollectUnique = 2;   // do not add a path the list already holds (compared without regard to case)
constexpr int kCollectDirs = 4;     // directories whose names match are listed too
constexpr int kCollectNoLinks = 8;  // directory links and junctions are neither searched nor listed (for deltree)

// Appends the entries matching pattern (directory part + wildcard name part) to list. Returns the
// number added (subdirectory searches included), 0 when the directory cannot be searched or nothing
// matched, -1 when memory ran out (entries added until then stay in the list). Search patterns and
// paths longer than kPathTextMax are not searched (the search is cut short there).
int collect_files(const char* pattern, FileList* list, int flags);

// 1 when name matches the wildcard pattern: case-blind, "/" and "\" alike, only the last path
// level of each compared, a name without a dot gets one, and "*" takes the first occurrence of the
// literal run that follows it. A last level longer than kPathTextMax never matches.
int match_wildcard(const char* name, const char* pattern);

// 1 when the list holds the path, compared without regard to case (the kCollectUnique test).
int file_list_holds(FileList* list, const char* path);

// Appends a copy of path with skip 0; 1, or 0 when memory ran out.
int file_list_append(FileList* list, const char* path);

// Frees every path, the array and the index; the list is empty (all zero) afterwards.
void release_file_list(FileList* list);

// Length of the directory part of a path: up to and including the last "\" or "/", or without
// either, up to and including a drive's colon; 0 when there is none.
int path_dir_length(const char* path);
