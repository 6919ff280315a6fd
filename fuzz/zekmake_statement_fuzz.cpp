// zekmake_statement_fuzz.cpp -- the tokenizer, the evaluator and the statement processor on one
// arbitrary statement: eval on the text, then process_line on it (as a cleaned line would arrive),
// over a few variables of each kind. The source holds nothing further, so a jump searches to its
// end at once; the platform is inert (zekmake_inert.cpp). Run with -close_fd_mask=3.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "builtins/builtin.h"
#include "core/evaluator.h"
#include "core/labels.h"
#include "core/reader.h"
#include "core/statements.h"
#include "core/values.h"

namespace {

void add_variables() {
  Value v;
  memset(&v, 0, sizeof v);
  set_int(v, 42);
  add_var("i", v);
  add_var("a[0]", v);
  set_int(v, -7);
  add_var("a[3]", v);
  set_float(v, 2.5);
  add_var("f", v);
  set_text(v, "text 'q' \"d\"");
  add_var("s", v);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static FILE* empty = fopen("/dev/null", "r");
  char* text = static_cast<char*>(malloc(size + 1));
  memcpy(text, data, size);
  text[size] = 0;
  line_pos = 1;
  stop_flag = fatal_flag = 0;
  open_source(empty);
  call_builtin("_init", nullptr, 0, nullptr);
  add_variables();

  Value out;
  memset(&out, 0, sizeof out);
  int ok = eval(text, out);
  if (ok != 0 && ok != 1) abort();
  if (ok && out.kind == Kind::string && !memchr(out.data.s, 0, kValueTextSize)) abort();
  memcpy(text, data, size);  // eval may cut the text up
  text[size] = 0;
  process_line(text);

  call_builtin("_quit", nullptr, 0, nullptr);
  release_lines();
  release_labels();
  release_vars();
  release_evaluator();
  open_source(nullptr);
  free(text);
  return 0;
}
