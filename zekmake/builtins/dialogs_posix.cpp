// dialogs_posix.cpp -- the native build's stand-ins: no user to answer a box or a dialog, no
// registry; the command line is taken from the C library's start-up call of initialisers.
#include "dialogs_os.h"

int os_message_box(const char*, unsigned) { return 0; }  // no box appeared

int os_menu(const char*, const char* const*, int) { return -1; }

int os_input(const char*, const char*, char*) { return 0; }

int os_read_registry(int, const char*, const char*, char*) { return 0; }

static int saved_count;
static char** saved_arguments;

// glibc hands every initialiser the program's arguments.
__attribute__((constructor)) static void save_arguments(int argc, char** argv, char**) {
  saved_count = argc;
  saved_arguments = argv;
}

char** os_arguments(int* count) {
  *count = saved_count;
  return saved_arguments;
}
