// win32.cpp -- zekmake.exe's glue: the console key of pause.
#include <conio.h>
#include <windows.h>

#include "platform/platform.h"

void platform_wait_key(bool script_on_stdin) {
  HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
  DWORD mode;
  if (in != INVALID_HANDLE_VALUE && in && GetConsoleMode(in, &mode)) {
    _getch();   // one key, no echo
    return;
  }
  if (script_on_stdin || in == INVALID_HANDLE_VALUE || !in) return;   // the input is the script
  char byte;
  DWORD got;
  ReadFile(in, &byte, 1, &got, nullptr);   // returns at once at the end of the input
}
