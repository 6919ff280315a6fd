// statements.cpp -- process_line and process_statement: empty lines, labels, if/else, goto,
// declarations and expression statements.
#include "core/statements.h"

#include <cstring>

#include "core/evaluator.h"
#include "core/labels.h"
#include "core/reader.h"
#include "core/text.h"
#include "core/values.h"

namespace {

constexpr size_t WORD_MAX = 255;

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
bool is_word_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}
char* skip_space(char* p) {
  while (is_space(*p)) ++p;
  return p;
}

struct Declaration {
  const char* word;
  uint32_t kind;
  bool array;
};

constexpr Declaration kDeclarations[] = {
    {"defint", KIND_INT, false},    {"deffloat", KIND_FLOAT, false},   {"defstr", KIND_STRING, false},
    {"definta", KIND_INT, true},    {"deffloata", KIND_FLOAT, true},   {"defstra", KIND_STRING, true},
};

// The conditional: "if" (condition) command [" else " command]. p is just after the word "if".
int process_if(char* p) {
  p = skip_space(p);
  if (*p != '(') {
    diag("missing '(' at line %d\n", line_pos);
    return 0;
  }
  char* condition = ++p;
  for (int level = 1; *p; ++p) {
    if (*p == '(') ++level;
    else if (*p == ')' && --level == 0) break;
  }
  if (!*p) {
    diag("missing ')' at line %d\n", line_pos);
    return 0;
  }
  *p = 0;
  char* after = p + 1;   // the text after the ")", where " else " is looked for
  char* command = skip_space(after);
  if (!*command) {
    diag("missing command for `if' at line %d\n", line_pos);
    return 0;
  }
  Value value;
  if (!eval(condition, value)) return 0;
  if (value.kind == KIND_STRING) {
    diag("bad result value at line %d\n", line_pos);
    return 0;
  }
  int32_t yes = value.kind == KIND_FLOAT ? truncate_to_int(value.data.f) : value.data.i;
  char* otherwise = find_last(after, " else ");
  if (otherwise) {
    if (otherwise < command) command = otherwise;   // " else " right after the ")": no first command
    *otherwise = 0;
    otherwise = skip_space(otherwise + 6);
    if (!*otherwise) {
      diag("missing command for `else' at line %d\n", line_pos);
      return 0;
    }
  }
  if (yes) return process_statement(command);
  return otherwise ? process_statement(otherwise) : 1;
}

}  // namespace

size_t get_word(char* dest, const char* text) {
  size_t n = 0;
  while (is_word_char(text[n])) {
    if (n == WORD_MAX) {
      diag("get_word: word is too long (max 255 chars), truncated (at line %d)\n", line_pos);
      break;
    }
    dest[n] = text[n];
    ++n;
  }
  dest[n] = 0;
  return n;
}

int process_statement(char* text) {
  char word[WORD_MAX + 1];
  size_t n = get_word(word, text);
  char* operand = skip_space(text + n);
  if (str_eq(word, "goto")) {
    if (jump_to_label(operand)) return 1;
    diag("label %s not found\n", operand);
    return 0;
  }
  for (const Declaration& d : kDeclarations) {
    if (word[0] == 'd' && str_eq(word, d.word)) return declare_list(operand, d.kind, d.array);
  }
  Value ignored;
  return eval(text, ignored);
}

int process_line(char* text) {
  if (!*text) return 1;
  if (text[0] == ':') {
    process_label(text);
  } else {
    char word[WORD_MAX + 1];
    size_t n = get_word(word, text);
    int ok = str_eq(word, "if") ? process_if(text + n) : process_statement(text);
    if (!ok) return 0;
  }
  if (fatal_flag) {
    diag("process_line: memory allocation error (at line %d)\n", line_pos);
    return 0;
  }
  return 1;
}
