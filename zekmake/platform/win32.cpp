// win32.cpp -- zekmake.exe's glue: the console key of pause, and whether the input is a console.
#include <conio.h>
#include <stdio.h>
#include <windows.h>

#include "platform/platform.h"

void platform_wait_key(bool script_on_stdin) {
  HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
  DWORD mode;
  if (in != INVALID_HANDLE_VALUE && in && GetConsoleMode(in, &mode)) {
    // One key, no echo. A function or arrow key arrives as two codes (0 or 0xE0, then the key's):
    // both are read, or the next pause would take the second code for a key press.
    int c = _getch();
    if (c == 0 || c == 0xE0) _getch();
    return;
  }
  if (script_on_stdin || in == INVALID_HANDLE_VALUE || !in) return;   // the input is the script
  char byte;
  DWORD got;
  ReadFile(in, &byte, 1, &got, nullptr);   // returns at once at the end of the input
}

bool platform_stdin_is_console() {
  DWORD mode;
  return GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &mode) != 0;   // false for NUL, pipes and files
}

// msvcrt writes a stream that is a character device (a console, but also NUL) unbuffered, one
// system call per piece, and offers no line buffering. Output to anything but an interactive console
// is therefore buffered fully here; the console stays unbuffered, so what a user watches appears at
// once. zekmake flushes wherever order matters (before a child starts, input is read, a box is
// shown, a diagnostic is written, and at the end).
void platform_setup_output() {
  static bool done = false;   // setvbuf only before the first output of the process
  if (done) return;
  done = true;
  DWORD mode;
  HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  bool console = out != INVALID_HANDLE_VALUE && out && GetConsoleMode(out, &mode);
  if (!console) setvbuf(stdout, nullptr, _IOFBF, 1 << 14);
  setvbuf(stderr, nullptr, _IONBF, 0);
}
