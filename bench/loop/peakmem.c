/* peakmem.c -- runs one command line under Wine and prints its elapsed time and its memory:
 *   peakmem CMDLINE          "<milliseconds> <peak working set KB> <peak private KB> <exit code>",
 *                            the memory sampled every 2 ms while the child runs;
 *   peakmem -pause CMDLINE   the child's output is read until it prints the pause prompt (the
 *                            script ends with pause()); then its memory is read, once, exactly at
 *                            that point, and a key is sent to let it end.
 * The counters of a process that has ended read as 0 under Wine, hence both ways of sampling. */
#include <windows.h>
#include <psapi.h>
#include <stdio.h>
#include <string.h>

static SIZE_T peak_ws, peak_private;

static void sample(HANDLE process) {
  PROCESS_MEMORY_COUNTERS pmc;
  ZeroMemory(&pmc, sizeof pmc);
  pmc.cb = sizeof pmc;
  if (!GetProcessMemoryInfo(process, &pmc, sizeof pmc)) return;
  if (pmc.PeakWorkingSetSize > peak_ws) peak_ws = pmc.PeakWorkingSetSize;
  if (pmc.PeakPagefileUsage > peak_private) peak_private = pmc.PeakPagefileUsage;
}

int main(void) {
  char* cmd = GetCommandLineA();
  int at_pause = 0;
  /* Skip this program's own name (quoted or not) and the blanks after it. */
  if (*cmd == '"') { for (++cmd; *cmd && *cmd != '"'; ++cmd) {} if (*cmd) ++cmd; }
  else { while (*cmd && *cmd != ' ' && *cmd != '\t') ++cmd; }
  while (*cmd == ' ' || *cmd == '\t') ++cmd;
  if (strncmp(cmd, "-pause ", 7) == 0) {
    at_pause = 1;
    for (cmd += 7; *cmd == ' '; ++cmd) {}
  }

  SECURITY_ATTRIBUTES sa = {sizeof sa, NULL, TRUE};
  HANDLE out_read = NULL, out_write = NULL, in_read = NULL, in_write = NULL;
  STARTUPINFOA si;
  ZeroMemory(&si, sizeof si);
  si.cb = sizeof si;
  if (at_pause) {
    CreatePipe(&out_read, &out_write, &sa, 0);
    CreatePipe(&in_read, &in_write, &sa, 0);
    SetHandleInformation(out_read, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(in_write, HANDLE_FLAG_INHERIT, 0);
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = in_read;
    si.hStdOutput = out_write;
    si.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  }
  PROCESS_INFORMATION pi;
  LARGE_INTEGER freq, t0, t1;
  QueryPerformanceFrequency(&freq);
  QueryPerformanceCounter(&t0);
  if (!CreateProcessA(NULL, cmd, NULL, NULL, TRUE, 0, NULL, NULL, &si, &pi)) {
    fprintf(stderr, "peakmem: cannot start %s\n", cmd);
    return 1;
  }
  if (at_pause) {
    static const char prompt[] = "Press any key to continue...";
    char seen[4096];
    size_t have = 0;
    DWORD got;
    CloseHandle(out_write);
    CloseHandle(in_read);
    while (ReadFile(out_read, seen + have, (DWORD)(sizeof seen - 1 - have), &got, NULL) && got) {
      have += got;
      seen[have] = 0;
      if (strstr(seen, prompt)) break;
      if (have > sizeof seen / 2) {   /* keep the tail, where the prompt will appear */
        memmove(seen, seen + have - sizeof prompt, sizeof prompt);
        have = sizeof prompt;
      }
    }
    sample(pi.hProcess);
    WriteFile(in_write, "x", 1, &got, NULL);
    CloseHandle(in_write);
    while (ReadFile(out_read, seen, sizeof seen, &got, NULL) && got) {}
  }
  while (WaitForSingleObject(pi.hProcess, 2) == WAIT_TIMEOUT) {
    if (!at_pause) sample(pi.hProcess);
  }
  QueryPerformanceCounter(&t1);
  DWORD code = 0;
  GetExitCodeProcess(pi.hProcess, &code);
  printf("%.3f %lu %lu %lu\n", (double)(t1.QuadPart - t0.QuadPart) * 1000.0 / (double)freq.QuadPart,
         (unsigned long)(peak_ws / 1024), (unsigned long)(peak_private / 1024), (unsigned long)code);
  return 0;
}
