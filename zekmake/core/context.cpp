// context.cpp -- diagnostics with their location, and the release of the core's part of a context.
#include "core/context.h"

#include <cstdarg>
#include <cstdio>

#include "core/messages.h"

namespace {

void write_message(const char* format, va_list args) {
  std::fflush(stdout);
  std::vfprintf(stderr, format, args);
}

}  // namespace

void diag(Context& cx, const char* format, ...) {
  va_list args;
  va_start(args, format);
  write_message(format, args);
  va_end(args);
  const char* text = cx.running_line > 0 ? stored_line(cx, cx.running_line - 1) : nullptr;
  if (text) std::fprintf(stderr, kMsgLocation, cx.script_name, cx.running_line, text);
}

void diag_numbered(Context&, const char* format, ...) {
  va_list args;
  va_start(args, format);
  write_message(format, args);
  va_end(args);
}

void release_context(Context& cx) {
  release_lines(cx.reader);
  release_labels(cx.labels);
  release_vars(cx.vars);
  release_evaluator(cx.eval);
}
