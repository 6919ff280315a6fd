// strings.h -- the string built-ins: lengths, searching, cutting, quoting, comparing, editing in
// place through references, and integer/text conversion. Positions count from 0.
#pragma once
#include "builtins/builtin.h"

Status bi_strlen(const BuiltinCall& c);
Status bi_strstr(const BuiltinCall& c);
Status bi_strcopy(const BuiltinCall& c);
Status bi_strccpy(const BuiltinCall& c);
Status bi_delquote(const BuiltinCall& c);
Status bi_addquote(const BuiltinCall& c);
Status bi_strncmp(const BuiltinCall& c);
Status bi_strdel(const BuiltinCall& c);
Status bi_strins(const BuiltinCall& c);
Status bi_inttostr(const BuiltinCall& c);
Status bi_strtoint(const BuiltinCall& c);
Status bi_getc(const BuiltinCall& c);
Status bi_setc(const BuiltinCall& c);
