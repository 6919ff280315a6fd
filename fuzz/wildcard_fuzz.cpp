// wildcard_fuzz.cpp -- match_wildcard and path_dir_length on arbitrary names and patterns: the
// input is the name, a zero byte, then the pattern. Matching never reads outside either text, and
// a pattern matches itself when it has no wildcard, dot or path separator.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "filelist/filelist.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const char* bytes = reinterpret_cast<const char*>(data);
  const char* zero = static_cast<const char*>(memchr(bytes, 0, size));
  size_t name_len = zero ? static_cast<size_t>(zero - bytes) : size;
  // Exact-size heap copies, so that a read one byte past either text is reported.
  std::string name(bytes, name_len);
  std::string pattern = zero ? std::string(zero + 1, size - name_len - 1) : std::string();
  pattern.resize(strnlen(pattern.c_str(), pattern.size()));
  char* n = static_cast<char*>(malloc(name.size() + 1));
  char* p = static_cast<char*>(malloc(pattern.size() + 1));
  memcpy(n, name.c_str(), name.size() + 1);
  memcpy(p, pattern.c_str(), pattern.size() + 1);

  int m = match_wildcard(n, p);
  if (m != 0 && m != 1) abort();
  int d = path_dir_length(n);
  if (d < 0 || static_cast<size_t>(d) > name.size()) abort();
  if (!name.empty() && !strpbrk(n, "*?./\\:") && match_wildcard(n, n) != 1) abort();

  free(n);
  free(p);
  return 0;
}
