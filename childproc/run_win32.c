/* run_win32.c -- starting a child process with CreateProcessA and waiting for it. */
#include "childproc.h"
#include <string.h>
#include <windows.h>

/* The longest command line the platform passes, its terminating zero included. */
enum { kCommandLineSize = 32768 };

void* start_child(const char* command_line, const ChildOptions* options) {
  /* CreateProcessA may write into its command line: a copy on the stack, so that starting a child
   * needs no memory of its own. */
  char line[kCommandLineSize];
  size_t n = strlen(command_line) + 1;
  if (n > sizeof line) return NULL;
  memcpy(line, command_line, n);
  STARTUPINFOA si;
  memset(&si, 0, sizeof si);
  si.cb = sizeof si;
  if (options->show_normally) {
    si.dwFlags |= STARTF_USESHOWWINDOW;
    si.wShowWindow = SW_SHOWNORMAL;
  }
  if (options->std_handle) {
    si.dwFlags |= STARTF_USESTDHANDLES;
    si.hStdInput = si.hStdOutput = si.hStdError = options->std_handle;
  }
  PROCESS_INFORMATION pi;
  if (!CreateProcessA(NULL, line, NULL, NULL, TRUE, NORMAL_PRIORITY_CLASS, NULL, NULL, &si, &pi)) return NULL;
  CloseHandle(pi.hThread);
  return pi.hProcess;
}

unsigned long wait_child(void* process) {
  /* Must precede the exit code query, which reports STILL_ACTIVE for a running process. */
  WaitForSingleObject(process, INFINITE);
  DWORD code = 0;
  GetExitCodeProcess(process, &code);
  CloseHandle(process);
  return code;
}

int run_child(const char* command_line, const ChildOptions* options, unsigned long* exit_code) {
  void* process = start_child(command_line, options);
  /* *exit_code stays untouched when nothing was started. */
  if (!process) return 0;
  *exit_code = wait_child(process);
  return 1;
}
