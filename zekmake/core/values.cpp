// values.cpp -- Value setters, the variable table with its name index, arrays, references and the
// conversions of the operators.
//
// The table is one ordered list of records; variable names are unique in it (add_var overwrites
// the first record of a name), so a hash index from name to position answers every lookup exactly
// as the first-match linear search would.
#include "core/values.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/evaluator.h"
#include "core/name_index.h"
#include "core/reader.h"
#include "core/text.h"

int type_error = 0;

namespace {

Value* vars = nullptr;
int32_t var_count = 0;
int32_t var_capacity = 0;
NameIndex var_index;

// A reference is this base plus the record's index: small integers designate nothing, and the
// record stays designated while the table grows.
constexpr int32_t REF_BASE = 0x40000000;

int32_t lookup(const char* name, size_t n) {
  return var_index.find(name, n, name_hash(name, n), [](int32_t pos) { return vars[pos].name; });
}

// The name of element 0 of the array that name belongs to: its text up to the first "[", then
// "[0]". False when that is longer than a name can be (no such variable can exist).
bool element0_name(const char* name, char (&out)[VALUE_NAME_SIZE]) {
  size_t base = std::strcspn(name, "[");
  if (base + 3 > VALUE_NAME_MAX) return false;
  std::memcpy(out, name, base);
  std::memcpy(out + base, "[0]", 4);
  return true;
}

// A name longer than a variable's name can be (name and suffix together) is refused, not cut:
// cutting would make it another variable.
void refuse_long_name(const char* name, const char* suffix) {
  diag("add_var: name %s%s is too long (more than %d chars), refused (at line %d)\n", name, suffix,
       VALUE_NAME_MAX, line_pos);
}

}  // namespace

void set_int(Value& v, int32_t i) {
  v.kind = KIND_INT;
  std::memset(&v.data, 0, 8);
  v.data.i = i;
}

void set_float(Value& v, double f) {
  v.kind = KIND_FLOAT;
  v.data.f = f;
}

void set_text_data(Value& v, const char* s, size_t n) {
  if (n > VALUE_TEXT_MAX) n = VALUE_TEXT_MAX;
  std::memmove(v.data.s, s, n);
  v.data.s[n] = 0;
}

void set_text(Value& v, const char* s, size_t n) {
  v.kind = KIND_STRING;
  set_text_data(v, s, n);
}

void set_text(Value& v, const char* s) { set_text(v, s, str_len(s)); }

void set_name(Value& v, const char* name) {
  size_t n = 0;
  while (n < VALUE_NAME_MAX && name[n]) ++n;
  if (name != v.name) copy_bytes(v.name, name, n);
  v.name[n] = 0;
}

size_t text_length(const Value& v) {
  const void* end = std::memchr(v.data.s, 0, VALUE_TEXT_MAX);
  return end ? static_cast<const char*>(end) - v.data.s : VALUE_TEXT_MAX;
}

void clear_value(Value& v) { std::memset(&v.data, 0, 8); }

int add_var(const char* name, const Value& value) {
  size_t n = str_len(name);
  if (n > VALUE_NAME_MAX) {
    refuse_long_name(name, "");
    return -1;
  }
  int32_t target = lookup(name, n);
  if (n + 3 <= VALUE_NAME_MAX) {
    char elem[VALUE_NAME_SIZE];
    copy_bytes(elem, name, n);
    copy_bytes(elem + n, "[0]", 4);
    int32_t e = lookup(elem, n + 3);
    if (e >= 0 && (target < 0 || e < target)) target = e;
  }
  if (target >= 0) {
    Value& v = vars[target];
    char keep[VALUE_NAME_SIZE];
    std::memcpy(keep, v.name, VALUE_NAME_SIZE);   // the form that matched
    copy_value(v, value);
    std::memcpy(v.name, keep, VALUE_NAME_SIZE);
    return target;
  }
  if (var_count == var_capacity) {
    size_t capacity = next_capacity(var_capacity, 8);
    void* grown = std::realloc(vars, capacity * sizeof(Value));
    if (!grown) {
      diag("add_var: realloc() failed at line %d\n", line_pos);
      fatal_flag = 1;
      return -1;
    }
    vars = static_cast<Value*>(grown);
    var_capacity = static_cast<int32_t>(capacity);
  }
  if (!var_index.insert(name_hash(name, n), var_count)) {
    diag("add_var: realloc() failed at line %d\n", line_pos);
    fatal_flag = 1;
    return -1;
  }
  Value& v = vars[var_count];
  std::memset(&v, 0, sizeof v);
  copy_value(v, value);
  std::memcpy(v.name, name, n + 1);
  return var_count++;
}

Value* find_var(const char* name, bool create) {
  int32_t exact = lookup(name, str_len(name));
  if (exact >= 0) return &vars[exact];
  char elem[VALUE_NAME_SIZE];
  int32_t e = element0_name(name, elem) ? lookup(elem, str_len(elem)) : -1;
  if (e < 0) return nullptr;
  if (!std::strchr(name, '[')) return &vars[e];
  if (!create) return nullptr;
  Value fresh;
  std::memset(&fresh, 0, sizeof fresh);
  fresh.kind = vars[e].kind;
  int32_t made = add_var(name, fresh);
  return made >= 0 ? &vars[made] : nullptr;
}

int get_var(const char* name, Value& out) {
  Value* v = find_var(name, true);
  if (!v) return 0;
  copy_value(out, *v);
  return 1;
}

Value* find_element(const char* name, int32_t index) {
  char elem[64];
  int n = std::snprintf(elem, sizeof elem, "%.*s[%d]", static_cast<int>(std::strcspn(name, "[")),
                        name, index);
  if (n < 0 || n > VALUE_NAME_MAX) return nullptr;
  int32_t pos = lookup(elem, n);
  return pos >= 0 ? &vars[pos] : nullptr;
}

Value make_reference(int index) {
  Value v;
  std::memset(&v, 0, sizeof v);
  set_int(v, REF_BASE + index);
  return v;
}

Value* ref_target(const Value& v) {
  if (v.kind != KIND_INT || v.data.i < REF_BASE || v.data.i - REF_BASE >= var_count) return nullptr;
  return &vars[v.data.i - REF_BASE];
}

int resolve_operand(const char* text, Value& out) {
  if (text[0] == '&') {
    Value* v = find_var(text + 1, true);
    if (!v) return 0;
    Value ref = make_reference(static_cast<int>(v - vars));
    copy_value(out, ref);
    return 1;
  }
  return get_var(text, out);
}

int32_t truncate_to_int(double d) {
  if (std::isnan(d)) return 0;
  if (d >= 2147483647.0) return INT32_MAX;
  if (d <= -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(d);
}

int32_t to_int(const Value& v) {
  if (v.kind == KIND_INT) return v.data.i;
  if (v.kind == KIND_FLOAT) return truncate_to_int(v.data.f);
  type_error = 1;
  return 0;
}

double to_float(const Value& v) {
  if (v.kind == KIND_INT) return v.data.i;
  if (v.kind == KIND_FLOAT) return v.data.f;
  type_error = 1;
  return 0.0;
}

const char* to_text(const Value& v) {
  if (v.kind == KIND_STRING) return v.data.s;
  type_error = 1;
  return nullptr;
}

void release_vars() {
  std::free(vars);
  vars = nullptr;
  var_count = var_capacity = 0;
  var_index.release();
}

int declare_list(char* text, uint32_t kind, bool array) {
  Value fresh;
  std::memset(&fresh, 0, sizeof fresh);
  fresh.kind = kind;
  int ok = 1;
  next_token(nullptr, nullptr, false, nullptr);
  const char* sep;
  for (char* name = next_token(text, " ", true, &sep); name; name = next_token(text, " ", true, &sep)) {
    if (!*name) continue;   // two blanks in a row: no name between them
    char element[VALUE_NAME_SIZE + 4];
    const char* target = name;
    if (array) {
      if (std::strlen(name) + 3 > VALUE_NAME_MAX) {   // element 0 would be too long a name
        refuse_long_name(name, "[0]");
        ok = 0;
        continue;
      }
      std::snprintf(element, sizeof element, "%s[0]", name);
      target = element;
    }
    if (add_var(target, fresh) < 0) ok = 0;
  }
  return ok;
}
