// statements.cpp -- process_line and the statement forms: empty lines, labels, if/else, goto,
// declarations and expression statements.
#include "core/statements.h"

#include <cstring>

#include "core/context.h"
#include "core/messages.h"
#include "core/text.h"

namespace {

constexpr size_t kWordMax = 255;

struct WordChars {
  bool is[256];
};
constexpr WordChars word_chars() {
  WordChars w{};
  for (int c = 0; c < 256; ++c) w.is[c] = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
  return w;
}
constexpr WordChars kWordChars = word_chars();   // letters, digits and "_"

bool is_word_char(char c) { return kWordChars.is[static_cast<unsigned char>(c)]; }
char* skip_space(char* p) {
  while (is_space(*p)) ++p;
  return p;
}

// ---- declarations ------------------------------------------------------------------------------

struct Declaration {
  const char* word;
  Kind kind;
  bool array;
};

constexpr Declaration kDeclarations[] = {
    {"defint", Kind::integer, false},    {"deffloat", Kind::floating, false},   {"defstr", Kind::string, false},
    {"definta", Kind::integer, true},    {"deffloata", Kind::floating, true},   {"defstra", Kind::string, true},
};
static_assert(sizeof kDeclarations / sizeof kDeclarations[0] == 6, "six declaration statements");

// The next name of a declaration list at *cursor, cut out in place; nullptr when the list ends.
// Names are divided by single blanks (two in a row enclose an empty name). A quoted run belongs to
// its name, blanks and all; the list ends inside an unclosed run, and at a run that ends the text.
char* next_name(char** cursor) {
  char* start = *cursor;
  if (!*start) return nullptr;
  for (char* p = start;; ++p) {
    if (*p == '\'') {
      for (++p;; p += 2) {   // a doubled quote stays inside the run
        p = std::strchr(p, '\'');
        if (!p) return nullptr;
        if (p[1] != '\'') break;
      }
      if (!*++p) return nullptr;
    }
    if (*p == ' ') {
      *p = 0;
      *cursor = p + 1;
      return start;
    }
    if (!p[1]) {
      *cursor = p + 1;
      return start;
    }
  }
}

// Declares one name with the cleared value fresh, as element 0 of an array when array is set.
Status declare(Context& cx, const char* name, const Value& fresh, bool array) {
  char element[kValueNameSize];
  if (array && !element0_name(name, std::strlen(name), element)) {   // refused, as add_var refuses
    diag_numbered(cx, kMsgNameTooLong, name, "[0]", kValueNameMax, cx.line_pos);
    return Status::failed;
  }
  return add_var(cx, array ? element : name, fresh);
}

// A declaration statement: every name of text (which it cuts up) is declared with kind and a
// cleared value. A refused name fails the statement once the others are declared; memory ends it.
Status declare_list(Context& cx, char* text, Kind kind, bool array) {
  Value fresh;
  std::memset(&fresh, 0, sizeof fresh);
  fresh.kind = kind;
  Status outcome = Status::done;
  for (char* name = next_name(&text); name; name = next_name(&text)) {
    if (!*name) continue;
    Status declared = declare(cx, name, fresh, array);
    if (declared == Status::no_memory) return declared;
    if (declared == Status::failed) outcome = declared;
  }
  return outcome;
}

// ---- statements --------------------------------------------------------------------------------

// The leading run of letters, digits and "_" of text: its length, at most 255 (with the message).
size_t word_length(Context& cx, const char* text) {
  size_t n = 0;
  while (is_word_char(text[n])) {
    if (n == kWordMax) {
      diag_numbered(cx, kMsgWordTooLong, cx.line_pos);
      break;
    }
    ++n;
  }
  return n;
}

bool word_is(const char* text, size_t n, const char* word) { return str_eq_n(text, n, word); }

// A goto, a declaration or an expression; its first word is text[0..n).
Status process_statement(Context& cx, char* text, size_t n) {
  if (text[0] == 'g' && word_is(text, n, "goto")) {
    char* operand = skip_space(text + n);
    Status jump = jump_to_label(cx, operand);
    if (jump == Status::failed) diag(cx, kMsgLabelNotFound, operand);
    return jump;
  }
  if (text[0] == 'd') {
    for (const Declaration& d : kDeclarations) {
      if (word_is(text, n, d.word)) return declare_list(cx, skip_space(text + n), d.kind, d.array);
    }
  }
  Value ignored;
  return eval_line(cx, text, ignored);
}

Status process_statement(Context& cx, char* text) { return process_statement(cx, text, word_length(cx, text)); }

// Cuts the condition of an "if" out of the text after the word: p becomes the condition, the
// result is the text after its ")". nullptr after the message when the parentheses are missing.
char* cut_condition(Context& cx, char** p) {
  char* q = skip_space(*p);
  if (*q != '(') {
    diag_numbered(cx, kMsgMissingOpen, cx.line_pos);
    return nullptr;
  }
  *p = ++q;
  for (int level = 1; *q; ++q) {
    if (*q == '(') ++level;
    else if (*q == ')' && --level == 0) break;
  }
  if (!*q) {
    diag_numbered(cx, kMsgMissingClose, cx.line_pos);
    return nullptr;
  }
  *q = 0;
  return q + 1;
}

// The condition's value as a truth: false after the message when it fails or is a string.
bool test_condition(Context& cx, char* condition, int32_t* yes) {
  Value value;
  if (eval_line(cx, condition, value) != Status::done) return false;
  if (value.kind == Kind::string) {
    diag_numbered(cx, kMsgBadCondition, cx.line_pos);
    return false;
  }
  *yes = value.kind == Kind::floating ? truncate_to_int(value.data.f) : value.data.i;
  return true;
}

// The conditional: "if" (condition) command [" else " command]. p is just after the word "if".
Status process_if(Context& cx, char* p) {
  char* after = cut_condition(cx, &p);   // the text after the ")", where " else " is looked for
  if (!after) return Status::failed;
  char* command = skip_space(after);
  if (!*command) {
    diag_numbered(cx, kMsgMissingIfCommand, cx.line_pos);
    return Status::failed;
  }
  int32_t yes;
  if (!test_condition(cx, p, &yes)) return Status::failed;
  char* otherwise = find_last(after, " else ");
  if (otherwise) {
    if (otherwise < command) command = otherwise;   // " else " right after the ")": no first command
    *otherwise = 0;
    otherwise = skip_space(otherwise + 6);
    if (!*otherwise) {
      diag_numbered(cx, kMsgMissingElseCommand, cx.line_pos);
      return Status::failed;
    }
  }
  if (yes) return process_statement(cx, command);
  return otherwise ? process_statement(cx, otherwise) : Status::done;
}

Status run_line(Context& cx, char* text) {
  if (text[0] == ':') return process_label(cx, text);
  size_t n = word_length(cx, text);
  return text[0] == 'i' && word_is(text, n, "if") ? process_if(cx, text + n) : process_statement(cx, text, n);
}

}  // namespace

size_t get_word(Context& cx, char* dest, const char* text) {
  size_t n = word_length(cx, text);
  std::memcpy(dest, text, n);
  dest[n] = 0;
  return n;
}

Status process_line(Context& cx, char* text) {
  if (!*text) return Status::done;
  Status ran = run_line(cx, text);
  if (ran == Status::no_memory) {
    diag_numbered(cx, kMsgLineNoMemory, cx.line_pos);
    return Status::failed;
  }
  return ran;
}
