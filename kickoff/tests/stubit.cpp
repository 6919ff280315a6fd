// stubit.cpp -- stands in for the outside tool: appends its arguments, working directory and the
// show state it was started with to the log file named by KICKOFF_STUB_LOG, waits KICKOFF_STUB_MS
// milliseconds, then appends "end".
#include <windows.h>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  const char* log_path = getenv("KICKOFF_STUB_LOG");
  if (!log_path) return 1;
  char cwd[MAX_PATH] = "";
  GetCurrentDirectoryA(MAX_PATH, cwd);
  FILE* log = fopen(log_path, "ab");
  if (!log) return 1;
  STARTUPINFOA startup;
  GetStartupInfoA(&startup);
  fprintf(log, "argc=%d\ncwd=%s\nshow=%d\n", argc - 1, cwd,
          startup.dwFlags & STARTF_USESHOWWINDOW ? startup.wShowWindow : -1);
  for (int i = 1; i < argc; ++i) fprintf(log, "arg=%s\n", argv[i]);
  fclose(log);
  if (const char* ms = getenv("KICKOFF_STUB_MS")) Sleep(atoi(ms));
  log = fopen(log_path, "ab");
  if (!log) return 1;
  fputs("end\n", log);
  fclose(log);
  return 7;
}
