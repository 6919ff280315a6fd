// statements.cpp -- process_line and the statement forms: empty lines, labels, if/else, goto,
// declarations and expression statements.
#include "core/statements.h"

#include <cstring>

#include "core/evaluator.h"
#include "core/labels.h"
#include "core/messages.h"
#include "core/reader.h"
#include "core/status.h"
#include "core/text.h"
#include "core/values.h"

namespace {

constexpr size_t kWordMax = 255;

bool is_word_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}
char* skip_space(char* p) {
  while (is_space(*p)) ++p;
  return p;
}

Status done_if(bool ok) { return ok ? Status::DONE : Status::FAILED; }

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
Status declare(const char* name, const Value& fresh, bool array) {
  char element[kValueNameSize];
  if (array && !element0_name(name, std::strlen(name), element)) {   // refused, as add_var refuses
    diag(kMsgNameTooLong, name, "[0]", kValueNameMax, line_pos);
    return Status::FAILED;
  }
  int stored = add_var(array ? element : name, fresh);
  if (stored == ADD_VAR_NO_MEMORY) return Status::NO_MEMORY;
  return done_if(stored >= 0);
}

// A declaration statement: every name of text (which it cuts up) is declared with kind and a
// cleared value. A refused name fails the statement once the others are declared; memory ends it.
Status declare_list(char* text, Kind kind, bool array) {
  Value fresh;
  std::memset(&fresh, 0, sizeof fresh);
  fresh.kind = kind;
  Status outcome = Status::DONE;
  for (char* name = next_name(&text); name; name = next_name(&text)) {
    if (!*name) continue;
    Status declared = declare(name, fresh, array);
    if (declared == Status::NO_MEMORY) return declared;
    if (declared == Status::FAILED) outcome = declared;
  }
  return outcome;
}

// ---- statements --------------------------------------------------------------------------------

// A goto, a declaration or an expression.
Status process_statement(char* text) {
  char word[kWordMax + 1];
  size_t n = get_word(word, text);
  char* operand = skip_space(text + n);
  if (str_eq(word, "goto")) {
    Jump jump = jump_to_label(operand);
    if (jump == Jump::NOT_FOUND) diag(kMsgLabelNotFound, operand);
    return jump == Jump::FOUND ? Status::DONE : jump == Jump::NO_MEMORY ? Status::NO_MEMORY : Status::FAILED;
  }
  for (const Declaration& d : kDeclarations) {
    if (word[0] == 'd' && str_eq(word, d.word)) return declare_list(operand, d.kind, d.array);
  }
  Value ignored;
  return done_if(eval(text, ignored) != 0);
}

// Cuts the condition of an "if" out of the text after the word: p becomes the condition, the
// result is the text after its ")". nullptr after the message when the parentheses are missing.
char* cut_condition(char** p) {
  char* q = skip_space(*p);
  if (*q != '(') {
    diag(kMsgMissingOpen, line_pos);
    return nullptr;
  }
  *p = ++q;
  for (int level = 1; *q; ++q) {
    if (*q == '(') ++level;
    else if (*q == ')' && --level == 0) break;
  }
  if (!*q) {
    diag(kMsgMissingClose, line_pos);
    return nullptr;
  }
  *q = 0;
  return q + 1;
}

// The condition's value as a truth: false after the message when it fails or is a string.
bool test_condition(const char* condition, int32_t* yes) {
  Value value;
  if (!eval(condition, value)) return false;
  if (value.kind == Kind::string) {
    diag(kMsgBadCondition, line_pos);
    return false;
  }
  *yes = value.kind == Kind::floating ? truncate_to_int(value.data.f) : value.data.i;
  return true;
}

// The conditional: "if" (condition) command [" else " command]. p is just after the word "if".
Status process_if(char* p) {
  char* after = cut_condition(&p);   // the text after the ")", where " else " is looked for
  if (!after) return Status::FAILED;
  char* command = skip_space(after);
  if (!*command) {
    diag(kMsgMissingIfCommand, line_pos);
    return Status::FAILED;
  }
  int32_t yes;
  if (!test_condition(p, &yes)) return Status::FAILED;
  char* otherwise = find_last(after, " else ");
  if (otherwise) {
    if (otherwise < command) command = otherwise;   // " else " right after the ")": no first command
    *otherwise = 0;
    otherwise = skip_space(otherwise + 6);
    if (!*otherwise) {
      diag(kMsgMissingElseCommand, line_pos);
      return Status::FAILED;
    }
  }
  if (yes) return process_statement(command);
  return otherwise ? process_statement(otherwise) : Status::DONE;
}

Status run_line(char* text) {
  if (text[0] == ':') return process_label(text) ? Status::DONE : Status::NO_MEMORY;
  char word[kWordMax + 1];
  size_t n = get_word(word, text);
  return str_eq(word, "if") ? process_if(text + n) : process_statement(text);
}

}  // namespace

size_t get_word(char* dest, const char* text) {
  size_t n = 0;
  while (is_word_char(text[n])) {
    if (n == kWordMax) {
      diag(kMsgWordTooLong, line_pos);
      break;
    }
    dest[n] = text[n];
    ++n;
  }
  dest[n] = 0;
  return n;
}

int process_line(char* text) {
  if (!*text) return 1;
  Status ran = run_line(text);
  if (ran == Status::FAILED) return 0;
  if (ran == Status::NO_MEMORY || fatal_flag) {
    diag(kMsgLineNoMemory, line_pos);
    return 0;
  }
  return 1;
}
