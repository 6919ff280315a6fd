// shlwapi_path_fuzz.cpp -- the path and string helpers of shlwapi on arbitrary texts, in both
// widths: the input is the first text, a zero byte, then the second. Inputs lie in heap buffers of
// their exact sizes and outputs in MAX_PATH ones, so that any access past them is reported; every
// result stays terminated inside MAX_PATH.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "path.h"
#include "string_helpers.h"

namespace {
template <typename Char>
Char* exact(const std::basic_string<Char>& s) {
  Char* p = static_cast<Char*>(malloc((s.size() + 1) * sizeof(Char)));
  memcpy(p, s.c_str(), (s.size() + 1) * sizeof(Char));
  return p;
}

template <typename Char>
void check_terminated(const Char* buffer) {
  for (unsigned i = 0; i < path::kMaxPath; ++i)
    if (!buffer[i]) return;
  abort();
}

template <typename Char>
void run(const std::basic_string<Char>& a, const std::basic_string<Char>& b) {
  Char* pa = exact(a);
  Char* pb = exact(b);
  Char* out = static_cast<Char*>(malloc(path::kMaxPath * sizeof(Char)));
  out[0] = 0;
  if (path::canonicalize(out, pa)) check_terminated(out);
  if (path::combine(out, pa, pb)) check_terminated(out);
  if (a.size() < path::kMaxPath) {
    memcpy(out, pa, (a.size() + 1) * sizeof(Char));
    path::append(out, pb);
    check_terminated(out);
    memcpy(out, pa, (a.size() + 1) * sizeof(Char));
    path::add_backslash(out);
    path::quote_spaces(out);
    path::rename_extension(out, pb);
    check_terminated(out);
  }
  path::remove_file_spec(pa);
  path::strip_to_root(pa);
  path::remove_backslash(pa);
  path::unquote_spaces(pa);
  path::find_file_name(pb);
  path::find_extension(pb);
  path::get_args(pb);
  strings::find_text(pa, pb, true);
  strings::find_last(pb, static_cast<const Char*>(nullptr), b.empty() ? 0u : static_cast<unsigned>(b[0]));
  strings::to_int(pb);
  strings::trim(pb, pa);
  free(out);
  free(pb);
  free(pa);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const char* bytes = reinterpret_cast<const char*>(data);
  const char* zero = static_cast<const char*>(memchr(bytes, 0, size));
  const size_t a_len = zero ? static_cast<size_t>(zero - bytes) : size;
  std::string a(bytes, a_len), b = zero ? std::string(zero + 1, size - a_len - 1) : std::string();
  b.resize(strnlen(b.c_str(), b.size()));
  run(a, b);
  run(std::u16string(a.begin(), a.end()), std::u16string(b.begin(), b.end()));
  return 0;
}
