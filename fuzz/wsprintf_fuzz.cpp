// wsprintf_fuzz.cpp -- the formatter of wsprintfA and wsprintfW on random formats with a safe
// argument array, and the code-page lookups. The first input byte chooses the OEM code page (an index into the directory,
// or an unknown number), the next four bytes which argument slots hold a null pointer; the rest is
// the format. Every argument slot holds either null or the address of a short text that reads as
// narrow and as wide, so each conversion letter is safe on every slot. The output buffer is sized
// exactly to the most a format of that length can produce, the argument array to the most slots it
// can take, so a write or read beyond either is reported. The wide form runs on the same format,
// each byte a unit.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "codepage.h"
#include "wsprintf.h"

namespace {

// "A", then a wide character above ASCII; as narrow text "A".
alignas(4) const uint16_t kText[] = {0x41, 0x263A, 0};
constexpr size_t kMostPerConversion = 11;  // "-2147483648"; a string argument writes fewer

void check_code_page(uint8_t choice, const uint8_t* bytes, size_t n) {
  using namespace user32;
  uint32_t number = choice < kCodePageCount ? kCodePageDirectory[choice].number : 1000u + choice;
  select_code_page(number);
  for (size_t i = 0; i < n; ++i) {
    uint8_t b = bytes[i];
    uint16_t u = oem_to_wide(b);
    // The reverse lookup gives the first index holding the code, so it maps back to the same code.
    if (oem_to_wide(wide_to_oem(u)) != u) abort();
    // An ANSI byte maps to the first index whose code has it as low byte, or to itself.
    uint8_t o = ansi_to_oem(b);
    if ((oem_to_wide(o) & 0xFF) != b && o != b) abort();
  }
  uint8_t* text = static_cast<uint8_t*>(malloc(n + 1));
  memcpy(text, bytes, n);
  text[n] = 0;
  oem_to_char(text, text);
  char_to_oem_buff(text, text, static_cast<uint32_t>(n));
  char_upper_buff(text, static_cast<uint32_t>(n));
  free(text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 5) return 0;
  uint32_t nulls;
  memcpy(&nulls, data + 1, 4);
  const uint8_t* rest = data + 5;
  size_t n = size - 5;
  check_code_page(data[0], rest, n);

  char* format = static_cast<char*>(malloc(n + 1));
  memcpy(format, rest, n);
  format[n] = 0;
  size_t slots = n / 2 + 1;  // every conversion takes at least two format characters
  uintptr_t* args = static_cast<uintptr_t*>(malloc(slots * sizeof *args));
  for (size_t i = 0; i < slots; ++i)
    args[i] = nulls >> (i % 32) & 1 ? 0 : reinterpret_cast<uintptr_t>(kText);
  size_t cap = n / 2 * kMostPerConversion + n + 1;
  char* out = static_cast<char*>(malloc(cap));
  int count = user32::format(out, format, args);
  if (count < 0 || static_cast<size_t>(count) >= cap || out[count] != 0 || strlen(out) > static_cast<size_t>(count))
    abort();
  free(out);

  uint16_t* wide_format = static_cast<uint16_t*>(malloc((n + 1) * sizeof(uint16_t)));
  for (size_t i = 0; i <= n; ++i) wide_format[i] = static_cast<uint8_t>(format[i]);
  uint16_t* wide_out = static_cast<uint16_t*>(malloc(cap * sizeof(uint16_t)));
  count = user32::format_w(wide_out, wide_format, args);
  if (count < 0 || static_cast<size_t>(count) >= cap || wide_out[count] != 0) abort();
  free(wide_out);
  free(wide_format);
  free(args);
  free(format);
  return 0;
}
