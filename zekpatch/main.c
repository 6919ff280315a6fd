/* main.c -- zekpatch.exe: the platform glue (deleting, existence tests, running deltatool). */
#include "childproc.h"
#include "procedure.h"
#include <windows.h>

static int file_exists(const char* path) { return GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES; }

static void delete_file(const char* path) { DeleteFileA(path); }

/* The tool shares zekpatch's console and standard handles and is asked to show its window normally. */
static int run_and_wait(const char* command_line, unsigned long* code) {
  ChildOptions options = {1, NULL};
  return run_child(command_line, &options, code);
}

int main(int argc, char** argv) {
  Platform p = {file_exists, delete_file, run_and_wait, stdout, stderr};
  return run_zekpatch(argc, argv, &p);
}
