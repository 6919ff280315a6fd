// flow.cpp -- jmp, call and ret over a call stack of 32 return points, push and pop over the value
// stack, exit, pause, and _init/_quit over the state of every family (kLibraryStates).
#include "builtins/flow.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/messages.h"
#include "platform/platform.h"

namespace {

int32_t call_stack[kCallStackSize];
int call_depth = 0;

// One pushed value: its kind and its whole data area, so a popped value equals the pushed one.
struct Stacked {
  Kind kind;
  char data[kValueTextSize];
};
static_assert(sizeof(Stacked::data) == sizeof(Value::data), "the whole data area is kept");

Stacked* values = nullptr;
size_t value_count = 0;
size_t value_capacity = 0;

// A jump to the label of the call's first argument; false after the message (a reader failure on
// the way has written its own).
bool jump(const BuiltinCall& c, const char* failed_message) {
  Jump j = jump_to_label(c.args[0].data.s);
  if (j == Jump::NOT_FOUND) diag(failed_message, c.args[0].data.s);
  return j == Jump::FOUND;
}

}  // namespace

void value_stack_reset() { value_count = 0; }

void value_stack_release() {
  std::free(values);
  values = nullptr;
  value_count = value_capacity = 0;
}

int bi_jmp(const BuiltinCall& c) { return jump(c, kMsgJmpFailed); }

int bi_call(const BuiltinCall& c) {
  if (call_depth == kCallStackSize) {
    diag(kMsgCallTooDeep, kCallStackSize, line_pos);
    return 0;
  }
  int32_t back = line_pos;
  if (!jump(c, kMsgCallFailed)) return 0;
  call_stack[call_depth++] = back;
  return 1;
}

int bi_ret(const BuiltinCall&) {
  if (call_depth == 0) {
    diag(kMsgRetWithoutCall, line_pos);
    return 0;
  }
  line_pos = call_stack[--call_depth];
  return 1;
}

int bi_push(const BuiltinCall& c) {
  for (int i = 0; i < c.count; ++i) {
    if (value_count == value_capacity) {
      size_t capacity = value_capacity ? value_capacity * 2 : 16;
      void* grown = std::realloc(values, capacity * sizeof *values);
      if (!grown) return 1;   // not pushed; push still succeeds
      values = static_cast<Stacked*>(grown);
      value_capacity = capacity;
    }
    Stacked& top = values[value_count++];
    top.kind = c.args[i].kind;
    std::memcpy(top.data, &c.args[i].data, sizeof top.data);
  }
  return 1;
}

int bi_pop(const BuiltinCall& c) {
  if (value_count == 0) {   // nothing to pop: the integer 0, and no variable changes
    c.ret_int(0);
    return 1;
  }
  const Stacked& top = values[--value_count];
  if (c.result) {
    c.result->kind = top.kind;
    std::memcpy(&c.result->data, top.data, sizeof top.data);
  }
  if (Value* var = ref_target(c.args[0])) {
    var->kind = top.kind;
    std::memcpy(&var->data, top.data, sizeof top.data);
  }
  return 1;
}

int bi_exit(const BuiltinCall& c) {
  for (int i = 0; i < c.count; ++i) {
    if (c.args[i].kind != Kind::string) continue;
    std::fwrite(c.args[i].data.s, 1, text_length(c.args[i]), stdout);
    std::fputc('\n', stdout);
  }
  stop_flag = 1;
  return 1;
}

int bi_pause(const BuiltinCall&) {
  std::fputs(kMsgPause, stdout);
  std::fflush(stdout);
  platform_wait_key(script_from_stdin());
  return 1;
}

int bi_init(const BuiltinCall&) {
  for (const LibraryState& state : kLibraryStates) state.reset();
  return 1;
}

int bi_quit(const BuiltinCall&) {
  for (const LibraryState& state : kLibraryStates) state.release();
  return 1;
}
