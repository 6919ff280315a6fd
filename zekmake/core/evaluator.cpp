// evaluator.cpp -- the tokenizer, the operator-precedence engine with its operand and operator
// stacks, argument frames for calls and indexes, and the statement entries eval_line and eval.
//
// A statement is cut in place: each expression (the statement, or the argument text of a call or
// an index) has a Tokenizer of its own over its own text, so a nested call or index never moves the
// cursor of the expression around it, and the text after a closing bracket is simply where that
// cursor continues.
#include "core/evaluator.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/context.h"
#include "core/messages.h"

namespace {

// ---- separators ---------------------------------------------------------------------------

// The engine's entries follow the operators; "" stands for the end of the text.
struct EngineEntry {
  const char* text;
  int prec;
};
constexpr EngineEntry kEngineEntries[] = {{"(", 1}, {")", 1}, {",", 0}, {"[", -1}, {"#T", 2}, {"", -1}};
constexpr int kLParen = kOperatorCount, kRParen = kLParen + 1, kComma = kLParen + 2, kLBracket = kLParen + 3,
              kTerminator = kLParen + 4, kEnd = kLParen + 5;
static_assert(sizeof kEngineEntries / sizeof kEngineEntries[0] == kSeparatorCount - kOperatorCount, "engine entries");

int operator_entry(const char* text) {
  for (int i = 0; i < kOperatorCount; ++i) {
    if (str_eq(kOperators[i].text, text)) return i;
  }
  return -1;
}

// The bytes the scans stop at: the first byte of a separator, the quote, the parentheses, the end.
constexpr uint8_t kStopSeparator = 1, kStopQuote = 2, kStopParenthesis = 4, kStopEnd = 8;

// Lists entry e under its first byte, after the longer and earlier ones.
void list_by_first_byte(Separators& s, int e) {
  int8_t* c = s.first[static_cast<unsigned char>(s.entries[e].text[0])];
  int k = 0;
  while (k < 8 && c[k] >= 0 && s.entries[c[k]].len >= s.entries[e].len) ++k;
  std::memmove(c + k + 1, c + k, 7 - k);
  c[k] = static_cast<int8_t>(e);
  s.stops[static_cast<unsigned char>(s.entries[e].text[0])] |= kStopSeparator;
}

void compile(Separators& s) {
  std::memset(s.first, -1, sizeof s.first);
  std::memset(s.stops, 0, sizeof s.stops);
  s.stops[static_cast<unsigned char>('\'')] |= kStopQuote;
  s.stops[static_cast<unsigned char>('(')] |= kStopParenthesis;
  s.stops[static_cast<unsigned char>(')')] |= kStopParenthesis;
  s.stops[0] |= kStopEnd;
  for (int i = 0; i < kSeparatorCount; ++i) {
    bool engine = i >= kOperatorCount;
    const char* text = engine ? kEngineEntries[i - kOperatorCount].text : kOperators[i].text;
    SeparatorEntry& e = s.entries[i];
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

// ---- tokenizer ----------------------------------------------------------------------------

// The cursor over one expression's text, which it cuts (a zero where each separator stood). At the
// end of a statement the tokenizer delivers the terminator "#T" once, as if the text ended with it.
struct Tokenizer {
  char* cursor;      // nullptr: the text is used up
  bool terminate;    // the terminator is still to come
};

// p is at the quote that opens a quoted run; the character after the run (the text's zero when the
// run closes the text), or nullptr when the run is not closed. A doubled quote stays inside the run.
char* skip_quoted_run(char* p) {
  for (++p;;) {
    char* q = std::strchr(p, '\'');
    if (!q) return nullptr;
    p = q + 1;
    if (*p != '\'') return p;
    ++p;
  }
}

// The entry of the longest separator that begins at p, or -1.
int separator_at(const Separators& s, const char* p) {
  const int8_t* c = s.first[static_cast<unsigned char>(*p)];
  for (int k = 0; k < 8 && c[k] >= 0; ++k) {
    const SeparatorEntry& e = s.entries[c[k]];
    int i = 1;
    while (i < e.len && p[i] == e.text[i]) ++i;
    if (i == e.len) return c[k];
  }
  return -1;
}

// Cuts the next token (quote-aware: separators inside '...' do not cut); *sep gets the entry that
// ended it, kEnd (or the terminator) at the end of the text. False when the text is used up.
bool cut_token(Tokenizer& t, const Separators& s, int* sep, char** token, size_t* token_len) {
  char* start = t.cursor;
  if (!start) return false;
  for (char* p = start;;) {
    while (!s.stops[static_cast<unsigned char>(*p)]) ++p;   // plain text
    if (*p == '\'' && !(p = skip_quoted_run(p))) break;
    int best = *p ? separator_at(s, p) : -1;
    if (best >= 0) {
      t.cursor = p + s.entries[best].len;
      *p = 0;
      *sep = best;
    } else if (*p == 0 || !*++p) {
      if (*p == 0 && p == start && !t.terminate) break;   // nothing after the last separator
      t.cursor = p;
      *sep = t.terminate ? kTerminator : kEnd;
      t.terminate = false;
    } else {
      continue;
    }
    *token = start;
    *token_len = p - start;
    return true;
  }
  t.cursor = nullptr;
  return false;
}

// ---- stacks and frames --------------------------------------------------------------------

constexpr size_t kStackStep = 16;
constexpr size_t kFrameStep = 4;

// Keeps one slot free above the top: reduce_one builds its arguments there.
bool stack_push(EvalState& ev, int op, const Value& operand) {
  if (ev.depth + 1 >= ev.stack_capacity) {
    size_t capacity = next_capacity(ev.stack_capacity, kStackStep);
    void* grown_operands = std::realloc(ev.operands, capacity * sizeof *ev.operands);
    if (!grown_operands) return false;
    ev.operands = static_cast<Value*>(grown_operands);
    void* grown_operators = std::realloc(ev.operators, capacity);
    if (!grown_operators) return false;
    ev.operators = static_cast<uint8_t*>(grown_operators);
    ev.stack_capacity = static_cast<int>(capacity);
  }
  ev.operators[ev.depth] = static_cast<uint8_t>(op);
  copy_value(ev.operands[ev.depth], operand);
  ++ev.depth;
  return true;
}

Frame* open_frame(EvalState& ev) {
  if (ev.frame_count == ev.frames_made) {
    if (ev.frames_made == ev.frames_capacity) {
      size_t capacity = next_capacity(ev.frames_capacity, kFrameStep);
      void* grown = std::realloc(ev.frames, capacity * sizeof *ev.frames);
      if (!grown) return nullptr;
      ev.frames = static_cast<Frame**>(grown);
      ev.frames_capacity = static_cast<int>(capacity);
    }
    Frame* f = static_cast<Frame*>(std::malloc(sizeof(Frame)));
    if (!f) return nullptr;
    ev.frames[ev.frames_made++] = f;
  }
  Frame* f = ev.frames[ev.frame_count++];
  f->count = 0;
  return f;
}

// ---- the engine ---------------------------------------------------------------------------

// Records why the evaluation failed. When even the reason cannot be stored, it is "out of
// memory", which needs no storage: the failure is never lost.
void fail(EvalState& ev, const char* format, ...) __attribute__((format(printf, 2, 3)));
void fail(EvalState& ev, const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list again;
  va_copy(again, args);
  int n = std::vsnprintf(nullptr, 0, format, args);
  va_end(args);
  if (n >= 0 && ev.error_text.reserve(n)) {
    std::vsnprintf(ev.error_text.data, n + 1, format, again);
    ev.error_text.size = n;
    ev.failure = ev.error_text.data;
  } else {
    ev.failure = kWhyNoMemory;
  }
  va_end(again);
}

void zero_value(Value& v) {
  std::memset(&v, 0, offsetof(Value, data) + 8);
  v.name[0] = 0;
  v.record = 0;
}

// Reads a literal number: only digits is an integer (saturating), a token with "." and the
// decimal syntax digits [. digits] [e digits] is a float. False for anything else.
bool read_number(const char* t, Value& out) {
  const char* d = t;
  int64_t n = 0;
  for (; *d >= '0' && *d <= '9'; ++d) {
    if (n <= INT32_MAX) n = n * 10 + (*d - '0');
  }
  if (*d != '.' && (*d || d == t)) return false;   // neither all digits nor a candidate float
  if (!*d) {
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

void eval_expr(Context& cx, Tokenizer tok, int nest, Value& result);

bool append_to_frame(EvalState& ev, Frame* f, const Value& v) {
  if (f->count == kFrameSlots) {
    fail(ev, kWhyTooManyArguments, kFrameSlots - 1);
    return false;
  }
  copy_value(f->slots[f->count++], v);
  return true;
}

// True when resolve_operand found the operand. A memory failure is recorded here; the message for
// a missing operand is the caller's.
bool found_operand(EvalState& ev, Status found) {
  if (found == Status::no_memory) fail(ev, kWhyNoMemory);
  return found == Status::done;
}

// name[index]: the element named "%s[%d]" with the integer data of the frame's first value
// (whatever its kind; an empty index is 0), made if its array exists.
bool read_element(Context& cx, const char* name, int nest, const Frame* f, Value& current) {
  EvalState& ev = cx.eval;
  int32_t index = 0;
  if (f->count > 0) std::memcpy(&index, &f->slots[0].data, sizeof index);
  char number[16];
  std::snprintf(number, sizeof number, "[%d]", index);
  TextBuffer& element = ev.element[nest];
  if (!element.assign(name) || !element.append(number)) {
    fail(ev, kWhyNoMemory);
    return false;
  }
  Value v;
  zero_value(v);
  Status found = resolve_operand(cx, element.c_str(), v);
  if (!found_operand(ev, found)) {
    if (found == Status::failed) fail(ev, kWhyUnknownArray, name, element.c_str());
    return false;
  }
  set_name(v, element.c_str());
  copy_value(current, v);
  return true;
}

// The closing bracket of a call or index whose text follows the opening one at rest; nullptr after
// the failure's reason when there is none.
char* closing_bracket(EvalState& ev, char* rest, char open, char close) {
  char* p = rest;
  for (int level = 1; *p; ++p) {
    if (*p == open) ++level;
    else if (*p == close && --level == 0) return p;
  }
  fail(ev, kWhyCloseExpected, close);
  return nullptr;
}

// Evaluates the argument or index text [from, to) into the open frame: its values and a trailing 0.
bool fill_frame(Context& cx, const char* from, const char* to, int nest) {
  if (from == to) return true;
  TextBuffer& args = cx.eval.args[nest];
  if (!args.assign(from, to - from) || !args.append(",0", 2)) {
    fail(cx.eval, kWhyNoMemory);
    return false;
  }
  Value ignored;
  eval_expr(cx, Tokenizer{args.data, false}, nest + 1, ignored);
  return !cx.eval.failure;
}

// A call name(...) or an index name[...] whose opening bracket the tokenizer just cut. On success
// the current operand holds the result and the tokenizer goes on after the closing bracket.
bool call_or_index(Context& cx, Tokenizer& tok, const char* name, bool is_call, Value& current, int nest) {
  EvalState& ev = cx.eval;
  char empty[1] = {0};
  char* rest = tok.cursor ? tok.cursor : empty;
  char* close = closing_bracket(ev, rest, is_call ? '(' : '[', is_call ? ')' : ']');
  if (!close) return false;
  if (nest >= kMaxNest) {
    fail(ev, kWhyNestedTooDeeply, kMaxNest);
    return false;
  }
  Frame* f = open_frame(ev);
  if (!f) {
    fail(ev, kWhyNoMemory);
    return false;
  }
  if (!fill_frame(cx, rest, close, nest)) return false;
  Status called = Status::done;
  if (is_call) {
    zero_value(current);
    called = apply_operator(cx, name, current, f->count > 0 ? f->count - 1 : 0, f->slots);
  } else if (!read_element(cx, name, nest, f, current)) {
    return false;
  }
  --ev.frame_count;
  tok.cursor = close + 1;
  if (called == Status::no_memory) fail(ev, kWhyNoMemory);
  else if (called != Status::done) fail(ev, kWhyFunctionFailed, name);
  return called == Status::done;
}

bool is_prefix(const Separators& s, int op) { return op == s.neg || op == s.pos || op == s.bang; }

// Applies the operator popped from the stack to its stored operand (operands[at], free now) and
// the current operand. The arguments are built in place: the stored operand and, in the slot above
// it, a copy of the current operand; the result goes straight into the current operand.
bool reduce_one(Context& cx, int op, int at, Value& current) {
  EvalState& ev = cx.eval;
  const Separators& s = ev.separators;
  Value& stored = ev.operands[at];
  if (op == kComma) {
    if (ev.frame_count == 0) {
      fail(ev, kWhyUnexpectedComma);
      return false;
    }
    Frame* f = ev.frames[ev.frame_count - 1];
    if (f->count == 0 && !append_to_frame(ev, f, stored)) return false;
    return append_to_frame(ev, f, current);
  }
  const SeparatorEntry& e = s.entries[op];
  if (is_prefix(s, op)) {
    copy_value(stored, current);
  } else {
    if (op == s.assign) {
      set_text(stored, stored.name);
      stored.name[0] = 0;
    }
    copy_value(ev.operands[at + 1], current);
  }
  zero_value(current);
  Status applied = e.op ? e.op->apply(cx, &stored, current) : Status::failed;   // "[" or "#T" stacked: no operator
  if (applied == Status::no_memory) fail(ev, kWhyNoMemory);
  else if (applied != Status::done) fail(ev, kWhyOperatorFailed, e.text);
  return applied == Status::done;
}

// The quotes of the whole text must pair up and its parentheses balance in number.
bool balanced(EvalState& ev, const char* text) {
  const uint8_t* stops = ev.separators.stops;
  int quotes = 0, parens = 0;
  for (const char* p = text;; ++p) {
    while (!(stops[static_cast<unsigned char>(*p)] & (kStopQuote | kStopParenthesis | kStopEnd))) ++p;
    if (!*p) break;
    if (*p == '\'') ++quotes;
    else if (*p == '(') ++parens;
    else if (*p == ')') --parens;
  }
  if (quotes % 2) {
    fail(ev, kWhyQuotes);
    return false;
  }
  if (parens) {
    fail(ev, kWhyParentheses);
    return false;
  }
  return true;
}

// An operand token (trimmed, not empty): a quoted string, a number, or what resolve_operand makes
// of it (a variable's value or a reference), named after the token.
bool read_operand(Context& cx, const char* token, Value& current) {
  zero_value(current);
  if (token[0] == '\'') {
    unquote(token, current);
    current.name[0] = 0;
    return true;
  }
  if (read_number(token, current)) return true;
  Status found = resolve_operand(cx, token, current);
  if (!found_operand(cx.eval, found)) {
    if (found == Status::failed) fail(cx.eval, kWhyNoOperand, token);
    return false;
  }
  set_name(current, token);   // at most 31 of its characters
  return true;
}

// Reduces the stack above base for separator sep: applies every stored operator that binds at
// least as tightly. *closed tells that sep was a ")" that closed a "(".
bool reduce(Context& cx, int sep, int base, Value& current, bool* closed) {
  EvalState& ev = cx.eval;
  const Separators& s = ev.separators;
  *closed = false;
  while (ev.depth > base) {
    int top = ev.operators[ev.depth - 1];
    int n_prec = s.entries[sep].prec, t_prec = s.entries[top].prec;
    if (n_prec > t_prec || (n_prec == t_prec && s.entries[top].right)) break;
    --ev.depth;
    if (top == kLParen) {
      if (sep == kRParen) {
        *closed = true;
        return true;
      }
      continue;   // a "(" that this separator does not close is dropped
    }
    if (!reduce_one(cx, top, ev.depth, current)) return false;
  }
  return true;
}

// Cuts the next token, trimmed; false at the end of the text.
bool next_token(Tokenizer& tok, const Separators& s, int* sep, char** token, size_t* n) {
  if (!cut_token(tok, s, sep, token, n)) return false;
  while (*n > 0 && is_space((*token)[*n - 1])) (*token)[--*n] = 0;
  while (is_space(**token)) ++*token, --*n;
  return true;
}

// One separator and the operand before it: reduce what binds at least as tightly, then stack the
// separator. False after the failure's reason.
bool take_separator(Context& cx, int sep, int base, Value& current, bool* seen) {
  EvalState& ev = cx.eval;
  const Separators& s = ev.separators;
  if (!*seen && (sep == s.minus || sep == s.plus)) sep = sep == s.minus ? s.neg : s.pos;
  bool closed = false;
  if (sep != kLParen && !is_prefix(s, sep) && !reduce(cx, sep, base, current, &closed)) return false;
  if (closed) return true;
  if (sep == kRParen) {
    if (ev.depth > base) return true;
    fail(ev, kWhyUnexpectedClose);
    return false;
  }
  if (!stack_push(ev, sep, current)) {
    fail(ev, kWhyNoMemory);
    return false;
  }
  *seen = false;
  return true;
}

// The engine over one expression's text. The result goes to result (the integer 0 after a
// failure, with the failure's reason recorded).
void eval_expr(Context& cx, Tokenizer tok, int nest, Value& result) {
  EvalState& ev = cx.eval;
  ev.failure = nullptr;
  const int base = ev.depth;
  const int frames_base = ev.frame_count;
  Value current;
  zero_value(current);
  bool seen = false;   // an operand is waiting for its operator
  bool ok = balanced(ev, tok.cursor);
  int sep = kEnd;
  char* token = nullptr;
  size_t n = 0;
  while (ok && next_token(tok, ev.separators, &sep, &token, &n)) {
    if (n && (sep == kLParen || sep == kLBracket)) {
      ok = call_or_index(cx, tok, token, sep == kLParen, current, nest);
      seen = true;
      continue;
    }
    if (n && seen) {
      fail(ev, kWhyUnexpectedValue, token);
      ok = false;
    } else if (n) {
      ok = read_operand(cx, token, current);
      seen = true;
    }
    ok = ok && take_separator(cx, sep, base, current, &seen);
  }
  zero_value(result);
  if (!ev.failure && ev.depth > base) copy_value(result, ev.operands[base]);   // the value pushed with the first operator
  if (ev.failure) ev.frame_count = frames_base;
  ev.depth = base;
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

Status eval_line(Context& cx, char* text, Value& out) {
  EvalState& ev = cx.eval;
  if (!ev.separators_ready) {
    compile(ev.separators);
    ev.separators_ready = true;
  }
  zero_value(out);
  eval_expr(cx, Tokenizer{text, true}, 0, out);
  if (ev.failure) {
    diag(cx, kMsgEvalFailed, ev.failure);
    return Status::failed;
  }
  return Status::done;
}

Status eval(Context& cx, const char* text, Value& out) {
  if (!cx.eval.working.assign(text)) {
    diag(cx, kMsgEvalFailed, kWhyNoMemory);
    return Status::failed;
  }
  return eval_line(cx, cx.eval.working.data, out);
}

void release_evaluator(EvalState& ev) {
  std::free(ev.operands);
  std::free(ev.operators);
  for (int i = 0; i < ev.frames_made; ++i) std::free(ev.frames[i]);
  std::free(ev.frames);
  for (TextBuffer& b : ev.args) b.release();
  for (TextBuffer& b : ev.element) b.release();
  ev.error_text.release();
  ev.working.release();
  ev.operands = nullptr;
  ev.operators = nullptr;
  ev.frames = nullptr;
  ev.depth = ev.stack_capacity = ev.frame_count = ev.frames_made = ev.frames_capacity = 0;
  ev.failure = nullptr;
}
