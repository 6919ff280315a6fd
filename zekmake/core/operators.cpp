// operators.cpp -- the operator table (arithmetic, comparison, logic and assignment), the core
// functions print, writeln and smc, and the hand-over of every other name to call_builtin.
//
// Numeric rules: two integers give 32-bit wrapping integer arithmetic, a float on either side
// makes both doubles, and a string operand fails except where strings are allowed (+ joins two
// strings, comparisons compare two strings byte by byte).
#include "core/operators.h"

#include <cstdio>
#include <cstring>

#include "builtins/builtin.h"
#include "core/reader.h"
#include "core/text.h"

namespace {

int32_t wrap(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v))); }

bool both_numbers(const Value& a, const Value& b) { return a.kind != Kind::string && b.kind != Kind::string; }
bool any_float(const Value& a, const Value& b) { return a.kind == Kind::floating || b.kind == Kind::floating; }
Status done_if(bool ok) { return ok ? Status::DONE : Status::FAILED; }

// + - * / on two numbers; false for a string operand or a zero divisor.
bool arithmetic(char op, const Value& l, const Value& r, Value& result) {
  if (!both_numbers(l, r)) return false;
  if (any_float(l, r)) {
    double a = to_float(l), b = to_float(r);
    switch (op) {
      case '+': set_float(result, a + b); return true;
      case '-': set_float(result, a - b); return true;
      case '*': set_float(result, a * b); return true;
      default:
        if (b == 0.0) return false;
        set_float(result, a / b);
        return true;
    }
  }
  int64_t a = l.data.i, b = r.data.i;
  switch (op) {
    case '+': set_int(result, wrap(a + b)); return true;
    case '-': set_int(result, wrap(a - b)); return true;
    case '*': set_int(result, wrap(a * b)); return true;
    default:
      if (b == 0) return false;
      set_int(result, wrap(a / b));   // INT32_MIN / -1 wraps to INT32_MIN
      return true;
  }
}

// Three-way comparison: -1, 0 or 1, 2 for unordered (a NaN); false when a string meets a number.
bool compare(const Value& l, const Value& r, int& order) {
  if (l.kind == Kind::string || r.kind == Kind::string) {
    if (l.kind != r.kind) return false;
    int c = std::strcmp(l.data.s, r.data.s);   // strcmp compares as unsigned characters
    order = c < 0 ? -1 : c > 0;
    return true;
  }
  if (any_float(l, r)) {
    double a = to_float(l), b = to_float(r);
    order = a < b ? -1 : a > b ? 1 : a == b ? 0 : 2;
  } else {
    order = l.data.i < r.data.i ? -1 : l.data.i > r.data.i;
  }
  return true;
}

// A comparison operator: yes tells which orders give 1.
template <bool (*yes)(int order)>
Status comparison(const Value* args, Value& result) {
  int order;
  if (!compare(args[0], args[1], order)) return Status::FAILED;
  set_int(result, yes(order));
  return Status::DONE;
}
bool less(int order) { return order == -1; }
bool greater(int order) { return order == 1; }
bool equal(int order) { return order == 0; }
bool unequal(int order) { return order != 0; }
bool less_or_equal(int order) { return order == -1 || order == 0; }
bool greater_or_equal(int order) { return order == 1 || order == 0; }

template <char op>
Status arithmetic_operator(const Value* args, Value& result) { return done_if(arithmetic(op, args[0], args[1], result)); }

Status add(const Value* args, Value& result) {
  const Value& l = args[0];
  const Value& r = args[1];
  if (l.kind != Kind::string || r.kind != Kind::string) return done_if(arithmetic('+', l, r, result));
  char joined[kValueTextSize];
  size_t a = text_length(l), b = text_length(r);
  if (b > kValueTextMax - a) b = kValueTextMax - a;
  std::memcpy(joined, l.data.s, a);
  std::memcpy(joined + a, r.data.s, b);
  set_text(result, joined, a + b);
  return Status::DONE;
}

Status remainder(const Value* args, Value& result) {
  if (!both_numbers(args[0], args[1])) return Status::FAILED;
  int64_t a = to_int(args[0]), b = to_int(args[1]);
  if (b == 0) return Status::FAILED;
  set_int(result, static_cast<int32_t>(a % b));
  return Status::DONE;
}

template <bool is_and>
Status logical(const Value* args, Value& result) {
  if (!both_numbers(args[0], args[1])) return Status::FAILED;
  bool a = to_int(args[0]) != 0, b = to_int(args[1]) != 0;
  set_int(result, is_and ? a && b : a || b);
  return Status::DONE;
}

Status negate(const Value* args, Value& result) {
  const Value& l = args[0];
  if (l.kind == Kind::string) return Status::FAILED;
  if (l.kind == Kind::floating) set_float(result, -l.data.f);
  else set_int(result, wrap(-static_cast<int64_t>(l.data.i)));
  return Status::DONE;
}

Status keep_sign(const Value* args, Value& result) {
  copy_value(result, args[0]);
  return Status::DONE;
}

Status logical_not(const Value* args, Value& result) {
  if (args[0].kind == Kind::string) return Status::FAILED;
  set_int(result, to_int(args[0]) == 0);
  return Status::DONE;
}

// "=": the left operand is the target's name as a string. A refused name fails; a table that
// cannot grow is a memory failure, which the caller must see as one.
Status assign(const Value* args, Value& result) {
  if (args[0].kind != Kind::string || !args[0].data.s[0]) return Status::FAILED;   // no variable
  int stored = add_var(args[0].data.s, args[1]);
  if (stored == ADD_VAR_NO_MEMORY) return Status::NO_MEMORY;
  if (stored < 0) return Status::FAILED;
  copy_value(result, args[1]);
  return Status::DONE;
}

// print/writeln: each argument as %d, %f or %s (a string of backslash and n is a line feed); the
// result adds up the characters written minus one per argument written.
void print_values(int count, const Value* args, Value& result) {
  int32_t total = 0;
  char number[400];
  for (int i = 0; i < count; ++i) {
    const Value& v = args[i];
    int n;
    if (v.kind == Kind::string) {
      if (std::strcmp(v.data.s, "\\n") == 0) {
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
    total = wrap(static_cast<int64_t>(total) + n - 1);
  }
  set_int(result, total);
}

// smc(offset, text): replaces the stored line offset lines before the one after the running line.
bool self_modify(int count, const Value* args, Value& result) {
  if (count < 2 || args[0].kind != Kind::integer || args[1].kind != Kind::string || args[0].data.i >= 0) return false;
  int64_t index = static_cast<int64_t>(line_pos) + args[0].data.i - 1;
  if (index < 0 || index >= stored_line_count()) return false;
  set_int(result, 0);
  return replace_line(static_cast<int32_t>(index), args[1].data.s) != 0;
}

const Operator* find_operator(const char* name) {
  for (const Operator& op : kOperators) {
    if (str_eq(op.text, name)) return &op;
  }
  return nullptr;
}

}  // namespace

constexpr Operator kOperators[kOperatorCount] = {
    {"+", 10, false, 2, add},
    {"-", 10, false, 2, arithmetic_operator<'-'>},
    {"*", 20, false, 2, arithmetic_operator<'*'>},
    {"/", 20, false, 2, arithmetic_operator<'/'>},
    {"%", 20, false, 2, remainder},
    {"#N", 15, true, 1, negate},
    {"#P", 15, true, 1, keep_sign},
    {"==", 7, false, 2, comparison<equal>},
    {"!=", 7, false, 2, comparison<unequal>},
    {"<", 7, false, 2, comparison<less>},
    {">", 7, false, 2, comparison<greater>},
    {"<=", 7, false, 2, comparison<less_or_equal>},
    {">=", 7, false, 2, comparison<greater_or_equal>},
    {"&&", 6, false, 2, logical<true>},
    {"||", 6, false, 2, logical<false>},
    {"!", 50, true, 1, logical_not},
    {"=", 7, false, 2, assign},
};
static_assert(sizeof kOperators / sizeof kOperators[0] == 17, "17 operators");

int format_float(char* out, int size, double value) {
#ifdef _WIN32
  // msvcrt's own: C++ builds route snprintf to the compiler's C99 printf, whose texts differ
  // (inf and nan where msvcrt writes 1.#INF00 and -1.#IND00).
  int n = _snprintf(out, size, "%f", value);
#else
  int n = std::snprintf(out, size, "%f", value);
#endif
  if (n < 0 || n >= size) n = size - 1;   // cut (400 characters hold every double)
  out[n] = 0;
  return n;
}

Status apply_operator(const char* name, Value& result, int count, Value* args) {
  result.kind = Kind::integer;
  if (const Operator* op = find_operator(name)) {
    return count < op->arity ? Status::FAILED : op->apply(args, result);
  }
  if (str_eq(name, "print") || str_eq(name, "writeln")) {
    print_values(count, args, result);
    if (name[0] == 'w') std::fputc('\n', stdout);
    return Status::DONE;
  }
  if (str_eq(name, "smc")) return done_if(self_modify(count, args, result));
  return done_if(call_builtin(name, &result, count, args) != 0);
}
