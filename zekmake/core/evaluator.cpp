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

#include "core/operators.h"
#include "core/reader.h"
#include "core/text.h"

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
  int8_t first[256][8];        // per first byte: the separators beginning with it, longest first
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
  int8_t* c = s.first[static_cast<unsigned char>(text[0])];
  int k = 0;
  while (k < 8 && c[k] >= 0 && s.ops[c[k]].len >= e.len) ++k;   // after longer and earlier ones
  if (k == 8 || c[7] >= 0) {                                     // more than 8 alike: not listed
    --s.count;
    return;
  }
  std::memmove(c + k + 1, c + k, 7 - k);
  c[k] = static_cast<int8_t>(s.count - 1);
}

// Compiles a list of items divided by the character 7. With hooks, the engine's own entries are
// fixed as well: "," 0, "(" and ")" 1, "#T" 2, and the prefix operators and the end of the text.
void compile(SepSet& s, const char* list, const EvalHooks* h) {
  s = SepSet();
  std::memset(s.first, -1, sizeof s.first);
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
size_t text_len_hint = 0;     // the length of the next text to cut, when the caller knows it
char* tok_cursor = nullptr;   // nullptr: no text being cut

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// Cuts the next token; *sep gets the entry that ended it, or the set's end entry (-1 without
// hooks) at the end of the text. nullptr when nothing is left (or memory ran out).
char* cut_token(const char* text, const SepSet& s, bool quote_aware, int* sep, size_t* token_len) {
  if (!tok_cursor) {
    size_t n = text_len_hint ? text_len_hint : std::strlen(text);
    text_len_hint = 0;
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
    const int8_t* c = s.first[static_cast<unsigned char>(*p)];
    if (c[0] >= 0) {
      int best = -1;
      for (int k = 0; k < 8 && c[k] >= 0 && best < 0; ++k) {
        const Separator& e = s.ops[c[k]];
        int i = 1;
        while (i < e.len && p[i] == e.text[i]) ++i;
        if (i == e.len) best = c[k];
      }
      if (best >= 0) {
        tok_cursor = p + s.ops[best].len;
        *p = 0;
        *sep = best;
        *token_len = p - start;
        return start;
      }
    }
    if (!*++p) {
      tok_cursor = p;
      *sep = s.end;
      *token_len = p - start;
      return start;
    }
  }
}

// Forgets the cursor; the next text to cut may come with its length.
void reset_tokenizer(size_t next_len = 0) {
  tok_cursor = nullptr;
  text_len_hint = next_len;
}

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

// Keeps one slot free above the top: reduce_one builds its arguments there.
bool push(int op, const Value& operand) {
  if (depth + 1 >= stack_capacity) {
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

TextBuffer error_text;   // empty: no failure

void fail(const char* format, ...) __attribute__((format(printf, 1, 2)));
void fail(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list again;
  va_copy(again, args);
  int n = std::vsnprintf(nullptr, 0, format, args);
  va_end(args);
  if (n < 0 || !error_text.reserve(n)) {
    error_text.assign("out of memory");
  } else {
    std::vsnprintf(error_text.data, n + 1, format, again);
    error_text.size = n;
  }
  va_end(again);
}

// Buffers of one nesting level of calls: the name, the argument text, the text after the bracket.
struct Level {
  TextBuffer name, args, rest, element;
};
Level levels[MAX_NEST + 1];

void zero_value(Value& v) {
  std::memset(&v, 0, offsetof(Value, data) + 8);
  v.name[0] = 0;
}

// Reads a literal number: only digits is an integer (saturating), a token with "." and the
// decimal syntax digits [. digits] [e digits] is a float. False for anything else.
bool read_number(const char* t, Value& out) {
  const char* d = t;
  while (*d >= '0' && *d <= '9') ++d;
  if (*d != '.' && (*d || d == t)) return false;   // neither all digits nor a candidate float
  if (!*d) {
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

void eval_expr(const char* text, size_t len, const SepSet& s, const EvalHooks& h, int nest, Value& result,
               bool preloaded = false);

bool append_to_frame(Frame* f, const Value& v) {
  if (f->count == FRAME_SLOTS) {
    fail("too many arguments (more than %d)", FRAME_SLOTS - 1);
    return false;
  }
  copy_value(f->slots[f->count++], v);
  return true;
}

// name[index]: the element named "%s[%d]" with the integer data of the frame's first value
// (whatever its kind; an empty index is 0), made if its array exists.
bool read_element(Level& L, const Frame* f, const EvalHooks& h, Value& current) {
  int32_t index = 0;
  if (f->count > 0) std::memcpy(&index, &f->slots[0].data, sizeof index);
  char number[16];
  std::snprintf(number, sizeof number, "[%d]", index);
  if (!L.element.assign(L.name.data, L.name.size) || !L.element.append(number)) {
    fail("out of memory");
    return false;
  }
  Value v;
  zero_value(v);
  if (!h.resolve_operand(L.element.c_str(), v)) {
    fail("unknown array: %s (%s)", L.name.c_str(), L.element.c_str());
    return false;
  }
  set_name(v, L.element.c_str());
  copy_value(current, v);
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
  if (!L.name.assign(name) || !L.args.assign(rest, p - rest) || !L.rest.assign(p + 1)) {
    fail("out of memory");
    return false;
  }
  Frame* f = open_frame();
  if (!f) {
    fail("out of memory");
    return false;
  }
  if (!L.args.empty()) {
    if (!L.args.append(",0", 2)) {
      fail("out of memory");
      return false;
    }
    reset_tokenizer();
    Value ignored;
    eval_expr(L.args.c_str(), L.args.size, s, h, nest + 1, ignored);
    if (!error_text.empty()) return false;
  }
  bool ok = true;
  if (is_call) {
    zero_value(current);
    ok = h.apply_operator(L.name.c_str(), current, f->count > 0 ? f->count - 1 : 0, f->slots) != 0;
  } else if (!read_element(L, f, h, current)) {
    return false;
  }
  --frame_count;
  reset_tokenizer(L.rest.size);
  *text = L.rest.c_str();
  if (!ok) {
    fail("function %s failed", L.name.c_str());
    return false;
  }
  return true;
}

bool is_prefix(const SepSet& s, int op) { return op == s.neg || op == s.pos || op == s.bang; }

// Applies the operator popped from the stack to its stored operand (operands[at], free now) and
// the current operand. The arguments are built in place: the stored operand and, in the slot above
// it, a copy of the current operand; the result goes straight into the current operand.
bool reduce_one(const SepSet& s, const EvalHooks& h, int op, int at, Value& current) {
  Value& stored = operands[at];
  if (op == s.comma) {
    if (frame_count == 0) {
      fail("unexpected ','");
      return false;
    }
    Frame* f = frames[frame_count - 1];
    if (f->count == 0 && !append_to_frame(f, stored)) return false;
    return append_to_frame(f, current);
  }
  int ok;
  if (is_prefix(s, op)) {
    copy_value(stored, current);
    zero_value(current);
    ok = h.apply_operator(s.ops[op].text, current, 1, &stored);
  } else {
    if (op == s.assign) {
      set_text(stored, stored.name);
      stored.name[0] = 0;
    }
    copy_value(operands[at + 1], current);
    zero_value(current);
    ok = h.apply_operator(s.ops[op].text, current, 2, &stored);
  }
  if (!ok) {
    fail("operator %s failed", s.ops[op].text);
    return false;
  }
  return true;
}

// The quotes of the whole text must pair up and its parentheses balance in number.
bool balanced(const char* text) {
  int quotes = 0, parens = 0;
  for (const char* p = text; *p; ++p) {
    if (*p == '\'') ++quotes;
    else if (*p == '(') ++parens;
    else if (*p == ')') --parens;
  }
  if (quotes % 2) {
    fail("too many or too few ' characters");
    return false;
  }
  if (parens) {
    fail("unmatched '(' or ')'");
    return false;
  }
  return true;
}

// An operand token (trimmed, not empty): a quoted string, a number, or what resolve_operand makes
// of it (a variable's value or a reference), named after the token.
bool read_operand(const char* token, const EvalHooks& h, Value& current) {
  zero_value(current);
  if (token[0] == '\'') {
    unquote(token, current);
    current.name[0] = 0;
    return true;
  }
  if (read_number(token, current)) return true;
  if (!h.resolve_operand(token, current)) {
    fail("not `integer', not `double', not variable: %s", token);
    return false;
  }
  set_name(current, token);   // at most 31 of its characters
  return true;
}

// Reduces the stack above base for separator sep: applies every stored operator that binds at
// least as tightly. *closed tells that sep was a ")" that closed a "(".
bool reduce(const SepSet& s, const EvalHooks& h, int sep, int base, Value& current, bool* closed) {
  *closed = false;
  while (depth > base) {
    int top = operators[depth - 1];
    int n_prec = s.ops[sep].prec, t_prec = s.ops[top].prec;
    if (n_prec > t_prec || (n_prec == t_prec && s.ops[top].right)) break;
    --depth;
    if (top == s.lparen) {
      if (sep == s.rparen) {
        *closed = true;
        return true;
      }
      continue;   // a "(" that this separator does not close is dropped
    }
    if (!reduce_one(s, h, top, depth, current)) return false;
  }
  return true;
}

// The engine. The result goes to result (the integer 0 after a failure, with error_text set).
// preloaded: text is already the tokenizer's working copy, with the cursor at its start.
void eval_expr(const char* text, size_t len, const SepSet& s, const EvalHooks& h, int nest, Value& result,
               bool preloaded) {
  error_text.clear();
  const int base = depth;
  const int frames_base = frame_count;
  Value current;
  zero_value(current);
  bool seen = false;   // an operand is waiting for its operator
  if (!balanced(text)) goto failed;
  if (!preloaded) reset_tokenizer(len);
  for (;;) {
    int sep = s.end;
    size_t n = 0;
    char* token = cut_token(text, s, true, &sep, &n);
    if (!token) break;
    while (n > 0 && is_space(token[n - 1])) token[--n] = 0;
    while (is_space(*token)) ++token, --n;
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
      if (!read_operand(token, h, current)) goto failed;
      seen = true;
    }
    if (!seen && (sep == s.minus || sep == s.plus)) sep = sep == s.minus ? s.neg : s.pos;
    bool closed = false;
    if (sep != s.lparen && !is_prefix(s, sep) && !reduce(s, h, sep, base, current, &closed)) goto failed;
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
  zero_value(result);
  if (depth > base) copy_value(result, operands[base]);   // the value pushed with the first operator
  depth = base;
  return;
failed:
  reset_tokenizer();
  depth = base;
  frame_count = frames_base;
  zero_value(result);
}

// ---- the statement entry ------------------------------------------------------------------

const char* const kOperatorList = "+\n-\n*\n/\n==\n!=\n<\n>\n<=\n>=\n&&\n||\n!\n%\n=\n";
const EvalHooks kHooks = {precedence_of, groups_right, resolve_operand, apply_operator};

// The separator list of eval: the operators, then the engine's "(", ")", ",", "[" and "#T".
SepSet eval_set;
bool eval_set_made = false;

const SepSet& eval_separators() {
  SepSet& set = eval_set;
  if (!eval_set_made) {
    char list[128];
    size_t n = str_len(kOperatorList);
    copy_bytes(list, kOperatorList, n);
    if (n == 0 || list[n - 1] != '\n') list[n++] = '\n';
    copy_bytes(list + n, "(\n)\n,\n[\n#T", sizeof "(\n)\n,\n[\n#T");
    for (char* c = list; *c; ++c) *c = *c == '\n' ? '\x07' : *c;
    compile(set, list, &kHooks);
    eval_set_made = true;
  }
  return set;
}

SepSet custom_set;
TextBuffer custom_list;

}  // namespace

char* next_token(const char* text, const char* seps, bool quote_aware, const char** sep) {
  if (!text) {
    reset_tokenizer();
    return nullptr;
  }
  if (!custom_list.data || !str_eq(custom_list.data, seps)) {
    if (!custom_list.assign(seps)) return nullptr;
    compile(custom_set, seps, nullptr);
  }
  int entry = -1;
  size_t n;
  char* token = cut_token(text, custom_set, quote_aware, &entry, &n);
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
  // The statement and its terminator go straight into the tokenizer's working copy.
  size_t n = str_len(text);
  if (n + 3 > tok_capacity) {
    size_t cap = (n + 3 + 31) / 32 * 32;
    char* grown = static_cast<char*>(std::realloc(tok_buf, cap));
    if (!grown) {
      diag("eval() failed: out of memory\n");
      return 0;
    }
    tok_buf = grown;
    tok_capacity = cap;
  }
  copy_bytes(tok_buf, text, n);
  copy_bytes(tok_buf + n, "#T", 3);
  tok_cursor = tok_buf;
  text_len_hint = 0;
  zero_value(out);
  eval_expr(tok_buf, n + 2, eval_separators(), kHooks, 0, out, true);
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
  for (Level& L : levels) {
    L.name.release();
    L.args.release();
    L.rest.release();
    L.element.release();
  }
  error_text.release();
  custom_list.release();
  std::free(tok_buf);
  tok_buf = nullptr;
  tok_capacity = 0;
  tok_cursor = nullptr;
}
