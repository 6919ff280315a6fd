// shell32_argv_fuzz.cpp -- the command-line splitting rules on arbitrary lines (one character a
// byte): the texts are written into a heap block of the line's length plus one and the starts into
// a table of the counted size; both passes must agree and stay inside.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "argv_rules.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const size_t n = strnlen(reinterpret_cast<const char*>(data), size);
  if (!n) return 0;
  char16_t* line = static_cast<char16_t*>(malloc((n + 1) * sizeof(char16_t)));
  for (size_t i = 0; i < n; ++i) line[i] = data[i];
  line[n] = 0;
  const unsigned count = count_arguments(line);
  if (count < 1 || count > n + 1) abort();
  char16_t* texts = static_cast<char16_t*>(malloc((n + 1) * sizeof(char16_t)));
  char16_t** argv = static_cast<char16_t**>(malloc(count * sizeof(char16_t*)));
  split_arguments(line, texts, argv);
  for (unsigned i = 0; i < count; ++i)
    if (argv[i] < texts || argv[i] > texts + n) abort();
  free(argv);
  free(texts);
  free(line);
  return 0;
}
