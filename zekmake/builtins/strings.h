// strings.h -- the string built-ins: lengths, searching, cutting, quoting, comparing, editing in
// place through references, and integer/text conversion. Positions count from 0.
#pragma once
#include "builtins/builtin.h"

int bi_strlen(const BuiltinCall& c);
int bi_strstr(const BuiltinCall& c);
int bi_strcopy(const BuiltinCall& c);
int bi_strccpy(const BuiltinCall& c);
int bi_delquote(const BuiltinCall& c);
int bi_addquote(const BuiltinCall& c);
int bi_strncmp(const BuiltinCall& c);
int bi_strdel(const BuiltinCall& c);
int bi_strins(const BuiltinCall& c);
int bi_inttostr(const BuiltinCall& c);
int bi_strtoint(const BuiltinCall& c);
int bi_getc(const BuiltinCall& c);
int bi_setc(const BuiltinCall& c);
