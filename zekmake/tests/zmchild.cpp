// zmchild.cpp -- the child program of the exec tests: appends its command line and working directory
// to the file named by ZMCHILD_LOG (one line: command line, "|", directory), then exits with the code
// given as its first argument (0 without one).
#include <stdio.h>
#include <stdlib.h>
#include <string>
#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

int main(int argc, char** argv) {
  if (const char* log = getenv("ZMCHILD_LOG")) {
    std::string line;
    char cwd[4096] = "";
#ifdef _WIN32
    line = GetCommandLineA();
    GetCurrentDirectoryA(sizeof cwd, cwd);
#else
    for (int i = 0; i < argc; i++) line += (i ? " " : "") + std::string(argv[i]);
    if (!getcwd(cwd, sizeof cwd)) cwd[0] = 0;
#endif
    if (FILE* f = fopen(log, "ab")) {
      fprintf(f, "%s|%s\n", line.c_str(), cwd);
      fclose(f);
    }
  }
  printf("child ran\n");
  return argc > 1 ? atoi(argv[1]) : 0;
}
