// main.cpp -- kickoff: runs "stubit.exe" on the file named by the first argument, with the file's
// short name as its parameter and the file's short directory as its working directory, and waits
// for it. Prints nothing; the exit status is always 0.
#include "launch.h"
#include <windows.h>
#include <shellapi.h>

int main() {
  static char path[kCommandLineSize];
  if (!first_argument(GetCommandLineA(), path, sizeof path)) return 0;  // argv would treat \" apart
  char short_path[kShortPathSize];
  DWORD length = GetShortPathNameA(path, short_path, kShortPathSize);
  if (length == 0 || length >= kShortPathSize) return 0;  // no such file, or the buffer holds no path

  LaunchParts parts;
  split_launch_path(short_path, &parts);
  SHELLEXECUTEINFOA info = {};
  info.cbSize = sizeof info;
  info.fMask = SEE_MASK_NOCLOSEPROCESS;
  info.lpVerb = "Open";
  info.lpFile = "stubit.exe";
  info.lpParameters = parts.parameters;
  info.lpDirectory = parts.directory;
  info.nShow = SW_SHOWNORMAL;
  if (ShellExecuteExA(&info) && info.hProcess) {
    WaitForSingleObject(info.hProcess, INFINITE);
    CloseHandle(info.hProcess);
  }
  return 0;
}
