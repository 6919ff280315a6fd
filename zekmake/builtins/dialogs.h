// dialogs.h -- the built-ins that reach the user and the surroundings: msgbox, menu and input (a
// message box and the program's two dialogs), readreg (a registry value), hasarg and argopt (the
// command line).
#pragma once
#include <cstddef>

#include "builtins/builtin.h"

Status bi_msgbox(const BuiltinCall& c);   // any values -> the button pressed (1 OK ... 0 Cancel)
Status bi_readreg(const BuiltinCall& c);  // root, key, value name, reference -> 1 read, 0 not
Status bi_menu(const BuiltinCall& c);     // caption, array, count -> sorted position chosen, or -1
Status bi_input(const BuiltinCall& c);    // caption, default, reference -> 1 confirmed, 0 cancelled
Status bi_hasarg(const BuiltinCall& c);   // option name -> 1 given, 0 not
Status bi_argopt(const BuiltinCall& c);   // option name -> its value, or the empty string

// The text and style of a message box from msgbox's arguments: integers in decimal, floats with
// "%f", style names or-ed into *style and not shown, the two characters "\n" as a line break, any
// other string as it is. Cut to size - 1 characters; returns the length.
size_t msgbox_text(const Value* args, int count, char* text, size_t size, unsigned* style);

// Position of a registry root name ("HKLM", "HKCU", "HKCC", "HKU", "HKCR") in that order; -1 for
// any other text (case matters).
int registry_root(const char* text);

// 1 when an argument after the program's name is "-" followed by exactly name.
int has_arg(int argc, char* const* argv, const char* name);

// The value of the first argument after the program's name that is "-" followed by a text that
// begins with name: what follows a "=" right after the name; else the next argument when there is
// one and it is no option; else the rest after the name. Empty when there is no such argument.
const char* arg_option(int argc, char* const* argv, const char* name);
