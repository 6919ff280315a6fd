// operators.cpp -- apply_operator: arithmetic, comparison, logic and assignment, the core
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

struct Precedence {
  const char* op;
  int prec;
};

// The operator table, in its fixed order: "+" to "=".
constexpr Precedence kPrecedence[] = {
    {"+", 10}, {"-", 10}, {"*", 20}, {"/", 20}, {"%", 20}, {"#N", 15}, {"#P", 15}, {"==", 7}, {"!=", 7},
    {"<", 7},  {">", 7},  {"<=", 7}, {">=", 7}, {"&&", 6}, {"||", 6},  {"!", 50},  {"=", 7},
};
static_assert(sizeof kPrecedence / sizeof kPrecedence[0] == 17, "17 operators");

int32_t wrap(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v))); }

bool both_numbers(const Value& a, const Value& b) { return a.kind != KIND_STRING && b.kind != KIND_STRING; }
bool any_float(const Value& a, const Value& b) { return a.kind == KIND_FLOAT || b.kind == KIND_FLOAT; }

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

// Three-way comparison for <, > and ==: -1, 0 or 1, 2 for unordered (a NaN); false when a string
// meets a number.
bool compare(const Value& l, const Value& r, int& order) {
  if (l.kind == KIND_STRING || r.kind == KIND_STRING) {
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

bool comparison(const char* op, const Value& l, const Value& r, Value& result) {
  int order;
  if (!compare(l, r, order)) return false;
  bool yes;
  if (op[0] == '<') yes = order == -1 || (op[1] == '=' && order == 0);
  else if (op[0] == '>') yes = order == 1 || (op[1] == '=' && order == 0);
  else if (op[0] == '=') yes = order == 0;
  else yes = order != 0;   // "!="
  set_int(result, yes);
  return true;
}

bool assign(const Value* args, Value& result) {
  if (args[0].kind != KIND_STRING || !args[0].data.s[0]) return false;   // the left side is no variable
  if (add_var(args[0].data.s, args[1]) < 0 && !fatal_flag) return false;  // a refused name
  copy_value(result, args[1]);
  return true;
}

// print/writeln: each argument as %d, %f or %s (a string of backslash and n is a line feed); the
// result adds up the characters written minus one per argument written.
int print_values(int count, const Value* args, Value& result) {
  int32_t total = 0;
  char number[400];
  for (int i = 0; i < count; ++i) {
    const Value& v = args[i];
    int n;
    if (v.kind == KIND_STRING) {
      if (std::strcmp(v.data.s, "\\n") == 0) {
        std::fputc('\n', stdout);
        continue;
      }
      n = static_cast<int>(text_length(v));
      std::fwrite(v.data.s, 1, n, stdout);
    } else {
      n = v.kind == KIND_INT ? std::snprintf(number, sizeof number, "%d", v.data.i)
                             : format_float(number, sizeof number, v.data.f);
      std::fwrite(number, 1, n, stdout);
    }
    total = wrap(static_cast<int64_t>(total) + n - 1);
  }
  set_int(result, total);
  return 1;
}

// smc(offset, text): replaces the stored line offset lines before the one after the running line.
int self_modify(int count, const Value* args, Value& result) {
  if (count < 2 || args[0].kind != KIND_INT || args[1].kind != KIND_STRING || args[0].data.i >= 0) return 0;
  int64_t index = static_cast<int64_t>(line_pos) + args[0].data.i - 1;
  if (index < 0 || index >= stored_line_count()) return 0;
  set_int(result, 0);
  return replace_line(static_cast<int32_t>(index), args[1].data.s);
}

}  // namespace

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

int precedence_of(const char* op) {
  for (const Precedence& p : kPrecedence) {
    if (std::strcmp(p.op, op) == 0) return p.prec;
  }
  return -1;
}

int groups_right(const char* op) {
  return std::strcmp(op, "#N") == 0 || std::strcmp(op, "#P") == 0 || std::strcmp(op, "!") == 0;
}

int apply_operator(const char* name, Value& result, int count, Value* args) {
  result.kind = KIND_INT;
  const Value& l = args[0];
  const Value& r = args[1];
  if (name[0] && !name[1]) {
    switch (name[0]) {
      case '!': case '%': case '*': case '+': case '-': case '/': case '<': case '=': case '>':
        break;
      default:
        return call_builtin(name, &result, count, args);
    }
    if (count < (name[0] == '!' ? 1 : 2)) return 0;
    switch (name[0]) {
      case '+':
        if (l.kind == KIND_STRING && r.kind == KIND_STRING) {
          char joined[VALUE_TEXT_SIZE];
          size_t a = text_length(l), b = text_length(r);
          if (b > VALUE_TEXT_MAX - a) b = VALUE_TEXT_MAX - a;
          std::memcpy(joined, l.data.s, a);
          std::memcpy(joined + a, r.data.s, b);
          set_text(result, joined, a + b);
          return 1;
        }
        return arithmetic('+', l, r, result);
      case '-':
      case '*':
      case '/':
        return arithmetic(name[0], l, r, result);
      case '%': {
        if (!both_numbers(l, r)) return 0;
        int64_t a = to_int(l), b = to_int(r);
        if (b == 0) return 0;
        set_int(result, static_cast<int32_t>(a % b));
        return 1;
      }
      case '<':
      case '>':
        return comparison(name, l, r, result);
      case '=':
        return assign(args, result);
      default:   // "!"
        if (l.kind == KIND_STRING) return 0;
        set_int(result, to_int(l) == 0);
        return 1;
    }
  }
  if (name[0] && name[1] && !name[2]) {
    const char two[] = {name[0], name[1], 0};
    if (!std::strcmp(two, "==") || !std::strcmp(two, "!=") || !std::strcmp(two, "<=") || !std::strcmp(two, ">=")) {
      return count >= 2 && comparison(name, l, r, result);
    }
    if (!std::strcmp(two, "&&") || !std::strcmp(two, "||")) {
      if (count < 2 || !both_numbers(l, r)) return 0;
      bool a = to_int(l) != 0, b = to_int(r) != 0;
      set_int(result, name[0] == '&' ? a && b : a || b);
      return 1;
    }
    if (!std::strcmp(two, "#N")) {
      if (count < 1 || l.kind == KIND_STRING) return 0;
      if (l.kind == KIND_FLOAT) set_float(result, -l.data.f);
      else set_int(result, wrap(-static_cast<int64_t>(l.data.i)));
      return 1;
    }
    if (!std::strcmp(two, "#P")) {
      if (count < 1) return 0;
      copy_value(result, l);
      return 1;
    }
  }
  if (str_eq(name, "print")) return print_values(count, args, result);
  if (str_eq(name, "writeln")) {
    print_values(count, args, result);
    std::fputc('\n', stdout);
    return 1;
  }
  if (str_eq(name, "smc")) return self_modify(count, args, result);
  return call_builtin(name, &result, count, args);
}
