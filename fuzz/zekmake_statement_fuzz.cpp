// zekmake_statement_fuzz.cpp -- the tokenizer, the evaluator and the statement processor on one
// arbitrary statement: eval on the text, then process_line on it (as a cleaned line would arrive),
// over a few variables of each kind. The source holds nothing further, so a jump searches to its
// end at once; the platform is inert (zekmake_inert.cpp). Run with -close_fd_mask=3.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/statements.h"
#include "tests/test_context.h"

namespace {

void add_variables(Context& cx) {
  Value v;
  memset(&v, 0, sizeof v);
  set_int(v, 42);
  add_var(cx, "i", v);
  add_var(cx, "a[0]", v);
  set_int(v, -7);
  add_var(cx, "a[3]", v);
  set_float(v, 2.5);
  add_var(cx, "f", v);
  set_text(v, "text 'q' \"d\"");
  add_var(cx, "s", v);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static FILE* empty = fopen("/dev/null", "r");
  char* text = static_cast<char*>(malloc(size + 1));
  memcpy(text, data, size);
  text[size] = 0;
  TestContext cx;   // a fresh run, started as a run starts: nothing to reset by hand
  cx.reader.source = empty;
  add_variables(cx);

  Value out;
  memset(&out, 0, sizeof out);
  Status ok = eval(cx, text, out);
  if (ok != Status::done && ok != Status::failed) abort();
  if (ok == Status::done && out.kind == Kind::string && !memchr(out.data.s, 0, kValueTextSize)) abort();
  process_line(cx, text);
  free(text);   // the context is released as a run ends, when it goes out of scope
  return 0;
}
