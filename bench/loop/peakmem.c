/* peakmem.c -- runs one command line under Wine and prints its elapsed time and peak memory:
 * "<milliseconds> <peak working set KB> <peak private KB> <exit code>". */
#include <windows.h>
#include <psapi.h>
#include <stdio.h>

int main(void) {
  char* cmd = GetCommandLineA();
  /* Skip this program's own name (quoted or not) and the blanks after it. */
  if (*cmd == '"') { for (++cmd; *cmd && *cmd != '"'; ++cmd) {} if (*cmd) ++cmd; }
  else { while (*cmd && *cmd != ' ' && *cmd != '\t') ++cmd; }
  while (*cmd == ' ' || *cmd == '\t') ++cmd;

  STARTUPINFOA si;
  ZeroMemory(&si, sizeof si);
  si.cb = sizeof si;
  PROCESS_INFORMATION pi;
  LARGE_INTEGER freq, t0, t1;
  QueryPerformanceFrequency(&freq);
  QueryPerformanceCounter(&t0);
  if (!CreateProcessA(NULL, cmd, NULL, NULL, TRUE, 0, NULL, NULL, &si, &pi)) {
    fprintf(stderr, "peakmem: cannot start %s\n", cmd);
    return 1;
  }
  /* The counters of a process that has ended read as 0 under Wine: sample them while it runs. */
  SIZE_T peak_ws = 0, peak_private = 0;
  while (WaitForSingleObject(pi.hProcess, 2) == WAIT_TIMEOUT) {
    PROCESS_MEMORY_COUNTERS pmc;
    ZeroMemory(&pmc, sizeof pmc);
    pmc.cb = sizeof pmc;
    if (GetProcessMemoryInfo(pi.hProcess, &pmc, sizeof pmc)) {
      if (pmc.PeakWorkingSetSize > peak_ws) peak_ws = pmc.PeakWorkingSetSize;
      if (pmc.PagefileUsage > peak_private) peak_private = pmc.PagefileUsage;
    }
  }
  QueryPerformanceCounter(&t1);
  DWORD code = 0;
  GetExitCodeProcess(pi.hProcess, &code);
  printf("%.3f %lu %lu %lu\n", (double)(t1.QuadPart - t0.QuadPart) * 1000.0 / (double)freq.QuadPart,
         (unsigned long)(peak_ws / 1024), (unsigned long)(peak_private / 1024),
         (unsigned long)code);
  return 0;
}
