// flow.h -- the flow built-ins: jumps, subroutine calls and returns, the value stack, exit, pause,
// and _init/_quit, which reset and release the state of the whole built-in library.
#pragma once
#include "builtins/builtin.h"

int bi_jmp(const BuiltinCall& c);
int bi_call(const BuiltinCall& c);
int bi_ret(const BuiltinCall& c);
int bi_push(const BuiltinCall& c);
int bi_pop(const BuiltinCall& c);
int bi_init(const BuiltinCall& c);
int bi_quit(const BuiltinCall& c);
int bi_exit(const BuiltinCall& c);
int bi_pause(const BuiltinCall& c);

void value_stack_reset();     // empty
void value_stack_release();   // empty, memory returned
constexpr int kCallStackSize = 32;   // nested calls held
