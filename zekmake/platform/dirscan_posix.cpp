// dirscan_posix.cpp -- directory enumeration for the native build: POSIX directories, "\" read as
// "/", names beginning with "." taken as hidden, symbolic links reported as links.
#include "platform/dirscan.h"
#include <errno.h>
#include <dirent.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

// One malloc block, owned by the caller from dir_open until dir_close. The directory prefix stays
// at the front of path and each entry's name overwrites the previous one behind it, so a yielded
// name lasts only until the next call.
struct DirScan {
  DIR* dir;
  size_t dir_len;  // length of the directory path in path, including its trailing "/"
  char path[4096];
};

namespace {

int yield(DirScan* scan, const char** name, unsigned* attrs) {
  struct dirent* d;
  while ((d = readdir(scan->dir))) {
    size_t len = strlen(d->d_name);
    if (scan->dir_len + len + 1 > sizeof scan->path) continue;  // unreachable path: passed over
    memcpy(scan->path + scan->dir_len, d->d_name, len + 1);
    struct stat link, target;
    if (lstat(scan->path, &link) != 0) continue;
    int is_link = S_ISLNK(link.st_mode);
    int is_dir = is_link ? stat(scan->path, &target) == 0 && S_ISDIR(target.st_mode) : S_ISDIR(link.st_mode);
    int dots = strcmp(d->d_name, ".") == 0 || strcmp(d->d_name, "..") == 0;
    *name = scan->path + scan->dir_len;
    *attrs = (is_dir ? kEntryDir : 0) | (is_link ? kEntryLink : 0) | (d->d_name[0] == '.' && !dots ? kEntryHidden : 0);
    return 1;
  }
  return 0;
}

}  // namespace

DirScan* dir_open(const char* search, const char** name, unsigned* attrs) {
  size_t len = strlen(search);
  if (len < 3 || strcmp(search + len - 3, "*.*") != 0 || len - 3 + 2 > sizeof(DirScan::path)) return nullptr;
  DirScan* scan = static_cast<DirScan*>(malloc(sizeof(DirScan)));
  if (!scan) return errno = ENOMEM, nullptr;
  scan->dir_len = len - 3;
  memcpy(scan->path, search, scan->dir_len);
  scan->path[scan->dir_len] = 0;
  for (char* p = scan->path; *p; p++)
    if (*p == '\\') *p = '/';
  scan->dir = opendir(scan->dir_len ? scan->path : ".");
  if (!scan->dir || !yield(scan, name, attrs)) {
    if (scan->dir) closedir(scan->dir);
    free(scan);
    return nullptr;
  }
  return scan;
}

int dir_next(DirScan* scan, const char** name, unsigned* attrs) { return yield(scan, name, attrs); }

void dir_close(DirScan* scan) {
  closedir(scan->dir);
  free(scan);
}
