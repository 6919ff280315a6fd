// operators.cpp -- the operator table (arithmetic, comparison, logic and assignment) and
// apply_operator, which hands every other name to the function tables.
//
// Numeric rules: two integers give 32-bit wrapping integer arithmetic, a float on either side
// makes both doubles, and a string operand fails except where strings are allowed (+ joins two
// strings, comparisons compare two strings byte by byte).
#include "core/operators.h"

#include <cstdio>
#include <cstring>

#include "core/context.h"
#include "core/text.h"

namespace {

bool both_numbers(const Value& a, const Value& b) { return a.kind != Kind::string && b.kind != Kind::string; }
bool any_float(const Value& a, const Value& b) { return a.kind == Kind::floating || b.kind == Kind::floating; }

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
    case '+': set_int(result, wrap32(a + b)); return true;
    case '-': set_int(result, wrap32(a - b)); return true;
    case '*': set_int(result, wrap32(a * b)); return true;
    default:
      if (b == 0) return false;
      set_int(result, wrap32(a / b));   // INT32_MIN / -1 wraps to INT32_MIN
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
Status comparison(Context&, const Value* args, Value& result) {
  int order;
  if (!compare(args[0], args[1], order)) return Status::failed;
  set_int(result, yes(order));
  return Status::done;
}
bool less(int order) { return order == -1; }
bool greater(int order) { return order == 1; }
bool equal(int order) { return order == 0; }
bool unequal(int order) { return order != 0; }
bool less_or_equal(int order) { return order == -1 || order == 0; }
bool greater_or_equal(int order) { return order == 1 || order == 0; }

template <char op>
Status arithmetic_operator(Context&, const Value* args, Value& result) { return done_if(arithmetic(op, args[0], args[1], result)); }

Status add(Context&, const Value* args, Value& result) {
  const Value& l = args[0];
  const Value& r = args[1];
  if (l.kind != Kind::string || r.kind != Kind::string) return done_if(arithmetic('+', l, r, result));
  char joined[kValueTextSize];
  size_t a = text_length(l), b = text_length(r);
  if (b > kValueTextMax - a) b = kValueTextMax - a;
  std::memcpy(joined, l.data.s, a);
  std::memcpy(joined + a, r.data.s, b);
  set_text(result, joined, a + b);
  return Status::done;
}

Status remainder(Context&, const Value* args, Value& result) {
  if (!both_numbers(args[0], args[1])) return Status::failed;
  int64_t a = to_int(args[0]), b = to_int(args[1]);
  if (b == 0) return Status::failed;
  set_int(result, static_cast<int32_t>(a % b));
  return Status::done;
}

template <bool is_and>
Status logical(Context&, const Value* args, Value& result) {
  if (!both_numbers(args[0], args[1])) return Status::failed;
  bool a = to_int(args[0]) != 0, b = to_int(args[1]) != 0;
  set_int(result, is_and ? a && b : a || b);
  return Status::done;
}

Status negate(Context&, const Value* args, Value& result) {
  const Value& l = args[0];
  if (l.kind == Kind::string) return Status::failed;
  if (l.kind == Kind::floating) set_float(result, -l.data.f);
  else set_int(result, wrap32(-static_cast<int64_t>(l.data.i)));
  return Status::done;
}

Status keep_sign(Context&, const Value* args, Value& result) {
  copy_value(result, args[0]);
  return Status::done;
}

Status logical_not(Context&, const Value* args, Value& result) {
  if (args[0].kind == Kind::string) return Status::failed;
  set_int(result, to_int(args[0]) == 0);
  return Status::done;
}

// "=": the left operand is the target's name as a string. A refused name fails; a table that
// cannot grow is a memory failure, which the caller must see as one.
Status assign(Context& cx, const Value* args, Value& result) {
  if (args[0].kind != Kind::string || !args[0].data.s[0]) return Status::failed;   // no variable
  Status stored = assign_var(cx, args[0].data.s, args[0].record, args[1]);
  if (stored != Status::done) return stored;
  copy_value(result, args[1]);
  return Status::done;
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

Status apply_operator(Context& cx, const char* name, Value& result, int count, Value* args) {
  result.kind = Kind::integer;
  if (const Operator* op = find_operator(name)) {
    return count < op->arity ? Status::failed : op->apply(cx, args, result);
  }
  if (const BuiltinRow* row = find_function(kCoreFunctions, name)) return run_function(cx, *row, name, &result, count, args);
  return call_builtin(cx, name, &result, count, args);
}
