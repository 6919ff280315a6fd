// platform.h -- the calls of zekmake that need the operating system, kept out of the portable logic.
//
// platform/win32.cpp implements them for zekmake.exe; platform/posix.cpp gives the native
// (sanitizer) build host stand-ins with the same contracts. A family that needs more of the system
// adds its own pair of glue files next to these and lists them in its builtins/NAME.cmake.
#pragma once

// pause: waits for one key on the console without echo. When standard input is no console, reads
// one byte from it instead (returning at once at its end), and waits for nothing when the script
// itself comes from standard input.
void platform_wait_key(bool script_on_stdin);

// True when standard input is a console (someone types the script), not a pipe, a file or NUL.
bool platform_stdin_is_console();
