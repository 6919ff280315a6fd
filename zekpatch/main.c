/* main.c -- zekpatch.exe: the platform glue (deleting, existence tests, running deltatool). */
#include "procedure.h"
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <windows.h>

static int file_exists(const char* path) { return GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES; }

static void delete_file(const char* path) { DeleteFileA(path); }

/* Starts the command line as it stands (the first quoted word names the program, found by the
 * usual search), inheriting handles, environment and current folder, and waits for it. The line is
 * copied whole into a writable buffer of its own length: nothing is cut. */
static int run_and_wait(const char* command_line, unsigned long* code) {
  size_t n = strlen(command_line) + 1;
  char* buffer = (char*)malloc(n);
  if (!buffer) return 0;
  memcpy(buffer, command_line, n);
  STARTUPINFOA si;
  PROCESS_INFORMATION pi;
  memset(&si, 0, sizeof si);
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESHOWWINDOW;
  si.wShowWindow = SW_SHOWNORMAL;
  BOOL started = CreateProcessA(NULL, buffer, NULL, NULL, TRUE, NORMAL_PRIORITY_CLASS, NULL, NULL, &si, &pi);
  free(buffer);
  if (!started) return 0;
  WaitForSingleObject(pi.hProcess, INFINITE);
  DWORD exit_code = 0;
  GetExitCodeProcess(pi.hProcess, &exit_code);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  *code = exit_code;
  return 1;
}

int main(int argc, char** argv) {
  Platform p = {file_exists, delete_file, run_and_wait, stdout, stderr};
  return run_zekpatch(argc, argv, &p);
}
