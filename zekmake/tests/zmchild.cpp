// zmchild.cpp -- the child program of the exec tests: appends its command line and working directory
// to the file named by ZMCHILD_LOG (one line: command line, "|", directory; on Windows also "|show=N",
// the show state it was started with, -1 when none was asked for), then exits with the code given as
// its first argument (0 without one). On Windows, when ZMCHILD_EVENT holds the number of an event
// handle, it signals that event: the handle reaches it only when zekmake lets its handles be
// inherited. Plain C library only, so it needs no DLL of its own.
#include <stdio.h>
#include <stdlib.h>
#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

int main(int argc, char** argv) {
  const char* log = getenv("ZMCHILD_LOG");
  FILE* f = log && *log ? fopen(log, "ab") : nullptr;
  if (f) {
    char cwd[4096] = "";
#ifdef _WIN32
    fputs(GetCommandLineA(), f);
    GetCurrentDirectoryA(sizeof cwd, cwd);
    STARTUPINFOA startup;
    GetStartupInfoA(&startup);
    fprintf(f, "|%s|show=%d\n", cwd, startup.dwFlags & STARTF_USESHOWWINDOW ? startup.wShowWindow : -1);
#else
    for (int i = 0; i < argc; i++) fprintf(f, "%s%s", i ? " " : "", argv[i]);
    if (!getcwd(cwd, sizeof cwd)) cwd[0] = 0;
    fprintf(f, "|%s\n", cwd);
#endif
    fclose(f);
  }
#ifdef _WIN32
  if (const char* event = getenv("ZMCHILD_EVENT")) SetEvent((HANDLE)(UINT_PTR)strtoul(event, nullptr, 10));
#endif
  printf("child ran\n");
  return argc > 1 ? atoi(argv[1]) : 0;
}
