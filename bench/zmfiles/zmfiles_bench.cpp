// zmfiles_bench.cpp -- 20,000 files collected into one list: the hashed FL_UNIQUE test against the
// linear one (every new path compared with every entry), and zekmake's F against a cmd.exe loop.
#include "builtins/filelist.h"
#include <windows.h>
#include <stdio.h>
#include <string.h>
#include <algorithm>
#include <string>
#include <vector>

namespace {

const int kFiles = 20000;
const int kRounds = 7;

double now_ms() {
  LARGE_INTEGER t, f;
  QueryPerformanceCounter(&t);
  QueryPerformanceFrequency(&f);
  return 1000.0 * t.QuadPart / f.QuadPart;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// The duplicate test as first described: the new path against every entry, ignoring case.
int collect_linear(const char* pattern, file_list* list) {
  file_list found{};
  collect_files(pattern, &found, 0);
  int added = 0;
  for (int i = 0; i < found.count; i++) {
    bool seen = false;
    for (int j = 0; j < list->count && !seen; j++) seen = lstrcmpiA(list->items[j].path, found.items[i].path) == 0;
    if (!seen) added += file_list_append(list, found.items[i].path);
  }
  release_file_list(&found);
  return added;
}

double run_ms(const std::string& command_line) {
  STARTUPINFOA si = {};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi;
  std::string line = command_line;
  double start = now_ms();
  if (!CreateProcessA(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return -1;
  WaitForSingleObject(pi.hProcess, INFINITE);
  double took = now_ms() - start;
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return took;
}

void write_text(const std::string& path, const std::string& text) {
  FILE* f = fopen(path.c_str(), "wb");
  fputs(text.c_str(), f);
  fclose(f);
}

}  // namespace

int main() {
  char base[MAX_PATH], exe[MAX_PATH];
  GetTempPathA(sizeof base, base);
  GetModuleFileNameA(nullptr, exe, sizeof exe);
  std::string bin(exe, strrchr(exe, '\\') + 1);
  std::string root = std::string(base) + "zmbench" + std::to_string(GetCurrentProcessId());
  CreateDirectoryA(root.c_str(), nullptr);
  CreateDirectoryA((root + "\\files").c_str(), nullptr);
  SetCurrentDirectoryA(root.c_str());
  printf("zmfiles: creating %d files ...\n", kFiles);
  for (int i = 0; i < kFiles; i++) {
    char name[64];
    snprintf(name, sizeof name, "files\\File%05d.txt", i);
    CloseHandle(CreateFileA(name, GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr));
  }
  write_text("bench.zek", "F('files\\*.*')\n");
  write_text("bench.bat", "@for %%f in (files\\*.*) do @rem %%f\n");
  std::string zekmake = "\"" + bin + "zekmake.exe\" bench.zek";

  std::vector<double> hashed, linear, zek, cmd;
  run_ms(zekmake);  // warm-up
  for (int round = 0; round < kRounds; round++) {
    file_list a{}, b{};
    double t0 = now_ms();
    int got_a = collect_files("files\\*.*", &a, FL_UNIQUE);
    double t1 = now_ms();
    int got_b = collect_linear("files\\*.*", &b);
    double t2 = now_ms();
    hashed.push_back(t1 - t0);
    linear.push_back(t2 - t1);
    bool same = got_a == kFiles && got_a == got_b;
    for (int i = 0; same && i < a.count; i++) same = strcmp(a.items[i].path, b.items[i].path) == 0;
    if (!same) printf("zmfiles: results differ (%d and %d entries)\n", got_a, got_b);
    release_file_list(&a);
    release_file_list(&b);
    zek.push_back(run_ms(zekmake));
    cmd.push_back(run_ms("cmd /c bench.bat"));
  }
  printf("%-52s %10s %10s %8s\n", "case (median of 7, ms)", "kit", "peer", "peer/kit");
  printf("%-52s %10.1f %10.1f %8.1f\n", "collect_files FL_UNIQUE, hashed vs linear test", median(hashed),
         median(linear), median(linear) / median(hashed));
  printf("%-52s %10.1f %10.1f %8.2f\n", "zekmake F('files\\*.*') vs cmd.exe for-loop (process)", median(zek),
         median(cmd), median(cmd) / median(zek));

  char cleanup[MAX_PATH + 32];
  SetCurrentDirectoryA(base);
  snprintf(cleanup, sizeof cleanup, "cmd /c rd /s /q \"%s\"", root.c_str());
  run_ms(cleanup);
  return 0;
}
