// flow.cpp -- jmp, call and ret over a call stack of 32 return points, push and pop over the value
// stack, exit, pause, and _init/_quit over the state of every family (kLibraryStates).
#include "builtins/flow.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/messages.h"
#include "core/text.h"
#include "platform/platform.h"

namespace {

constexpr size_t kValueStep = 16;

// A jump to the label of the call's first argument; false after the message (a reader failure on
// the way has written its own).
bool jump(const BuiltinCall& c, const char* failed_message) {
  Status j = jump_to_label(c.cx, c.args[0].data.s);
  if (j == Status::failed) diag(c.cx, failed_message, c.args[0].data.s);
  return j == Status::done;
}

}  // namespace

void value_stack_reset(Library& lib) {
  lib.value_count = 0;
  lib.call_depth = 0;
}

void value_stack_release(Library& lib) {
  std::free(lib.values);
  lib.values = nullptr;
  lib.value_count = lib.value_capacity = 0;
  lib.call_depth = 0;
}

Status bi_jmp(const BuiltinCall& c) { return done_if(jump(c, kMsgJmpFailed)); }

Status bi_call(const BuiltinCall& c) {
  Library& lib = library(c);
  if (lib.call_depth == kCallStackSize) {
    diag_numbered(c.cx, kMsgCallTooDeep, kCallStackSize, c.cx.line_pos);
    return Status::failed;
  }
  int32_t back = c.cx.line_pos;
  if (!jump(c, kMsgCallFailed)) return Status::failed;
  lib.call_stack[lib.call_depth++] = back;
  return Status::done;
}

Status bi_ret(const BuiltinCall& c) {
  Library& lib = library(c);
  if (lib.call_depth == 0) {
    diag_numbered(c.cx, kMsgRetWithoutCall, c.cx.line_pos);
    return Status::failed;
  }
  c.cx.line_pos = lib.call_stack[--lib.call_depth];
  return Status::done;
}

// Every argument or none: a value that cannot be stored fails the line as a memory failure, and the
// values of the call pushed before it are taken back.
Status bi_push(const BuiltinCall& c) {
  Library& lib = library(c);
  if (lib.value_capacity - lib.value_count < static_cast<size_t>(c.count)) {
    size_t capacity = lib.value_capacity;
    while (capacity - lib.value_count < static_cast<size_t>(c.count)) capacity = next_capacity(capacity, kValueStep);
    void* grown = std::realloc(lib.values, capacity * sizeof *lib.values);
    if (!grown) return Status::no_memory;
    lib.values = static_cast<Stacked*>(grown);
    lib.value_capacity = capacity;
  }
  for (int i = 0; i < c.count; ++i) {
    Stacked& top = lib.values[lib.value_count++];
    top.kind = c.args[i].kind;
    std::memcpy(top.data, &c.args[i].data, sizeof top.data);
  }
  return Status::done;
}

Status bi_pop(const BuiltinCall& c) {
  Library& lib = library(c);
  if (lib.value_count == 0) {   // nothing to pop: the integer 0, and no variable changes
    c.ret_int(0);
    return Status::done;
  }
  const Stacked& top = lib.values[--lib.value_count];
  if (c.result) {
    c.result->kind = top.kind;
    std::memcpy(&c.result->data, top.data, sizeof top.data);
  }
  if (Value* var = ref_target(c.cx, c.args[0])) {
    var->kind = top.kind;
    std::memcpy(&var->data, top.data, sizeof top.data);
  }
  return Status::done;
}

Status bi_exit(const BuiltinCall& c) {
  for (int i = 0; i < c.count; ++i) {
    if (c.args[i].kind != Kind::string) continue;
    std::fwrite(c.args[i].data.s, 1, text_length(c.args[i]), stdout);
    std::fputc('\n', stdout);
  }
  c.cx.stop_flag = true;
  return Status::done;
}

Status bi_pause(const BuiltinCall& c) {
  std::fputs(kMsgPause, stdout);
  std::fflush(stdout);
  platform_wait_key(c.cx.reader.source_is_stdin);
  return Status::done;
}

Status bi_init(const BuiltinCall& c) {
  for (const LibraryState& state : kLibraryStates) state.reset(library(c));
  return Status::done;
}

Status bi_quit(const BuiltinCall& c) {
  for (const LibraryState& state : kLibraryStates) state.release(library(c));
  return Status::done;
}
