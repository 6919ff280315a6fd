// dialogs.h -- the text side of the dialog, registry and argument built-ins: message-box style
// names, registry root names and the reading of command-line options.
#pragma once

// 1 when text is one of the message-box style names (compared byte for byte); its value is then
// or-ed into style.
int msgbox_style(const char* text, unsigned* style);

// Position of a registry root name ("HKLM", "HKCU", "HKCC", "HKU", "HKCR") in that order; -1 for
// any other text (case matters).
int registry_root(const char* text);

// 1 when an argument after the program's name is "-" followed by exactly name.
int has_arg(int argc, char* const* argv, const char* name);

// The value of the first argument after the program's name that is "-" followed by a text that
// begins with name: what follows "=" right after the name; else the next argument when there is
// one that is no option; else the rest after the name. Empty when there is no such argument.
// At most 511 characters are written to out, then a zero byte.
void arg_option(int argc, char* const* argv, const char* name, char out[512]);
