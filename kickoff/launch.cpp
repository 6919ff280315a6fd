// launch.cpp -- kickoff's first argument, and the byte-wise split of a short path into working
// directory and file name.
#include "launch.h"
#include "childproc.h"
#include <cstring>

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// The platform takes a slash as a folder separator as well as a backslash.
bool is_separator(char c) { return c == '\\' || c == '/'; }

// Skips the blanks at `p` and copies the argument that follows into `out` (`size` bytes; nothing is
// copied when `out` is null). Gives the position after it, or null when it does not fit.
const char* next_argument(const char* p, char* out, std::size_t size) {
  while (is_blank(*p)) ++p;
  std::size_t n = 0;
  for (bool quoted = false; *p && (quoted || !is_blank(*p)); ++p) {
    if (*p == '"') {
      quoted = !quoted;
    } else if (out) {
      if (n + 1 >= size) return nullptr;
      out[n++] = *p;
    }
  }
  if (out) out[n] = '\0';
  return p;
}

}  // namespace

bool first_argument(const char* command_line, char* out, std::size_t size) {
  if (size == 0) return false;
  if (next_argument(next_argument(command_line, nullptr, 0), out, size) && out[0]) return true;
  out[0] = '\0';
  return false;
}

void split_launch_path(const char* path, LaunchParts* parts) {
  std::size_t length = strnlen(path, kShortPathSize - 1);
  std::size_t name_at = 0;  // one past the last delimiter
  for (std::size_t i = 0; i < length; ++i)
    if (is_separator(path[i]) || path[i] == ':') name_at = i + 1;

  std::size_t dir_length = name_at;
  if (name_at >= 2 && is_separator(path[name_at - 1]) && !is_separator(path[name_at - 2]) && path[name_at - 2] != ':')
    --dir_length;  // C:\TOOLS\ -> C:\TOOLS, but C:\ and \\ stay
  memcpy(parts->directory, path, dir_length);
  parts->directory[dir_length] = '\0';

  // A name with a blank (possible where the file system keeps no 8.3 names) stays one parameter,
  // quoted so that the tool's argument parser reads it back unchanged.
  char name[kShortPathSize];
  std::size_t name_length = length - name_at;
  memcpy(name, path + name_at, name_length);
  name[name_length] = '\0';
  char* out = parts->parameters;
  if (name_length > 0 && arg_needs_quotes(name)) out = write_quoted_arg(out, name);
  else out = static_cast<char*>(memcpy(out, name, name_length)) + name_length;
  *out = '\0';
}
