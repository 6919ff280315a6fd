// platform.h -- the calls of zekmake that need the operating system, kept out of the portable logic.
//
// platform/win32.cpp implements them for zekmake.exe; platform/posix.cpp gives the native
// (sanitizer) build host stand-ins with the same contracts. The families that need more of the system
// have their own pairs of glue files beside these (dirscan, fsys, arcfile, desktop).
#pragma once

// pause: waits for one key on the console without echo. When standard input is no console, reads
// one byte from it instead (returning at once at its end), and waits for nothing when the script
// itself comes from standard input.
void platform_wait_key(bool script_on_stdin);

// True when standard input is a console (someone types the script), not a pipe, a file or NUL.
bool platform_stdin_is_console();

// Standard output fully buffered for files, pipes and the null device, unbuffered on an interactive
// console (where the run time offers no line buffering); standard error unbuffered. Once per process.
void platform_setup_output();
