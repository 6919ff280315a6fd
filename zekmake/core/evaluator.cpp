// evaluator.cpp -- the tokenizer, the operator-precedence engine with its operand and operator
// stacks, argument frames for calls and indexes, and the statement entry eval.
//
// The separators are the operators of kOperators and the engine's own "(", ")", ",", "[" and "#T",
// compiled once into a table of entries (text, precedence, grouping) indexed by first character;
// the operator stack holds entry numbers. The stacks, frames and buffers live for the run and are
// reused, so a statement allocates nothing once they are warm.
#include "core/evaluator.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/messages.h"
#include "core/operators.h"
#include "core/reader.h"
#include "core/text.h"

namespace {

// ---- separators ---------------------------------------------------------------------------

constexpr int kMaxNest = 64;   // calls and indexes inside arguments and indexes

struct Entry {
  const char* text;
  int len;
  int prec;
  bool right;
  const Operator* op;   // nullptr for the engine's own entries
};

// The engine's entries follow the operators; "" stands for the end of the text.
struct EngineEntry {
  const char* text;
  int prec;
};
constexpr EngineEntry kEngineEntries[] = {{"(", 1}, {")", 1}, {",", 0}, {"[", -1}, {"#T", 2}, {"", -1}};
enum : int {
  LPAREN = kOperatorCount, RPAREN, COMMA, LBRACKET, TERMINATOR, END, ENTRY_COUNT
};
static_assert(sizeof kEngineEntries / sizeof kEngineEntries[0] == ENTRY_COUNT - kOperatorCount, "engine entries");

struct Separators {
  Entry entries[ENTRY_COUNT];
  int8_t first[256][8];   // per first byte: the entries that script text can hold, longest first
  int minus, plus, assign, bang, neg, pos;
};

int operator_entry(const char* text) {
  for (int i = 0; i < kOperatorCount; ++i) {
    if (str_eq(kOperators[i].text, text)) return i;
  }
  return -1;
}

// Lists entry e under its first byte, after the longer and earlier ones.
void list_by_first_byte(Separators& s, int e) {
  int8_t* c = s.first[static_cast<unsigned char>(s.entries[e].text[0])];
  int k = 0;
  while (k < 8 && c[k] >= 0 && s.entries[c[k]].len >= s.entries[e].len) ++k;
  std::memmove(c + k + 1, c + k, 7 - k);
  c[k] = static_cast<int8_t>(e);
}

void compile(Separators& s) {
  std::memset(s.first, -1, sizeof s.first);
  for (int i = 0; i < ENTRY_COUNT; ++i) {
    bool engine = i >= kOperatorCount;
    const char* text = engine ? kEngineEntries[i - kOperatorCount].text : kOperators[i].text;
    Entry& e = s.entries[i];
    e.text = text;
    e.len = static_cast<int>(str_len(text));
    e.prec = engine ? kEngineEntries[i - kOperatorCount].prec : kOperators[i].precedence;
    e.right = !engine && kOperators[i].groups_right;
    e.op = engine ? nullptr : &kOperators[i];
    bool in_script_text = e.len > 0 && (engine || text[0] != '#');   // "#N", "#P" come from the engine
    if (in_script_text) list_by_first_byte(s, i);
  }
  s.minus = operator_entry("-");
  s.plus = operator_entry("+");
  s.assign = operator_entry("=");
  s.bang = operator_entry("!");
  s.neg = operator_entry("#N");
  s.pos = operator_entry("#P");
}

const Separators& separators() {
  static Separators set;
  static bool compiled = false;
  if (!compiled) {
    compile(set);
    compiled = true;
  }
  return set;
}

// ---- tokenizer ----------------------------------------------------------------------------

TextBuffer working;           // the working copy of the text being cut
size_t text_len_hint = 0;     // the length of the next text to cut, when the caller knows it
char* tok_cursor = nullptr;   // nullptr: no text being cut

enum class Cut { TOKEN, END, NO_MEMORY };

// p is at the quote that opens a quoted run; the character after the run, or nullptr when the run
// is not closed or closes the text. A doubled quote stays inside the run.
char* skip_quoted_run(char* p) {
  for (++p;;) {
    char* q = std::strchr(p, '\'');
    if (!q) return nullptr;
    p = q + 1;
    if (*p != '\'') break;
    ++p;
  }
  return *p ? p : nullptr;
}

// The entry of the longest separator that begins at p, or -1.
int separator_at(const Separators& s, const char* p) {
  const int8_t* c = s.first[static_cast<unsigned char>(*p)];
  for (int k = 0; k < 8 && c[k] >= 0; ++k) {
    const Entry& e = s.entries[c[k]];
    int i = 1;
    while (i < e.len && p[i] == e.text[i]) ++i;
    if (i == e.len) return c[k];
  }
  return -1;
}

// Cuts the next token (quote-aware: separators inside '...' do not cut); *sep gets the entry that
// ended it, END at the end of the text. Copies text into the working buffer when no text is being cut.
Cut cut_token(const char* text, const Separators& s, int* sep, char** token, size_t* token_len) {
  if (!tok_cursor) {
    size_t n = text_len_hint ? text_len_hint : std::strlen(text);
    text_len_hint = 0;
    if (!working.assign(text, n)) return Cut::NO_MEMORY;
    tok_cursor = working.data;
  }
  char* start = tok_cursor;
  for (char* p = start; *start;) {
    if (*p == '\'' && !(p = skip_quoted_run(p))) break;
    int best = separator_at(s, p);
    if (best >= 0) {
      tok_cursor = p + s.entries[best].len;
      *p = 0;
      *sep = best;
    } else if (!*++p) {
      tok_cursor = p;
      *sep = END;
    } else {
      continue;
    }
    *token = start;
    *token_len = p - start;
    return Cut::TOKEN;
  }
  tok_cursor = nullptr;
  return Cut::END;
}

// Forgets the cursor; the next text to cut may come with its length.
void reset_tokenizer(size_t next_len = 0) {
  tok_cursor = nullptr;
  text_len_hint = next_len;
}

// ---- stacks and frames --------------------------------------------------------------------

struct Frame {
  int count;
  Value slots[kFrameSlots];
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

TextBuffer error_text;
const char* failure = nullptr;   // the reason of the failed evaluation; nullptr: none

// Records why the evaluation failed. When even the reason cannot be stored, it is "out of
// memory", which needs no storage: the failure is never lost.
void fail(const char* format, ...) __attribute__((format(printf, 1, 2)));
void fail(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list again;
  va_copy(again, args);
  int n = std::vsnprintf(nullptr, 0, format, args);
  va_end(args);
  if (n >= 0 && error_text.reserve(n)) {
    std::vsnprintf(error_text.data, n + 1, format, again);
    error_text.size = n;
    failure = error_text.data;
  } else {
    failure = kWhyNoMemory;
  }
  va_end(again);
}

// Buffers of one nesting level of calls: the name, the argument text, the text after the bracket.
struct Level {
  TextBuffer name, args, rest, element;
};
Level levels[kMaxNest + 1];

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
    int64_t n = 0;
    for (const char* p = t; *p; ++p) {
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

void eval_expr(const char* text, size_t len, const Separators& s, int nest, Value& result, bool preloaded = false);

bool append_to_frame(Frame* f, const Value& v) {
  if (f->count == kFrameSlots) {
    fail(kWhyTooManyArguments, kFrameSlots - 1);
    return false;
  }
  copy_value(f->slots[f->count++], v);
  return true;
}

// True when resolve_operand found the operand. A memory failure is recorded here; the message for
// a missing operand is the caller's.
bool found_operand(Status found) {
  if (found == Status::NO_MEMORY) fail(kWhyNoMemory);
  return found == Status::DONE;
}

// name[index]: the element named "%s[%d]" with the integer data of the frame's first value
// (whatever its kind; an empty index is 0), made if its array exists.
bool read_element(Level& L, const Frame* f, Value& current) {
  int32_t index = 0;
  if (f->count > 0) std::memcpy(&index, &f->slots[0].data, sizeof index);
  char number[16];
  std::snprintf(number, sizeof number, "[%d]", index);
  if (!L.element.assign(L.name.data, L.name.size) || !L.element.append(number)) {
    fail(kWhyNoMemory);
    return false;
  }
  Value v;
  zero_value(v);
  Status found = resolve_operand(L.element.c_str(), v);
  if (!found_operand(found)) {
    if (found == Status::FAILED) fail(kWhyUnknownArray, L.name.c_str(), L.element.c_str());
    return false;
  }
  set_name(v, L.element.c_str());
  copy_value(current, v);
  return true;
}

// The closing bracket of a call or index whose text follows the opening one at rest; nullptr after
// the failure's reason when there is none.
const char* closing_bracket(const char* rest, char open, char close) {
  const char* p = rest;
  for (int level = 1; *p; ++p) {
    if (*p == open) ++level;
    else if (*p == close && --level == 0) return p;
  }
  fail(kWhyCloseExpected, close);
  return nullptr;
}

// Evaluates the argument or index text of the level into the open frame: its values and a trailing 0.
bool fill_frame(Level& L, const Separators& s, int nest) {
  if (L.args.empty()) return true;
  if (!L.args.append(",0", 2)) {
    fail(kWhyNoMemory);
    return false;
  }
  reset_tokenizer();
  Value ignored;
  eval_expr(L.args.c_str(), L.args.size, s, nest + 1, ignored);
  return !failure;
}

// A call name(...) or an index name[...] whose opening bracket was just cut. On success the
// current operand holds the result and *text the rest of the expression after the bracket.
bool call_or_index(const char* name, bool is_call, Value& current, const Separators& s, int nest,
                   const char** text) {
  const char* rest = tok_cursor ? tok_cursor : "";
  const char* close = closing_bracket(rest, is_call ? '(' : '[', is_call ? ')' : ']');
  if (!close) return false;
  if (nest >= kMaxNest) {
    fail(kWhyNestedTooDeeply, kMaxNest);
    return false;
  }
  Level& L = levels[nest];
  if (!L.name.assign(name) || !L.args.assign(rest, close - rest) || !L.rest.assign(close + 1)) {
    fail(kWhyNoMemory);
    return false;
  }
  Frame* f = open_frame();
  if (!f) {
    fail(kWhyNoMemory);
    return false;
  }
  if (!fill_frame(L, s, nest)) return false;
  Status called = Status::DONE;
  if (is_call) {
    zero_value(current);
    called = apply_operator(L.name.c_str(), current, f->count > 0 ? f->count - 1 : 0, f->slots);
  } else if (!read_element(L, f, current)) {
    return false;
  }
  --frame_count;
  reset_tokenizer(L.rest.size);
  *text = L.rest.c_str();
  if (called == Status::NO_MEMORY) fail(kWhyNoMemory);
  else if (called == Status::FAILED) fail(kWhyFunctionFailed, L.name.c_str());
  return called == Status::DONE;
}

bool is_prefix(const Separators& s, int op) { return op == s.neg || op == s.pos || op == s.bang; }

// Applies the operator popped from the stack to its stored operand (operands[at], free now) and
// the current operand. The arguments are built in place: the stored operand and, in the slot above
// it, a copy of the current operand; the result goes straight into the current operand.
bool reduce_one(const Separators& s, int op, int at, Value& current) {
  Value& stored = operands[at];
  if (op == COMMA) {
    if (frame_count == 0) {
      fail(kWhyUnexpectedComma);
      return false;
    }
    Frame* f = frames[frame_count - 1];
    if (f->count == 0 && !append_to_frame(f, stored)) return false;
    return append_to_frame(f, current);
  }
  const Entry& e = s.entries[op];
  if (is_prefix(s, op)) {
    copy_value(stored, current);
  } else {
    if (op == s.assign) {
      set_text(stored, stored.name);
      stored.name[0] = 0;
    }
    copy_value(operands[at + 1], current);
  }
  zero_value(current);
  Status applied = e.op ? e.op->apply(&stored, current) : Status::FAILED;   // "[" or "#T" stacked: no operator
  if (applied == Status::NO_MEMORY) fail(kWhyNoMemory);
  else if (applied == Status::FAILED) fail(kWhyOperatorFailed, e.text);
  return applied == Status::DONE;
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
    fail(kWhyQuotes);
    return false;
  }
  if (parens) {
    fail(kWhyParentheses);
    return false;
  }
  return true;
}

// An operand token (trimmed, not empty): a quoted string, a number, or what resolve_operand makes
// of it (a variable's value or a reference), named after the token.
bool read_operand(const char* token, Value& current) {
  zero_value(current);
  if (token[0] == '\'') {
    unquote(token, current);
    current.name[0] = 0;
    return true;
  }
  if (read_number(token, current)) return true;
  Status found = resolve_operand(token, current);
  if (!found_operand(found)) {
    if (found == Status::FAILED) fail(kWhyNoOperand, token);
    return false;
  }
  set_name(current, token);   // at most 31 of its characters
  return true;
}

// Reduces the stack above base for separator sep: applies every stored operator that binds at
// least as tightly. *closed tells that sep was a ")" that closed a "(".
bool reduce(const Separators& s, int sep, int base, Value& current, bool* closed) {
  *closed = false;
  while (depth > base) {
    int top = operators[depth - 1];
    int n_prec = s.entries[sep].prec, t_prec = s.entries[top].prec;
    if (n_prec > t_prec || (n_prec == t_prec && s.entries[top].right)) break;
    --depth;
    if (top == LPAREN) {
      if (sep == RPAREN) {
        *closed = true;
        return true;
      }
      continue;   // a "(" that this separator does not close is dropped
    }
    if (!reduce_one(s, top, depth, current)) return false;
  }
  return true;
}

// Cuts the next token, trimmed; false at the end of the text, or after the failure's reason when
// the working copy cannot be made.
bool next_token(const char* text, const Separators& s, int* sep, char** token, size_t* n) {
  Cut cut = cut_token(text, s, sep, token, n);
  if (cut == Cut::NO_MEMORY) fail(kWhyNoMemory);
  if (cut != Cut::TOKEN) return false;
  while (*n > 0 && is_space((*token)[*n - 1])) (*token)[--*n] = 0;
  while (is_space(**token)) ++*token, --*n;
  return true;
}

// One separator and the operand before it: reduce what binds at least as tightly, then stack the
// separator. False after the failure's reason.
bool take_separator(const Separators& s, int sep, int base, Value& current, bool* seen) {
  if (!*seen && (sep == s.minus || sep == s.plus)) sep = sep == s.minus ? s.neg : s.pos;
  bool closed = false;
  if (sep != LPAREN && !is_prefix(s, sep) && !reduce(s, sep, base, current, &closed)) return false;
  if (closed) return true;
  if (sep == RPAREN) {
    if (depth > base) return true;
    fail(kWhyUnexpectedClose);
    return false;
  }
  if (!push(sep, current)) {
    fail(kWhyNoMemory);
    return false;
  }
  *seen = false;
  return true;
}

// The engine. The result goes to result (the integer 0 after a failure, with failure set).
// preloaded: text is already the tokenizer's working copy, with the cursor at its start.
void eval_expr(const char* text, size_t len, const Separators& s, int nest, Value& result, bool preloaded) {
  failure = nullptr;
  const int base = depth;
  const int frames_base = frame_count;
  Value current;
  zero_value(current);
  bool seen = false;   // an operand is waiting for its operator
  bool ok = balanced(text);
  if (ok && !preloaded) reset_tokenizer(len);
  int sep = END;
  char* token = nullptr;
  size_t n = 0;
  while (ok && next_token(text, s, &sep, &token, &n)) {
    if (n && (sep == LPAREN || sep == LBRACKET)) {
      ok = call_or_index(token, sep == LPAREN, current, s, nest, &text);
      seen = true;
      continue;
    }
    if (n && seen) {
      fail(kWhyUnexpectedValue, token);
      ok = false;
    } else if (n) {
      ok = read_operand(token, current);
      seen = true;
    }
    ok = ok && take_separator(s, sep, base, current, &seen);
  }
  zero_value(result);
  if (!failure && depth > base) copy_value(result, operands[base]);   // the value pushed with the first operator
  if (failure) {
    reset_tokenizer();
    frame_count = frames_base;
  }
  depth = base;
}

}  // namespace

void unquote(const char* token, Value& out) {
  char text[kValueTextSize];
  size_t n = 0;
  if (std::strcmp(token, "''") != 0) {
    for (const char* p = token; *p && n < kValueTextMax; ++p) {
      if (*p != '\'') text[n++] = *p;
      else if (p[1] == '\'') text[n++] = *p++;
    }
  }
  set_text(out, text, n);
}

int eval(const char* text, Value& out) {
  // The statement and its terminator go straight into the tokenizer's working copy.
  size_t n = str_len(text);
  if (!working.reserve(n + 2) || !working.assign(text, n) || !working.append("#T", 2)) {
    diag(kMsgEvalFailed, kWhyNoMemory);
    return 0;
  }
  tok_cursor = working.data;
  text_len_hint = 0;
  zero_value(out);
  eval_expr(working.data, n + 2, separators(), 0, out, true);
  if (failure) {
    diag(kMsgEvalFailed, failure);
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
  working.release();
  tok_cursor = nullptr;
}
