// arcfile_win32.cpp -- zip's and unzip's platform calls on Win32: stdio files, find data, file times.
#include <windows.h>

#include "platform/arcfile.h"

FILE* af_open(const char* path, const char* mode) { return fopen(path, mode); }

uint32_t af_dos_time(const char* path) {
  WIN32_FIND_DATAA found;
  HANDLE find = FindFirstFileA(path, &found);
  if (find == INVALID_HANDLE_VALUE) return 0;
  FindClose(find);
  FILETIME local;
  WORD date, time;
  if (!FileTimeToLocalFileTime(&found.ftLastWriteTime, &local) ||
      !FileTimeToDosDateTime(&local, &date, &time))
    return 0;
  return (uint32_t)date << 16 | time;
}

void af_set_dos_time(const char* path, uint32_t dos_time) {
  FILETIME local, stamp, accessed;
  if (!DosDateTimeToFileTime((WORD)(dos_time >> 16), (WORD)dos_time, &local) ||
      !LocalFileTimeToFileTime(&local, &stamp))
    return;
  HANDLE file = CreateFileA(path, GENERIC_READ | FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, NULL,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
  if (file == INVALID_HANDLE_VALUE) return;
  if (GetFileTime(file, NULL, &accessed, NULL)) SetFileTime(file, &stamp, &accessed, &stamp);
  CloseHandle(file);
}
