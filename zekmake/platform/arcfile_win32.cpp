// arcfile_win32.cpp -- zip's and unzip's platform calls on Win32: stdio files for reading, file
// handles for the files unzip writes, find data, file times.
#include <windows.h>

#include <errno.h>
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

uint32_t af_file_dos_time(FILE* file) {
  HANDLE handle = (HANDLE)_get_osfhandle(_fileno(file));
  FILETIME written;
  if (handle == INVALID_HANDLE_VALUE || !GetFileTime(handle, NULL, NULL, &written)) return 0;
  return dos_time_of(&written);
}

// The run time's errno for the system's error codes that creating and writing a file can give
// (the same pairs as its own table; anything else is EINVAL, as there).
struct ErrnoRow {
  DWORD error;
  int number;
};
constexpr ErrnoRow kErrnoRows[] = {
    {ERROR_FILE_NOT_FOUND, ENOENT},      {ERROR_PATH_NOT_FOUND, ENOENT},
    {ERROR_TOO_MANY_OPEN_FILES, EMFILE}, {ERROR_ACCESS_DENIED, EACCES},
    {ERROR_INVALID_HANDLE, EBADF},       {ERROR_NOT_ENOUGH_MEMORY, ENOMEM},
    {ERROR_INVALID_DRIVE, ENOENT},       {ERROR_CURRENT_DIRECTORY, EACCES},
    {ERROR_WRITE_PROTECT, EACCES},       {ERROR_SHARING_VIOLATION, EACCES},
    {ERROR_LOCK_VIOLATION, EACCES},      {ERROR_BAD_NETPATH, ENOENT},
    {ERROR_NETWORK_ACCESS_DENIED, EACCES}, {ERROR_BAD_NET_NAME, ENOENT},
    {ERROR_FILE_EXISTS, EEXIST},         {ERROR_CANNOT_MAKE, EACCES},
    {ERROR_INVALID_PARAMETER, EINVAL},   {ERROR_DISK_FULL, ENOSPC},
    {ERROR_BAD_PATHNAME, ENOENT},        {ERROR_ALREADY_EXISTS, EEXIST},
    {ERROR_FILENAME_EXCED_RANGE, ENOENT}, {ERROR_NOT_ENOUGH_QUOTA, ENOMEM},
};
static_assert(sizeof kErrnoRows / sizeof kErrnoRows[0] == 22, "one row per system error code");

static void set_errno(DWORD error) {
  errno = EINVAL;
  for (const ErrnoRow& row : kErrnoRows)
    if (row.error == error) errno = row.number;
}

static HANDLE handle_of(AfTarget* file) { return (HANDLE)file; }

AfTarget* af_create(const char* path) {
  // A new file first: making one is cheaper than replacing one; a file of that name is replaced.
  const DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE;  // as the run time's streams share
  HANDLE h = CreateFileA(path, GENERIC_WRITE, share, NULL, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, NULL);
  if (h == INVALID_HANDLE_VALUE && GetLastError() == ERROR_FILE_EXISTS)
    h = CreateFileA(path, GENERIC_WRITE, share, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
  if (h != INVALID_HANDLE_VALUE) return (AfTarget*)h;
  set_errno(GetLastError());
  return nullptr;
}

int af_write(AfTarget* file, const void* data, size_t length) {
  const char* at = (const char*)data;
  while (length > 0) {  // in pieces that a DWORD counts
    DWORD piece = length > (1u << 30) ? 1u << 30 : (DWORD)length, done = 0;
    if (!WriteFile(handle_of(file), at, piece, &done, NULL) || done != piece) return 0;
    at += piece;
    length -= piece;
  }
  return 1;
}

void af_stamp(AfTarget* file, uint32_t dos_time) {
  FILETIME local, stamp;
  if (!DosDateTimeToFileTime((WORD)(dos_time >> 16), (WORD)dos_time, &local) ||
      !LocalFileTimeToFileTime(&local, &stamp))
    return;
  SetFileTime(handle_of(file), &stamp, NULL, &stamp);  // access time kept
}

int af_close(AfTarget* file) { return CloseHandle(handle_of(file)) != 0; }
