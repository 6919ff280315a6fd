// dialogs.cpp -- msgbox, menu, input, readreg, hasarg and argopt: what the script gives and gets;
// the boxes, dialogs and registry themselves are platform calls (platform/desktop.h).
#include "builtins/dialogs.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/messages.h"
#include "core/operators.h"
#include "core/text.h"
#include "platform/desktop.h"

namespace {

struct StyleName {
  const char* name;
  unsigned value;
};

constexpr StyleName kStyles[] = {
    {"MB_ICONERROR", 0x10},       {"MB_ICONSTOP", 0x10},     {"MB_ICONHAND", 0x10},
    {"MB_ICONWARNING", 0x30},     {"MB_ICONQUESTION", 0x20}, {"MB_ICONINFORMATION", 0x40},
    {"MB_OKCANCEL", 0x1},         {"MB_YESNO", 0x4},         {"MB_YESNOCANCEL", 0x3},
    {"MB_ABORTRETRYIGNORE", 0x2}, {"MB_RETRYCANCEL", 0x5},   {"MB_OK", 0x0},
};
static_assert(sizeof kStyles / sizeof kStyles[0] == 12, "twelve message-box style names");

constexpr size_t kMenuStep = 16;   // list entries

constexpr const char* kRoots[] = {"HKLM", "HKCU", "HKCC", "HKU", "HKCR"};
static_assert(sizeof kRoots / sizeof kRoots[0] == 5, "five registry roots");

const StyleName* find_style(const char* text) {
  for (const StyleName& s : kStyles) {
    if (std::strcmp(text, s.name) == 0) return &s;
  }
  return nullptr;
}

}  // namespace

size_t msgbox_text(const Value* args, int count, char* text, size_t size, unsigned* style) {
  size_t len = 0;
  text[0] = 0;
  for (int i = 0; i < count; i++) {  // style names count even once the text is full
    const Value& v = args[i];
    int n;  // what snprintf would have written
    if (v.kind == Kind::integer) {
      n = std::snprintf(text + len, size - len, "%d", v.data.i);
    } else if (v.kind == Kind::floating) {  // as print writes it: the system run time's "%f"
      n = format_float(text + len, static_cast<int>(size - len), v.data.f);
    } else if (const StyleName* s = find_style(v.data.s)) {
      *style |= s->value;
      continue;
    } else {
      n = std::snprintf(text + len, size - len, "%s", std::strcmp(v.data.s, "\\n") == 0 ? "\n" : v.data.s);
    }
    len = n < 0 ? len : len + static_cast<size_t>(n) < size ? len + static_cast<size_t>(n) : size - 1;
  }
  return len;
}

Status bi_msgbox(const BuiltinCall& c) {
  char* text = static_cast<char*>(std::malloc(kValueTextMax + 1));
  if (!text) {
    diag_numbered(c.cx, kMsgMsgboxNoMemory, c.cx.line_pos);
    return Status::no_memory;
  }
  unsigned style = 0;
  msgbox_text(c.args, c.count, text, kValueTextMax + 1, &style);
  std::fflush(stdout);
  c.ret_int(desk_message_box(text, style));
  std::free(text);
  return Status::done;
}

Status bi_menu(const BuiltinCall& c) {
  // The strings of the array named by the second argument, up to the first missing element. The
  // elements exist already, so the list ends at the size of the variable table. A list that cannot
  // be held whole is not shown shortened: the line fails for memory.
  size_t count = 0, capacity = 0;
  const char** items = nullptr;
  for (int32_t i = 0; i < c.args[2].data.i; i++) {
    const Value* element = find_element(c.cx, c.args[1].name, i);
    if (!element) break;
    if (element->kind != Kind::string) continue;
    if (count == capacity) {
      capacity = next_capacity(capacity, kMenuStep);
      const char** grown = static_cast<const char**>(std::realloc(items, capacity * sizeof *items));
      if (!grown) {
        std::free(items);
        return Status::no_memory;
      }
      items = grown;
    }
    items[count++] = element->data.s;
  }
  std::fflush(stdout);
  c.ret_int(desk_menu(c.args[0].data.s, items, static_cast<int>(count)));
  std::free(items);
  return Status::done;
}

Status bi_input(const BuiltinCall& c) {
  char text[kValueTextMax + 1];
  std::fflush(stdout);
  int confirmed = desk_input(c.args[0].data.s, c.args[1].data.s, text);
  Value* target = confirmed ? ref_target(c.cx, c.args[2]) : nullptr;
  if (target) set_text_data(*target, text, std::strlen(text));
  c.ret_int(confirmed);
  return Status::done;
}

int registry_root(const char* text) {
  for (int i = 0; i < static_cast<int>(sizeof kRoots / sizeof kRoots[0]); i++) {
    if (std::strcmp(text, kRoots[i]) == 0) return i;
  }
  return -1;
}

Status bi_readreg(const BuiltinCall& c) {
  int root = registry_root(c.args[0].data.s);
  if (root < 0) return Status::failed;  // fails the call, without a message
  Value* target = ref_target(c.cx, c.args[3]);
  char bytes[kValueTextMax + 1];
  unsigned size = 0;
  int read = target && desk_read_registry(root, c.args[1].data.s, c.args[2].data.s, bytes, &size);
  if (read) set_text_data(*target, bytes, size);
  c.ret_int(read);
  return Status::done;
}

int has_arg(int argc, char* const* argv, const char* name) {
  for (int i = 1; i < argc; i++) {
    if (argv[i][0] == '-' && std::strcmp(argv[i] + 1, name) == 0) return 1;
  }
  return 0;
}

const char* arg_option(int argc, char* const* argv, const char* name) {
  size_t len = std::strlen(name);
  for (int i = 1; i < argc; i++) {
    if (argv[i][0] != '-' || std::strncmp(argv[i] + 1, name, len) != 0) continue;
    const char* rest = argv[i] + 1 + len;
    if (*rest == '=') return rest + 1;
    if (i + 1 < argc && argv[i + 1][0] != '-') return argv[i + 1];
    return rest;
  }
  return "";
}

Status bi_hasarg(const BuiltinCall& c) {
  c.ret_int(has_arg(c.cx.argc, c.cx.argv, c.args[0].data.s));
  return Status::done;
}

Status bi_argopt(const BuiltinCall& c) {
  c.ret_text(arg_option(c.cx.argc, c.cx.argv, c.args[0].data.s));  // cut at 511
  return Status::done;
}
