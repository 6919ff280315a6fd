// patchlist_fuzz.cpp -- zekpatch's list reader and expand_variables on arbitrary list files: the
// input is the file (any bytes, any line lengths, with or without a last line feed). The list holds
// exactly the complete groups after the two head lines, and every expansion is the text with each
// "$(DROOT)" replaced and every other reference dropped.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "listfile.h"

namespace {

void require(bool ok) {
  if (!ok) abort();
}

// The expansion rule, written out plainly.
std::string expected_expansion(const char* text, const char* droot) {
  std::string out;
  for (const char* p = text; *p;) {
    if (p[0] == '$' && p[1] == '(') {
      const char* close = strchr(p + 2, ')');
      std::string name(p + 2, close ? close : p + strlen(p));
      if (name == "DROOT") out += droot;
      p = close ? close + 1 : p + strlen(p);
    } else {
      out += *p++;
    }
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FILE* f = fmemopen(const_cast<uint8_t*>(data), size, "r");
  if (!f) return 0;
  size_t lines = 0;
  for (size_t i = 0; i < size; ++i) lines += data[i] == '\n';
  lines += size && data[size - 1] != '\n';  // a last line without its line feed still counts
  PatchList list;
  memset(&list, 0, sizeof list);
  require(read_list(f, "C:\\drive root", &list) == 1);
  fclose(f);
  require(list.count == (lines > 2 ? (lines - 2) / 3 : 0));
  require((list.tool_line != nullptr) == (lines >= 1) && (list.original_dir != nullptr) == (lines >= 2));
  for (size_t g = 0; g < list.count; ++g)
    require(list.groups[g].original && list.groups[g].result && list.groups[g].diff);

  std::string text(reinterpret_cast<const char*>(data), strnlen(reinterpret_cast<const char*>(data), size));
  char* expanded = expand_variables(text.c_str(), "$(DROOT)");
  require(expanded && expected_expansion(text.c_str(), "$(DROOT)") == expanded);
  free(expanded);
  free_list(&list);
  return 0;
}
