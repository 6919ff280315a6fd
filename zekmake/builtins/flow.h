// flow.h -- the flow built-ins: jumps, subroutine calls and returns, the value stack, exit, pause,
// and _init/_quit, which reset and release the state of the whole built-in library.
#pragma once
#include "builtins/builtin.h"

Status bi_jmp(const BuiltinCall& c);
Status bi_call(const BuiltinCall& c);
Status bi_ret(const BuiltinCall& c);
Status bi_push(const BuiltinCall& c);
Status bi_pop(const BuiltinCall& c);
Status bi_init(const BuiltinCall& c);
Status bi_quit(const BuiltinCall& c);
Status bi_exit(const BuiltinCall& c);
Status bi_pause(const BuiltinCall& c);

void value_stack_reset(Library& lib);     // empty, no call open
void value_stack_release(Library& lib);   // empty, memory returned
