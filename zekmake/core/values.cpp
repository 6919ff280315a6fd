// values.cpp -- Value setters, the variable table with its name index, arrays, references and the
// number conversions of the operators.
//
// The table is one ordered list of records; variable names are unique in it (add_var overwrites
// the first record of a name), so a hash index from name to position answers every lookup exactly
// as the first-match linear search would.
#include "core/values.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/messages.h"
#include "core/name_index.h"
#include "core/reader.h"
#include "core/text.h"

namespace {

Value* vars = nullptr;
int32_t var_count = 0;
int32_t var_capacity = 0;
NameIndex var_index;

// A reference is this base plus the record's index: small integers designate nothing, and the
// record stays designated while the table grows.
constexpr int32_t kRefBase = 0x40000000;

int32_t lookup(const char* name, size_t n) {
  return var_index.find(name, n, name_hash(name, n), [](int32_t pos) { return vars[pos].name; });
}

int no_memory() {
  diag(kMsgAddVarTable, line_pos);
  fatal_flag = 1;
  return ADD_VAR_NO_MEMORY;
}

// The first record named name[0..n) or name followed by "[0]", or -1.
int32_t existing_target(const char* name, size_t n) {
  int32_t target = lookup(name, n);
  char elem[kValueNameSize];
  if (element0_name(name, n, elem)) {
    int32_t e = lookup(elem, n + 3);
    if (e >= 0 && (target < 0 || e < target)) target = e;
  }
  return target;
}

// A new record holding value under name[0..n): its index, or ADD_VAR_NO_MEMORY after the message.
int append_var(const char* name, size_t n, const Value& value) {
  if (var_count == var_capacity) {
    size_t capacity = next_capacity(var_capacity, 8);
    void* grown = std::realloc(vars, capacity * sizeof(Value));
    if (!grown) return no_memory();
    vars = static_cast<Value*>(grown);
    var_capacity = static_cast<int32_t>(capacity);
  }
  if (!var_index.insert(name_hash(name, n), var_count)) return no_memory();
  Value& v = vars[var_count];
  std::memset(&v, 0, sizeof v);
  copy_value(v, value);
  std::memcpy(v.name, name, n + 1);
  return var_count++;
}

Value make_reference(int index) {
  Value v;
  std::memset(&v, 0, sizeof v);
  set_int(v, kRefBase + index);
  return v;
}

// The record of name, an array element made on demand when create is set: DONE with *found,
// FAILED when there is none, NO_MEMORY when the element could not be made.
Status find_or_make(const char* name, bool create, Value** found) {
  int32_t exact = lookup(name, str_len(name));
  if (exact >= 0) return *found = &vars[exact], Status::DONE;
  char elem[kValueNameSize];
  int32_t e = element0_name(name, std::strcspn(name, "["), elem) ? lookup(elem, str_len(elem)) : -1;
  if (e < 0) return Status::FAILED;
  if (!std::strchr(name, '[')) return *found = &vars[e], Status::DONE;
  if (!create) return Status::FAILED;
  Value fresh;
  std::memset(&fresh, 0, sizeof fresh);
  fresh.kind = vars[e].kind;
  int32_t made = add_var(name, fresh);
  if (made == ADD_VAR_NO_MEMORY) return Status::NO_MEMORY;
  if (made < 0) return Status::FAILED;
  *found = &vars[made];
  return Status::DONE;
}

}  // namespace

bool element0_name(const char* base, size_t n, char (&out)[kValueNameSize]) {
  if (n + 3 > kValueNameMax) return false;
  std::memcpy(out, base, n);
  std::memcpy(out + n, "[0]", 4);
  return true;
}

void set_int(Value& v, int32_t i) {
  v.kind = Kind::integer;
  std::memset(&v.data, 0, 8);
  v.data.i = i;
}

void set_float(Value& v, double f) {
  v.kind = Kind::floating;
  v.data.f = f;
}

void set_text_data(Value& v, const char* s, size_t n) {
  if (n > kValueTextMax) n = kValueTextMax;
  std::memmove(v.data.s, s, n);
  v.data.s[n] = 0;
}

void set_text(Value& v, const char* s, size_t n) {
  v.kind = Kind::string;
  set_text_data(v, s, n);
}

void set_text(Value& v, const char* s) { set_text(v, s, str_len(s)); }

void set_name(Value& v, const char* name) {
  size_t n = 0;
  while (n < kValueNameMax && name[n]) ++n;
  if (name != v.name) copy_bytes(v.name, name, n);
  v.name[n] = 0;
}

size_t text_length(const Value& v) {
  const void* end = std::memchr(v.data.s, 0, kValueTextMax);
  return end ? static_cast<const char*>(end) - v.data.s : kValueTextMax;
}

void clear_value(Value& v) { std::memset(&v.data, 0, 8); }

int add_var(const char* name, const Value& value) {
  size_t n = str_len(name);
  if (n > kValueNameMax) {   // refused, not cut: cutting would make it another variable
    diag(kMsgNameTooLong, name, "", kValueNameMax, line_pos);
    return ADD_VAR_REFUSED;
  }
  int32_t target = existing_target(name, n);
  if (target < 0) return append_var(name, n, value);
  Value& v = vars[target];
  char keep[kValueNameSize];
  std::memcpy(keep, v.name, kValueNameSize);   // the form that matched
  copy_value(v, value);
  std::memcpy(v.name, keep, kValueNameSize);
  return target;
}

Value* find_var(const char* name, bool create) {
  Value* found = nullptr;
  return find_or_make(name, create, &found) == Status::DONE ? found : nullptr;
}

Value* find_element(const char* name, int32_t index) {
  char elem[64];
  int n = std::snprintf(elem, sizeof elem, "%.*s[%d]", static_cast<int>(std::strcspn(name, "[")),
                        name, index);
  if (n < 0 || n > kValueNameMax) return nullptr;
  int32_t pos = lookup(elem, n);
  return pos >= 0 ? &vars[pos] : nullptr;
}

Value* ref_target(const Value& v) {
  if (v.kind != Kind::integer || v.data.i < kRefBase || v.data.i - kRefBase >= var_count) return nullptr;
  return &vars[v.data.i - kRefBase];
}

Status resolve_operand(const char* text, Value& out) {
  bool reference = text[0] == '&';
  Value* v = nullptr;
  Status found = find_or_make(text + reference, true, &v);
  if (found != Status::DONE) return found;
  if (reference) {
    copy_value(out, make_reference(static_cast<int>(v - vars)));
  } else {
    copy_value(out, *v);
  }
  return Status::DONE;
}

int32_t truncate_to_int(double d) {
  if (std::isnan(d)) return 0;
  if (d >= 2147483647.0) return INT32_MAX;
  if (d <= -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(d);
}

int32_t to_int(const Value& v) {
  if (v.kind == Kind::integer) return v.data.i;
  return v.kind == Kind::floating ? truncate_to_int(v.data.f) : 0;
}

double to_float(const Value& v) {
  if (v.kind == Kind::integer) return v.data.i;
  return v.kind == Kind::floating ? v.data.f : 0.0;
}

void release_vars() {
  std::free(vars);
  vars = nullptr;
  var_count = var_capacity = 0;
  var_index.release();
}

