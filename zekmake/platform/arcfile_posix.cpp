// arcfile_posix.cpp -- zip's and unzip's platform calls in the native build: POSIX files with
// "\" read as "/", DOS times through the C library's local time (no creation time to set).
#include <string.h>
#include <sys/stat.h>
#include <time.h>

#include <string>

#include "platform/arcfile.h"

static std::string host_path(const char* path) {
  std::string p = path;
  for (char& c : p)
    if (c == '\\') c = '/';
  return p;
}

FILE* af_open(const char* path, const char* mode) { return fopen(host_path(path).c_str(), mode); }

// The last-write time of st in local time as a DOS date and time; 0 before 1980.
static uint32_t dos_time_of(const struct stat& st) {
  struct tm t;
  if (!localtime_r(&st.st_mtime, &t) || t.tm_year < 80) return 0;
  uint32_t date = (uint32_t)(t.tm_year - 80) << 9 | (uint32_t)(t.tm_mon + 1) << 5 | (uint32_t)t.tm_mday;
  uint32_t time = (uint32_t)t.tm_hour << 11 | (uint32_t)t.tm_min << 5 | (uint32_t)t.tm_sec / 2;
  return date << 16 | time;
}

uint32_t af_file_dos_time(FILE* file) {
  struct stat st;
  return fstat(fileno(file), &st) == 0 ? dos_time_of(st) : 0;
}

// A target is a stdio stream here.
static FILE* stream_of(AfTarget* file) { return (FILE*)file; }

AfTarget* af_create(const char* path) { return (AfTarget*)af_open(path, "wb"); }

int af_write(AfTarget* file, const void* data, size_t length) {
  return fwrite(data, 1, length, stream_of(file)) == length;
}

void af_stamp(AfTarget* file, uint32_t dos_time) {
  FILE* f = stream_of(file);
  if (fflush(f) != 0) return;  // af_close reports it
  struct tm t;
  memset(&t, 0, sizeof t);
  t.tm_year = (int)(dos_time >> 25) + 80;
  t.tm_mon = (int)(dos_time >> 21 & 15) - 1;
  t.tm_mday = (int)(dos_time >> 16 & 31);
  t.tm_hour = (int)(dos_time >> 11 & 31);
  t.tm_min = (int)(dos_time >> 5 & 63);
  t.tm_sec = (int)(dos_time & 31) * 2;
  t.tm_isdst = -1;
  struct timespec times[2] = {{0, UTIME_OMIT}, {mktime(&t), 0}};  // access time kept
  futimens(fileno(f), times);
}

int af_close(AfTarget* file) {
  FILE* f = stream_of(file);
  int intact = fflush(f) == 0 && !ferror(f);
  return fclose(f) == 0 && intact;
}
