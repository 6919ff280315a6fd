// desktop.h -- the platform calls of the dialog and registry built-ins: the system's message box,
// the program's two dialog resources and registry reading (USER32 and ADVAPI32 in
// desktop_win32.cpp; stand-ins without a user or a registry in desktop_posix.cpp).
#pragma once
#include "core/limits.h"

enum {
  IDD_MENU = 101,   // "Select an item": OK, Cancel, a sorted list box
  IDD_INPUT = 102,  // "Input box": an edit box, OK, Cancel
  IDC_ITEMS = 1000, // the list box of IDD_MENU
  IDC_TEXT = 1003,  // the edit box of IDD_INPUT
};

// Shows text in a message box captioned "zekmake" with the given style; returns the button as the
// script sees it (1 OK, 2 Yes, 3 No, 4 Abort, 5 Retry, 6 Ignore, 0 Cancel or no box).
int desk_message_box(const char* text, unsigned style);

// Runs dialog IDD_MENU over count strings; returns the chosen position in sorted order, or -1.
int desk_menu(const char* caption, const char* const* items, int count);

// Runs dialog IDD_INPUT with a default text; returns 1 with the confirmed text (at most kValueTextMax
// characters) in out, or 0 when cancelled.
int desk_input(const char* caption, const char* initial, char out[kValueTextMax + 1]);

// Reads a registry value's bytes (at most kValueTextMax, their number in *size) under the root numbered
// as in the root table (HKLM, HKCU, HKCC, HKU, HKCR), followed by a zero byte; 1 when read, 0 when
// the key or the value cannot be read (out is then untouched).
int desk_read_registry(int root, const char* key, const char* value, char out[kValueTextMax + 1],
                       unsigned* size);
