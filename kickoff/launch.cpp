// launch.cpp -- the byte-wise split of a short path into working directory and file name.
#include "launch.h"
#include <cstring>

void split_launch_path(const char* path, LaunchParts* parts) {
  std::size_t length = strnlen(path, kShortPathSize - 1);
  std::size_t name_at = 0;  // one past the last delimiter
  for (std::size_t i = 0; i < length; ++i)
    if (path[i] == '\\' || path[i] == ':') name_at = i + 1;

  std::size_t dir_length = name_at;
  if (name_at >= 2 && path[name_at - 1] == '\\' && path[name_at - 2] != '\\' && path[name_at - 2] != ':')
    --dir_length;  // C:\TOOLS\ -> C:\TOOLS, but C:\ and \\ stay
  memcpy(parts->directory, path, dir_length);
  parts->directory[dir_length] = '\0';

  // A name with a blank (possible where the file system keeps no 8.3 names) stays one parameter.
  const char* name = path + name_at;
  std::size_t name_length = length - name_at;
  bool quote = memchr(name, ' ', name_length) != nullptr;
  char* out = parts->parameters;
  if (quote) *out++ = '"';
  memcpy(out, name, name_length);
  out += name_length;
  if (quote) *out++ = '"';
  *out = '\0';
}
