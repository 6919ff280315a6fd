// evaluator.cpp -- the tokenizer next_token, the operator-precedence engine with its operand and
// operator stacks, argument frames for calls and indexes, and the statement entry eval.
//
// The engine knows no operator meanings: its hooks give precedence, grouping, operand values and
// the results of operators and calls. A separator list is compiled once into a table of entries
// (text, precedence, grouping), and the operator stack holds entry numbers. The stacks, frames and
// buffers live for the run and are reused, so a statement allocates nothing once they are warm.
#include "core/evaluator.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/operators.h"
#include "core/reader.h"

namespace {

// ---- separator sets -----------------------------------------------------------------------

constexpr int MAX_SEPARATORS = 40;
constexpr int MAX_NEST = 64;   // calls and indexes inside arguments and indexes

struct Separator {
  char text[10];
  int len;
  int prec;
  bool right;
};

struct SepSet {
  Separator ops[MAX_SEPARATORS + 3];
  int count = 0;               // separators; the engine's extra entries follow
  bool starts[256] = {};       // a separator begins with this byte
  int lparen = -1, rparen = -1, comma = -1, lbracket = -1, minus = -1, plus = -1, assign = -1,
      bang = -1, neg = -1, pos = -1, end = -1;
};

int entry_of(SepSet& s, const char* text, size_t n) {
  for (int i = 0; i < s.count; ++i) {
    if (static_cast<size_t>(s.ops[i].len) == n && std::memcmp(s.ops[i].text, text, n) == 0) return i;
  }
  return -1;
}

void add_entry(SepSet& s, const char* text, size_t n, const EvalHooks* h) {
  // Empty items, overlong items and second listings of an item add nothing.
  if (n == 0 || n >= sizeof s.ops[0].text || s.count >= MAX_SEPARATORS || entry_of(s, text, n) >= 0) return;
  Separator& e = s.ops[s.count++];
  std::memcpy(e.text, text, n);
  e.text[n] = 0;
  e.len = static_cast<int>(n);
  e.prec = h ? h->precedence_of(e.text) : -1;
  e.right = h ? h->groups_right(e.text) != 0 : false;
  s.starts[static_cast<unsigned char>(text[0])] = true;
}

// Compiles a list of items divided by the character 7. With hooks, the engine's own entries are
// fixed as well: "," 0, "(" and ")" 1, "#T" 2, and the prefix operators and the end of the text.
void compile(SepSet& s, const char* list, const EvalHooks* h) {
  s = SepSet();
  for (const char* p = list;;) {
    const char* q = std::strchr(p, '\x07');
    size_t n = q ? static_cast<size_t>(q - p) : std::strlen(p);
    add_entry(s, p, n, h);
    if (!q) break;
    p = q + 1;
  }
  s.lparen = entry_of(s, "(", 1);
  s.rparen = entry_of(s, ")", 1);
  s.comma = entry_of(s, ",", 1);
  s.lbracket = entry_of(s, "[", 1);
  s.minus = entry_of(s, "-", 1);
  s.plus = entry_of(s, "+", 1);
  s.assign = entry_of(s, "=", 1);
  s.bang = entry_of(s, "!", 1);
  if (!h) return;
  const int fixed_prec[] = {0, 1, 1, 2};
  const char* fixed[] = {",", "(", ")", "#T"};
  for (int i = 0; i < 4; ++i) {
    int e = entry_of(s, fixed[i], std::strlen(fixed[i]));
    if (e >= 0) s.ops[e].prec = fixed_prec[i], s.ops[e].right = false;
  }
  const char* extra[] = {"#N", "#P", ""};
  int* slot[] = {&s.neg, &s.pos, &s.end};
  for (int i = 0; i < 3; ++i) {
    Separator& e = s.ops[s.count + i];
    std::strcpy(e.text, extra[i]);
    e.len = static_cast<int>(std::strlen(extra[i]));
    e.prec = h->precedence_of(e.text);
    e.right = h->groups_right(e.text) != 0;
    *slot[i] = s.count + i;
  }
}

// ---- tokenizer ----------------------------------------------------------------------------

char* tok_buf = nullptr;
size_t tok_capacity = 0;
char* tok_cursor = nullptr;   // nullptr: no text being cut

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// Cuts the next token; *sep gets the entry that ended it, or the set's end entry (-1 without
// hooks) at the end of the text. nullptr when nothing is left (or memory ran out).
char* cut_token(const char* text, const SepSet& s, bool quote_aware, int* sep) {
  if (!tok_cursor) {
    size_t n = std::strlen(text);
    if (n + 1 > tok_capacity) {
      size_t cap = (n + 32) / 32 * 32;
      char* grown = static_cast<char*>(std::realloc(tok_buf, cap));
      if (!grown) return nullptr;
      tok_buf = grown;
      tok_capacity = cap;
    }
    std::memcpy(tok_buf, text, n + 1);
    tok_cursor = tok_buf;
  }
  char* start = tok_cursor;
  if (!*start) {
    tok_cursor = nullptr;
    return nullptr;
  }
  for (char* p = start;;) {
    if (quote_aware && *p == '\'') {
      for (++p;;) {   // a quoted run; a doubled quote stays inside it
        char* q = std::strchr(p, '\'');
        if (!q) {
          tok_cursor = nullptr;
          return nullptr;
        }
        p = q + 1;
        if (*p != '\'') break;
        ++p;
      }
      if (!*p) {
        tok_cursor = nullptr;
        return nullptr;
      }
    }
    if (s.starts[static_cast<unsigned char>(*p)]) {
      int best = -1;
      for (int i = 0; i < s.count; ++i) {
        const Separator& e = s.ops[i];
        if (e.text[0] == *p && (best < 0 || e.len > s.ops[best].len) &&
            std::strncmp(p, e.text, e.len) == 0) {
          best = i;
        }
      }
      if (best >= 0) {
        tok_cursor = p + s.ops[best].len;
        *p = 0;
        *sep = best;
        return start;
      }
    }
    if (!*++p) {
      tok_cursor = p;
      *sep = s.end;
      return start;
    }
  }
}

void reset_tokenizer() { tok_cursor = nullptr; }

// ---- stacks and frames --------------------------------------------------------------------

struct Frame {
  int count;
  Value slots[FRAME_SLOTS];
};

Value* operands = nullptr;      // the current operand when the operator above it was pushed
uint8_t* operators = nullptr;   // separator entries
int depth = 0;
int stack_capacity = 0;
Frame** frames = nullptr;       // each frame allocated once, so a frame never moves
int frame_count = 0;
int frames_made = 0;

bool push(int op, const Value& operand) {
  if (depth == stack_capacity) {
    void* grown_operands = std::realloc(operands, (stack_capacity + 16) * sizeof *operands);
    if (!grown_operands) return false;
    operands = static_cast<Value*>(grown_operands);
    void* grown_operators = std::realloc(operators, stack_capacity + 16);
    if (!grown_operators) return false;
    operators = static_cast<uint8_t*>(grown_operators);
    stack_capacity += 16;
  }
  operators[depth] = static_cast<uint8_t>(op);
  copy_value(operands[depth], operand);
  ++depth;
  return true;
}

Frame* open_frame() {
  if (frame_count == frames_made) {
    void* grown = std::realloc(frames, (frames_made + 1) * sizeof *frames);
    if (!grown) return nullptr;
    frames = static_cast<Frame**>(grown);
    Frame* f = static_cast<Frame*>(std::malloc(sizeof(Frame)));
    if (!f) return nullptr;
    frames[frames_made++] = f;
  }
  Frame* f = frames[frame_count++];
  f->count = 0;
  return f;
}

// ---- the engine ---------------------------------------------------------------------------

std::string error_text;

void fail(const char* format, ...) __attribute__((format(printf, 1, 2)));
void fail(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list again;
  va_copy(again, args);
  int n = std::vsnprintf(nullptr, 0, format, args);
  va_end(args);
  error_text.resize(n > 0 ? n : 0);
  std::vsnprintf(&error_text[0], n + 1, format, again);
  va_end(again);
}

// Buffers of one nesting level of calls: the name, the argument text, the text after the bracket.
struct Level {
  std::string name, args, rest, element;
};
Level levels[MAX_NEST + 1];

void zero_value(Value& v) {
  std::memset(&v, 0, offsetof(Value, data) + 8);
  v.name[0] = 0;
}

// Reads a literal number: only digits is an integer (saturating), a token with "." and the
// decimal syntax digits [. digits] [e digits] is a float. False for anything else.
bool read_number(const char* t, Value& out) {
  if (!std::strchr(t, '.')) {
    if (!*t) return false;
    int64_t n = 0;
    for (const char* p = t; *p; ++p) {
      if (*p < '0' || *p > '9') return false;
      if (n <= INT32_MAX) n = n * 10 + (*p - '0');
    }
    set_int(out, n > INT32_MAX ? INT32_MAX : static_cast<int32_t>(n));
    return true;
  }
  const char* p = t;
  int digits = 0;
  while (*p >= '0' && *p <= '9') ++p, ++digits;
  if (*p == '.') ++p;
  while (*p >= '0' && *p <= '9') ++p, ++digits;
  if (!digits) return false;
  if (*p == 'e' || *p == 'E') {
    ++p;
    if (*p < '0' || *p > '9') return false;
    while (*p >= '0' && *p <= '9') ++p;
  }
  if (*p) return false;
  set_float(out, std::strtod(t, nullptr));
  return true;
}

Value eval_expr(const char* text, const SepSet& s, const EvalHooks& h, int nest);

bool append_to_frame(Frame* f, const Value& v) {
  if (f->count == FRAME_SLOTS) {
    fail("too many arguments (more than %d)", FRAME_SLOTS - 1);
    return false;
  }
  copy_value(f->slots[f->count++], v);
  return true;
}

// A call name(...) or an index name[...] whose opening bracket was just cut. On success the
// current operand holds the result and *text the rest of the expression after the bracket.
bool call_or_index(const char* name, bool is_call, Value& current, const SepSet& s, const EvalHooks& h,
                   int nest, const char** text) {
  char open = is_call ? '(' : '[', close = is_call ? ')' : ']';
  const char* rest = tok_cursor ? tok_cursor : "";
  const char* p = rest;
  for (int level = 1; *p; ++p) {
    if (*p == open) ++level;
    else if (*p == close && --level == 0) break;
  }
  if (!*p) {
    fail("'%c' expected", close);
    return false;
  }
  if (nest >= MAX_NEST) {
    fail("calls and indexes nested too deeply (more than %d)", MAX_NEST);
    return false;
  }
  Level& L = levels[nest];
  L.name.assign(name);
  L.args.assign(rest, p - rest);
  L.rest.assign(p + 1);
  Frame* f = open_frame();
  if (!f) {
    fail("out of memory");
    return false;
  }
  if (!L.args.empty()) {
    L.args += ",0";
    reset_tokenizer();
    eval_expr(L.args.c_str(), s, h, nest + 1);
    if (!error_text.empty()) return false;
  }
  bool ok = true;
  if (is_call) {
    zero_value(current);
    ok = h.apply_operator(L.name.c_str(), current, f->count > 0 ? f->count - 1 : 0, f->slots) != 0;
  } else {
    int32_t index = 0;   // the integer data of the first value, whatever its kind
    if (f->count > 0) std::memcpy(&index, &f->slots[0].data, sizeof index);
    char number[16];
    std::snprintf(number, sizeof number, "[%d]", index);
    L.element.assign(L.name).append(number);
    Value v;
    zero_value(v);
    if (!h.resolve_operand(L.element.c_str(), v)) {
      fail("unknown array: %s (%s)", L.name.c_str(), L.element.c_str());
      return false;
    }
    set_name(v, L.element.c_str());
    copy_value(current, v);
  }
  --frame_count;
  reset_tokenizer();
  *text = L.rest.c_str();
  if (!ok) {
    fail("function %s failed", L.name.c_str());
    return false;
  }
  return true;
}

bool is_prefix(const SepSet& s, int op) { return op == s.neg || op == s.pos || op == s.bang; }

// Applies the operator popped from the stack with its stored operand to the current operand.
bool reduce_one(const SepSet& s, const EvalHooks& h, int op, const Value& stored, Value& current) {
  if (op == s.comma) {
    if (frame_count == 0) {
      fail("unexpected ','");
      return false;
    }
    Frame* f = frames[frame_count - 1];
    if (f->count == 0 && !append_to_frame(f, stored)) return false;
    return append_to_frame(f, current);
  }
  Value result;
  zero_value(result);
  int ok;
  if (is_prefix(s, op)) {
    ok = h.apply_operator(s.ops[op].text, result, 1, &current);
  } else {
    Value args[2];
    if (op == s.assign) {
      zero_value(args[0]);
      set_text(args[0], stored.name);
    } else {
      copy_value(args[0], stored);
    }
    copy_value(args[1], current);
    ok = h.apply_operator(s.ops[op].text, result, 2, args);
  }
  if (!ok) {
    fail("operator %s failed", s.ops[op].text);
    return false;
  }
  copy_value(current, result);
  return true;
}

Value eval_expr(const char* text, const SepSet& s, const EvalHooks& h, int nest) {
  error_text.clear();
  const int base = depth;
  const int frames_base = frame_count;
  Value current;
  zero_value(current);
  int quotes = 0, parens = 0;
  for (const char* p = text; *p; ++p) {
    quotes += *p == '\'';
    parens += (*p == '(') - (*p == ')');
  }
  bool seen = false;
  if (quotes % 2) {
    fail("too many or too few ' characters");
    goto failed;
  }
  if (parens) {
    fail("unmatched '(' or ')'");
    goto failed;
  }
  reset_tokenizer();
  for (;;) {
    int sep = s.end;
    char* token = cut_token(text, s, true, &sep);
    if (!token) break;
    while (is_space(*token)) ++token;
    size_t n = std::strlen(token);
    while (n > 0 && is_space(token[n - 1])) token[--n] = 0;
    if (n && (sep == s.lparen || sep == s.lbracket)) {
      if (!call_or_index(token, sep == s.lparen, current, s, h, nest, &text)) goto failed;
      seen = true;
      continue;
    }
    if (n) {
      if (seen) {
        fail("unexpected value: %s", token);
        goto failed;
      }
      zero_value(current);
      if (token[0] == '\'') {
        unquote(token, current);
        current.name[0] = 0;
      } else if (!read_number(token, current)) {
        if (!h.resolve_operand(token, current)) {
          fail("not `integer', not `double', not variable: %s", token);
          goto failed;
        }
        set_name(current, token);
      }
      seen = true;
    }
    if (!seen && (sep == s.minus || sep == s.plus)) sep = sep == s.minus ? s.neg : s.pos;
    bool closed = false;
    if (sep != s.lparen && !is_prefix(s, sep)) {
      while (depth > base) {
        int top = operators[depth - 1];
        int n_prec = s.ops[sep].prec, t_prec = s.ops[top].prec;
        if (n_prec > t_prec || (n_prec == t_prec && s.ops[top].right)) break;
        --depth;
        if (top == s.lparen) {
          if (sep == s.rparen) {
            closed = true;
            break;
          }
          continue;
        }
        if (!reduce_one(s, h, top, operands[depth], current)) goto failed;
      }
    }
    if (closed) continue;
    if (sep == s.rparen) {
      if (depth > base) continue;
      fail("unexpected ')'");
      goto failed;
    }
    if (!push(sep, current)) {
      fail("out of memory");
      goto failed;
    }
    seen = false;
  }
  {
    Value result;
    zero_value(result);
    if (depth > base) copy_value(result, operands[base]);
    depth = base;
    return result;
  }
failed:
  depth = base;
  frame_count = frames_base;
  zero_value(current);
  return current;
}

// ---- the statement entry ------------------------------------------------------------------

const char* const kOperatorList = "+\n-\n*\n/\n==\n!=\n<\n>\n<=\n>=\n&&\n||\n!\n%\n=\n";
const EvalHooks kHooks = {precedence_of, groups_right, resolve_operand, apply_operator};

// The separator list of eval: the operators, then the engine's "(", ")", ",", "[" and "#T".
const SepSet& eval_separators() {
  static SepSet set;
  static bool made = false;
  if (!made) {
    std::string list = kOperatorList;
    if (list.empty() || list.back() != '\n') list += '\n';
    list += "(\n)\n,\n[\n#T";
    for (char& c : list) c = c == '\n' ? '\x07' : c;
    compile(set, list.c_str(), &kHooks);
    made = true;
  }
  return set;
}

std::string statement_text;
SepSet custom_set;
std::string custom_list;

}  // namespace

char* next_token(const char* text, const char* seps, bool quote_aware, const char** sep) {
  if (!text) {
    reset_tokenizer();
    return nullptr;
  }
  if (custom_list != seps) {
    custom_list = seps;
    compile(custom_set, seps, nullptr);
  }
  int entry = -1;
  char* token = cut_token(text, custom_set, quote_aware, &entry);
  if (token && sep) *sep = entry >= 0 ? custom_set.ops[entry].text : "";
  return token;
}

void unquote(const char* token, Value& out) {
  char text[VALUE_TEXT_SIZE];
  size_t n = 0;
  if (std::strcmp(token, "''") != 0) {
    for (const char* p = token; *p && n < VALUE_TEXT_MAX; ++p) {
      if (*p != '\'') text[n++] = *p;
      else if (p[1] == '\'') text[n++] = *p++;
    }
  }
  set_text(out, text, n);
}

void trim_left(char* text) {
  size_t lead = 0;
  while (is_space(text[lead])) ++lead;
  if (lead) std::memmove(text, text + lead, std::strlen(text + lead) + 1);
}

void trim_right(char* text) {
  size_t n = std::strlen(text);
  while (n > 0 && is_space(text[n - 1])) text[--n] = 0;
}

int eval(const char* text, Value& out) {
  statement_text.assign(text).append("#T");
  Value result = eval_expr(statement_text.c_str(), eval_separators(), kHooks, 0);
  copy_value(out, result);
  if (!error_text.empty()) {
    diag("eval() failed: %s\n", error_text.c_str());
    return 0;
  }
  return 1;
}

void release_evaluator() {
  std::free(operands);
  std::free(operators);
  operands = nullptr;
  operators = nullptr;
  depth = stack_capacity = 0;
  for (int i = 0; i < frames_made; ++i) std::free(frames[i]);
  std::free(frames);
  frames = nullptr;
  frame_count = frames_made = 0;
  std::free(tok_buf);
  tok_buf = nullptr;
  tok_capacity = 0;
  tok_cursor = nullptr;
}
