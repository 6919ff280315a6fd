// desktop_posix.cpp -- the native build's stand-ins: no user to answer a box or a dialog, and no
// registry to read.
#include "platform/desktop.h"

int desk_message_box(const char*, unsigned) { return 0; }  // no box appeared

int desk_menu(const char*, const char* const*, int) { return -1; }

int desk_input(const char*, const char*, char*) { return 0; }

int desk_read_registry(int, const char*, const char*, char*, unsigned*) { return 0; }
