// dialogs.cpp -- msgbox, menu, input, readreg, hasarg and argopt: the script side of message
// boxes, the list and input dialogs, registry values and command-line options.
#include "dialogs.h"

#include <string.h>

#include "dialogs_os.h"

struct style_name {
  const char* name;
  unsigned value;
};

static constexpr style_name kStyles[] = {
    {"MB_ICONERROR", 0x10},    {"MB_ICONSTOP", 0x10},       {"MB_ICONHAND", 0x10},
    {"MB_ICONWARNING", 0x30},  {"MB_ICONQUESTION", 0x20},   {"MB_ICONINFORMATION", 0x40},
    {"MB_OKCANCEL", 0x1},      {"MB_YESNO", 0x4},           {"MB_YESNOCANCEL", 0x3},
    {"MB_ABORTRETRYIGNORE", 0x2}, {"MB_RETRYCANCEL", 0x5},  {"MB_OK", 0x0},
};
static_assert(sizeof kStyles / sizeof kStyles[0] == 12, "twelve message-box style names");

static constexpr const char* kRoots[] = {"HKLM", "HKCU", "HKCC", "HKU", "HKCR"};
static_assert(sizeof kRoots / sizeof kRoots[0] == 5, "five registry roots");

int msgbox_style(const char* text, unsigned* style) {
  for (const style_name& s : kStyles)
    if (strcmp(text, s.name) == 0) {
      *style |= s.value;
      return 1;
    }
  return 0;
}

int registry_root(const char* text) {
  for (int i = 0; i < (int)(sizeof kRoots / sizeof kRoots[0]); i++)
    if (strcmp(text, kRoots[i]) == 0) return i;
  return -1;
}

int has_arg(int argc, char* const* argv, const char* name) {
  for (int i = 1; i < argc; i++)
    if (argv[i][0] == '-' && strcmp(argv[i] + 1, name) == 0) return 1;
  return 0;
}

void arg_option(int argc, char* const* argv, const char* name, char out[512]) {
  size_t len = strlen(name);
  const char* value = "";
  for (int i = 1; i < argc; i++) {
    if (argv[i][0] != '-' || strncmp(argv[i] + 1, name, len) != 0) continue;
    const char* rest = argv[i] + 1 + len;
    if (*rest == '=') value = rest + 1;
    else if (i + 1 < argc && argv[i + 1][0] != '-') value = argv[i + 1];
    else value = rest;
    break;
  }
  size_t n = strlen(value);
  if (n > 511) n = 511;
  memcpy(out, value, n);
  out[n] = 0;
}
