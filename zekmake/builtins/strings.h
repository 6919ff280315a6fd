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

#define ZM_ROWS_1_11                    \
  {"strlen", bi_strlen, 1, "S"},        \
  {"strstr", bi_strstr, 2, "SS"},       \
  {"strcopy", bi_strcopy, 3, "SII"},    \
  {"strccpy", bi_strccpy, 2, "SS"},     \
  {"delquote", bi_delquote, 1, "S"},    \
  {"addquote", bi_addquote, 2, "SI"},   \
  {"strncmp", bi_strncmp, 3, "SSI"},    \
  {"strdel", bi_strdel, 3, "XII"},      \
  {"strins", bi_strins, 3, "XSI"},      \
  {"inttostr", bi_inttostr, 1, "I"},    \
  {"strtoint", bi_strtoint, 1, "S"},
#define ZM_ROWS_31_32                   \
  {"getc", bi_getc, 2, "SX"},           \
  {"setc", bi_setc, 3, "XIX"},
#define ZM_FAMILY_ROWS_STRINGS 13
