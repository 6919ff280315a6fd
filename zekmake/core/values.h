// values.h -- the Value record every script datum travels in, the variable table, arrays and references.
//
// A Value is copied by value everywhere (operands, arguments, results, variables). Its name field
// carries the variable a value belongs to or was read from; literals and computed values have an
// empty name. Text data always ends with a zero byte inside its 512 bytes.
#pragma once
#include <cstddef>
#include <cstdint>

#include "core/limits.h"
#include "core/name_index.h"
#include "core/status.h"

struct Context;

enum class Kind : uint32_t {
  integer = 0,    // data.i, 32-bit two's complement
  floating = 1,   // data.f, IEEE double
  string = 2,     // data.s, at most 511 characters and a zero byte
};

struct Value {
  Kind kind;
  union {
    int32_t i;
    double f;
    char s[kValueTextSize];
  } data;
  char name[kValueNameSize];
  int32_t record;   // the variable's record + 1 when the value was read from one, else 0
};

// Setters for results and variables. Text longer than 511 characters is cut to its first 511
// (the one rule for data at a limit); names longer than 31 characters are cut by set_name.
void set_int(Value& v, int32_t i);                    // kind integer
void set_float(Value& v, double f);                   // kind float
void set_text(Value& v, const char* s);               // kind string
void set_text(Value& v, const char* s, size_t n);     // kind string, the first n bytes of s
void set_text_data(Value& v, const char* s, size_t n);  // string data only: kind and name stay
void set_name(Value& v, const char* name);
size_t text_length(const Value& v);                   // length of data.s, never past 511
inline void copy_value(Value& to, const Value& from);   // kind, data, name and record
inline void copy_data(Value& to, const Value& from);    // kind and data only

// The variable table: one ordered list, first match wins, names compared byte for byte; a hash
// index from name to position answers every lookup as the linear search would.
struct VarTable {
  Value* vars = nullptr;
  int32_t count = 0;
  int32_t capacity = 0;
  NameIndex index;
};

// add_var: stores value's kind and data under name, creating or overwriting (the bare name of an array stores into
//   its element 0); done with the record's index in *index (when given); failed for a name longer
//   than 31 characters, no_memory when the table cannot grow, each after its message.
// find_var: the record of a variable or array element, or nullptr; with create, a missing element
//   of an existing array is made with the kind of element 0 and a cleared value (nullptr also when
//   that runs out of memory).
// find_element: element index of the array whose base name is name up to its first "[", never
//   created; used to walk an array.
// Record pointers are valid only until the next add_var (the table may move); keep references.
Status add_var(Context& cx, const char* name, const Value& value, int32_t* index = nullptr);
// The same for a target read from record + 1 (Value::record, 0: unknown): stored into directly when
// that record bears the name, since add_var would choose it.
Status assign_var(Context& cx, const char* name, int32_t record, const Value& value);
Value* find_var(Context& cx, const char* name, bool create);
Value* find_element(Context& cx, const char* name, int32_t index);

// The name of element 0 of the array named by base[0..n): the base followed by "[0]". False when
// that is longer than a name can be (no such variable can exist).
bool element0_name(const char* base, size_t n, char (&out)[kValueNameSize]);

// References: "&name" makes an integer Value that designates a variable's record. ref_target
// gives that record, or nullptr when v is no reference to a variable (then write nothing).
Value* ref_target(Context& cx, const Value& v);

// The evaluator's operand that is neither a number nor a quoted string: a reference ("&" and a
// variable name) or a copy of the variable's kind and data, with its record; out's name is the
// caller's to set. failed when there is no such variable,
// no_memory (after the message) when an array element made on reading cannot be stored.
Status resolve_operand(Context& cx, const char* text, Value& out);

// Conversions of numbers for the operators (a string gives 0 or 0.0; the operators test kinds first).
int32_t to_int(const Value& v);       // floats truncate toward zero, saturating, NaN gives 0
double to_float(const Value& v);
int32_t truncate_to_int(double d);    // the one float-to-integer rule of the interpreter

void release_vars(VarTable& table);   // shutdown: the table is empty afterwards

// Copies only what a value holds: 8 data bytes for a number, the text and its zero for a string.
inline void copy_data(Value& to, const Value& from) {
  if (&to == &from) return;
  to.kind = from.kind;
  if (from.kind == Kind::string) {
    size_t n = text_length(from);
    __builtin_memcpy(to.data.s, from.data.s, n < 8 ? 8 : n);
    to.data.s[n] = 0;
  } else {
    __builtin_memcpy(&to.data, &from.data, 8);
  }
}

inline void copy_value(Value& to, const Value& from) {
  if (&to == &from) return;
  copy_data(to, from);
  int i = 0;   // names are short: up to the zero, byte by byte
  while (i < kValueNameMax && (to.name[i] = from.name[i]) != 0) ++i;
  to.name[kValueNameMax] = 0;
  to.record = from.record;
}
