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
#include "core/context.h"
#include "core/text.h"

namespace {

constexpr size_t kVarStep = 8;

// A reference is this base plus the record's index: small integers designate nothing, and the
// record stays designated while the table grows.
constexpr int32_t kRefBase = 0x40000000;

int32_t lookup(const VarTable& t, const char* name, size_t n) {
  return t.index.find(name_hash(name, n), [&](int32_t pos) { return str_eq_n(name, n, t.vars[pos].name); });
}

Status no_memory(Context& cx) {
  diag_numbered(cx, kMsgAddVarTable, cx.line_pos);
  return Status::no_memory;
}

// The first record named name[0..n) or name followed by "[0]", or -1.
int32_t existing_target(const VarTable& t, const char* name, size_t n) {
  int32_t target = lookup(t, name, n);
  char elem[kValueNameSize];
  if (element0_name(name, n, elem)) {
    int32_t e = lookup(t, elem, n + 3);
    if (e >= 0 && (target < 0 || e < target)) target = e;
  }
  return target;
}

// A new record holding value under name[0..n): done with its index, or no_memory after the message.
Status append_var(Context& cx, const char* name, size_t n, const Value& value, int32_t* index) {
  VarTable& t = cx.vars;
  if (t.count == t.capacity) {
    size_t capacity = next_capacity(t.capacity, kVarStep);
    void* grown = std::realloc(t.vars, capacity * sizeof(Value));
    if (!grown) return no_memory(cx);
    t.vars = static_cast<Value*>(grown);
    t.capacity = static_cast<int32_t>(capacity);
  }
  if (!t.index.insert(name_hash(name, n), t.count)) return no_memory(cx);
  Value& v = t.vars[t.count];
  std::memset(&v, 0, sizeof v);
  copy_data(v, value);
  std::memcpy(v.name, name, n + 1);
  if (index) *index = t.count;
  ++t.count;
  return Status::done;
}

Value make_reference(int index) {
  Value v;
  std::memset(&v, 0, sizeof v);
  set_int(v, kRefBase + index);
  return v;
}

// The record of name, an array element made on demand when create is set: done with *found,
// failed when there is none, no_memory when the element could not be made.
Status find_or_make(Context& cx, const char* name, bool create, Value** found) {
  VarTable& t = cx.vars;
  int32_t exact = lookup(t, name, str_len(name));
  if (exact >= 0) return *found = &t.vars[exact], Status::done;
  char elem[kValueNameSize];
  int32_t e = element0_name(name, std::strcspn(name, "["), elem) ? lookup(t, elem, str_len(elem)) : -1;
  if (e < 0) return Status::failed;
  if (!std::strchr(name, '[')) return *found = &t.vars[e], Status::done;
  if (!create) return Status::failed;
  Value fresh;
  std::memset(&fresh, 0, sizeof fresh);
  fresh.kind = t.vars[e].kind;
  int32_t made = -1;
  Status stored = add_var(cx, name, fresh, &made);
  if (stored != Status::done) return stored;
  *found = &t.vars[made];
  return Status::done;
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

Status add_var(Context& cx, const char* name, const Value& value, int32_t* index) {
  size_t n = str_len(name);
  if (n > kValueNameMax) {   // refused, not cut: cutting would make it another variable
    diag_numbered(cx, kMsgNameTooLong, name, "", kValueNameMax, cx.line_pos);
    return Status::failed;
  }
  int32_t target = existing_target(cx.vars, name, n);
  if (target < 0) return append_var(cx, name, n, value, index);
  copy_data(cx.vars.vars[target], value);   // the name stays in the form that matched
  if (index) *index = target;
  return Status::done;
}

Status assign_var(Context& cx, const char* name, int32_t record, const Value& value) {
  VarTable& t = cx.vars;
  // A record of exactly this name is always add_var's target: a record "X" is only ever made while
  // no "X[0]" exists (add_var would store into that one), so an "X[0]" made later comes after it.
  if (record > 0 && record <= t.count && str_eq(t.vars[record - 1].name, name)) {
    copy_data(t.vars[record - 1], value);
    return Status::done;
  }
  return add_var(cx, name, value);
}

Value* find_var(Context& cx, const char* name, bool create) {
  Value* found = nullptr;
  return find_or_make(cx, name, create, &found) == Status::done ? found : nullptr;
}

Value* find_element(Context& cx, const char* name, int32_t index) {
  char elem[64];
  int n = std::snprintf(elem, sizeof elem, "%.*s[%d]", static_cast<int>(std::strcspn(name, "[")),
                        name, index);
  if (n < 0 || n > kValueNameMax) return nullptr;
  int32_t pos = lookup(cx.vars, elem, n);
  return pos >= 0 ? &cx.vars.vars[pos] : nullptr;
}

Value* ref_target(Context& cx, const Value& v) {
  const VarTable& t = cx.vars;
  if (v.kind != Kind::integer || v.data.i < kRefBase || v.data.i - kRefBase >= t.count) return nullptr;
  return &t.vars[v.data.i - kRefBase];
}

Status resolve_operand(Context& cx, const char* text, Value& out) {
  bool reference = text[0] == '&';
  Value* v = nullptr;
  Status found = find_or_make(cx, text + reference, true, &v);
  if (found != Status::done) return found;
  if (reference) {
    copy_data(out, make_reference(static_cast<int>(v - cx.vars.vars)));
    out.record = 0;
  } else {
    copy_data(out, *v);
    out.record = static_cast<int32_t>(v - cx.vars.vars) + 1;
  }
  return Status::done;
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

void release_vars(VarTable& t) {
  std::free(t.vars);
  t.index.release();
  t = VarTable{};
}
