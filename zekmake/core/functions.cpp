// functions.cpp -- the dispatcher of function rows and the core's own functions print, writeln and
// smc.
#include "core/functions.h"

#include <cstdio>
#include <cstring>

#include "core/context.h"
#include "core/messages.h"
#include "core/operators.h"
#include "core/text.h"

namespace {

bool letter_accepts(char letter, const Value& v) {
  switch (letter) {
    case 'I': return v.kind == Kind::integer;
    case 'F': return v.kind == Kind::floating;
    case 'S': return v.kind == Kind::string;
    case 'N': return v.kind != Kind::string;
    default: return true;
  }
}

// The row's argument tests: true when the call may run, else false after the message.
bool arguments_fit(Context& cx, const BuiltinRow& row, const char* name, int count, const Value* args) {
  if (row.argc < 0) return true;
  if (count < row.argc) {
    diag(cx, kMsgArgumentCount, name, count, row.argc);
    return false;
  }
  bool wrong = false;
  for (int i = 0; row.types[i]; ++i) wrong |= !letter_accepts(row.types[i], args[i]);
  if (wrong) diag(cx, kMsgArgumentType, name);
  return !wrong;
}

// print/writeln: each argument as %d, %f or %s (a string of backslash and n is a line feed); the
// result adds up the characters written minus one per argument written.
void print_values(const BuiltinCall& c) {
  int32_t total = 0;
  char number[400];
  for (int i = 0; i < c.count; ++i) {
    const Value& v = c.args[i];
    int n;
    if (v.kind == Kind::string) {
      if (v.data.s[0] == '\\' && v.data.s[1] == 'n' && !v.data.s[2]) {
        std::fputc('\n', stdout);
        continue;
      }
      n = static_cast<int>(text_length(v));
      std::fwrite(v.data.s, 1, n, stdout);
    } else {
      n = v.kind == Kind::integer ? std::snprintf(number, sizeof number, "%d", v.data.i)
                                  : format_float(number, sizeof number, v.data.f);
      std::fwrite(number, 1, n, stdout);
    }
    total = wrap32(static_cast<int64_t>(total) + n - 1);
  }
  c.ret_int(total);
}

Status fn_print(const BuiltinCall& c) {
  print_values(c);
  return Status::done;
}

Status fn_writeln(const BuiltinCall& c) {
  print_values(c);
  std::fputc('\n', stdout);
  return Status::done;
}

// smc(offset, text): replaces the stored line offset lines before the one after the running line.
Status fn_smc(const BuiltinCall& c) {
  const Value* args = c.args;
  if (c.count < 2 || args[0].kind != Kind::integer || args[1].kind != Kind::string || args[0].data.i >= 0) {
    return Status::failed;
  }
  int64_t index = static_cast<int64_t>(c.cx.line_pos) + args[0].data.i - 1;
  if (index < 0 || index >= stored_line_count(c.cx)) return Status::failed;
  c.ret_int(0);
  return replace_line(c.cx, static_cast<int32_t>(index), args[1].data.s);
}

constexpr BuiltinRow kCoreRows[] = {
    {"print", fn_print, -1, ""},
    {"writeln", fn_writeln, -1, ""},
    {"smc", fn_smc, -1, ""},
};

}  // namespace

const BuiltinTable kCoreFunctions = {kCoreRows, sizeof kCoreRows / sizeof kCoreRows[0]};

const BuiltinRow* find_function(const BuiltinTable& table, const char* name) {
  for (int i = 0; i < table.count; ++i) {
    const BuiltinRow& r = table.rows[i];
    if (r.name[0] == name[0] && str_eq(r.name, name)) return &r;
  }
  return nullptr;
}

Status run_function(Context& cx, const BuiltinRow& row, const char* name, Value* result, int count, Value* args) {
  if (!arguments_fit(cx, row, name, count, args)) return Status::failed;
  return row.handler(BuiltinCall{cx, name, result, count, args});
}

Status call_builtin(Context& cx, const char* name, Value* result, int count, Value* args) {
  const BuiltinRow* row = cx.builtins ? find_function(*cx.builtins, name) : nullptr;
  return row ? run_function(cx, *row, name, result, count, args) : Status::failed;
}
