// posix.cpp -- the host build's stand-ins for the glue of zekmake.exe: pause reads one key from a
// terminal without echo, or one byte of redirected input; a terminal counts as the console.
#include <termios.h>
#include <unistd.h>

#include "platform/platform.h"

void platform_wait_key(bool script_on_stdin) {
  char byte;
  termios saved;
  if (isatty(0) && tcgetattr(0, &saved) == 0) {
    termios raw = saved;
    raw.c_lflag &= ~(ICANON | ECHO);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    tcsetattr(0, TCSANOW, &raw);
    ssize_t got = read(0, &byte, 1);
    (void)got;
    tcsetattr(0, TCSANOW, &saved);
    return;
  }
  if (script_on_stdin) return;
  ssize_t got = read(0, &byte, 1);
  (void)got;
}

bool platform_stdin_is_console() { return isatty(0) != 0; }

// The C library buffers standard output fully unless it is a terminal, where it buffers by line,
// and leaves standard error unbuffered: as wanted.
void platform_setup_output() {}
