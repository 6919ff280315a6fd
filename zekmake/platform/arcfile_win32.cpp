// arcfile_win32.cpp -- zip's and unzip's platform calls on Win32: stdio files, find data, file times.
#include <windows.h>

#include <io.h>

#include "platform/arcfile.h"

FILE* af_open(const char* path, const char* mode) { return fopen(path, mode); }

// A last-write time in local time as a DOS date and time; 0 when it cannot be converted.
static uint32_t dos_time_of(const FILETIME* written) {
  FILETIME local;
  WORD date, time;
  if (!FileTimeToLocalFileTime(written, &local) || !FileTimeToDosDateTime(&local, &date, &time)) return 0;
  return (uint32_t)date << 16 | time;
}

uint32_t af_dos_time(const char* path) {
  WIN32_FIND_DATAA found;
  HANDLE find = FindFirstFileA(path, &found);
  if (find == INVALID_HANDLE_VALUE) return 0;
  FindClose(find);
  return dos_time_of(&found.ftLastWriteTime);
}

uint32_t af_file_dos_time(FILE* file) {
  HANDLE handle = (HANDLE)_get_osfhandle(_fileno(file));
  FILETIME written;
  if (handle == INVALID_HANDLE_VALUE || !GetFileTime(handle, NULL, NULL, &written)) return 0;
  return dos_time_of(&written);
}

void af_set_dos_time(FILE* file, uint32_t dos_time) {
  FILETIME local, stamp;
  if (!DosDateTimeToFileTime((WORD)(dos_time >> 16), (WORD)dos_time, &local) ||
      !LocalFileTimeToFileTime(&local, &stamp))
    return;
  HANDLE handle = (HANDLE)_get_osfhandle(_fileno(file));
  if (handle != INVALID_HANDLE_VALUE) SetFileTime(handle, &stamp, NULL, &stamp);  // access time kept
}
