// zekmake_script_fuzz.cpp -- the whole interpreter on random scripts: the input is the script
// file, run by zekmake_main with two arguments, with the platform replaced by inert stand-ins
// (zekmake_inert.cpp). A script may loop forever by design, so a run stops (as exit would) after
// a budget of lines; everything else -- the shutdown order, the release of every table -- runs as
// in the shipped program. Run with -close_fd_mask=3: the script's output is of no interest.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "core/context.h"
#include "entry.h"

extern "C" Status __real__Z12process_lineR7ContextPc(Context& cx, char* text);

namespace {
int script_fd = -1;
char script_path[64];
long lines_run = 0;
constexpr long kLineBudget = 2000;
}  // namespace

// process_line, counted: the main loop's only way into a statement (linked with --wrap).
extern "C" Status __wrap__Z12process_lineR7ContextPc(Context& cx, char* text) {
  if (++lines_run > kLineBudget) {
    cx.stop_flag = true;
    return Status::done;
  }
  return __real__Z12process_lineR7ContextPc(cx, text);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (script_fd < 0) {
    script_fd = memfd_create("script.zek", 0);
    if (script_fd < 0) abort();
    snprintf(script_path, sizeof script_path, "/proc/self/fd/%d", script_fd);
  }
  if (ftruncate(script_fd, 0) != 0 || pwrite(script_fd, data, size, 0) != (ssize_t)size) abort();
  char program[] = "zekmake", option[] = "-v", extra[] = "two words";
  char* argv[] = {program, script_path, option, extra, nullptr};
  lines_run = 0;   // the budget is the harness's own; the run itself starts fresh
  int code = zekmake_main(4, argv);
  if (code != 0 && code != 1) abort();
  return 0;
}
