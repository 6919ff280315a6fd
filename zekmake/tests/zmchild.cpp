// zmchild.cpp -- the child program of the exec tests: appends its command line and working directory
// to the file named by ZMCHILD_LOG (one line: command line, "|", directory), then exits with the code
// given as its first argument (0 without one). Plain C library only, so it needs no DLL of its own.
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
#else
    for (int i = 0; i < argc; i++) fprintf(f, "%s%s", i ? " " : "", argv[i]);
    if (!getcwd(cwd, sizeof cwd)) cwd[0] = 0;
#endif
    fprintf(f, "|%s\n", cwd);
    fclose(f);
  }
  printf("child ran\n");
  return argc > 1 ? atoi(argv[1]) : 0;
}
