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
constexpr int CALL_STACK_SIZE = 32;   // nested calls held

#define ZM_ROWS_12_16                   \
  {"jmp", bi_jmp, 1, "S"},              \
  {"call", bi_call, 1, "S"},            \
  {"ret", bi_ret, 0, ""},               \
  {"push", bi_push, 0, ""},             \
  {"pop", bi_pop, 1, "X"},
#define ZM_ROWS_42_44                   \
  {"_init", bi_init, 0, ""},            \
  {"_quit", bi_quit, 0, ""},            \
  {"exit", bi_exit, 0, ""},
#define ZM_ROWS_46                      \
  {"pause", bi_pause, 0, ""},
#define ZM_STATE_FLOW {value_stack_reset, value_stack_release},
#define ZM_FAMILY_ROWS_FLOW 9
