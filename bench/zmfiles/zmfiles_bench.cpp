// zmfiles_bench.cpp -- 20,000 files collected into one list: the hashed kCollectUnique test against the
// linear one (every new path compared with every entry), and zekmake's F against a cmd.exe loop.
// Run by run.sh, which makes the folder ROOT\files with the files and passes ROOT.
#include "bench_util.h"
#include "childproc.h"
#include "filelist/filelist.h"
#include <windows.h>
#include <stdio.h>
#include <string.h>
#include <string>
#include <vector>

namespace {

// Must equal the number of files in ROOT\files, since each round checks its count against this and
// reports a difference otherwise.
const int kFiles = 20000;
const int kRounds = 5;

double now_ms() { return now_ns() / 1e6; }

// Compares two paths, folding only ASCII A to Z. The loop stops at the first difference or at the
// end of a, so the last comparison is true only when both strings end together: "ab" against "abc"
// compares 0 with 'c' and fails.
bool same_path(const char* a, const char* b) {
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; };
  while (*a && lower(*a) == lower(*b)) a++, b++;
  return lower(*a) == lower(*b);
}

// The plain duplicate test: the new path against every entry, ignoring case.
int collect_linear(const char* pattern, FileList* list) {
  FileList found{};
  collect_files(pattern, &found, 0);
  int added = 0;
  for (int i = 0; i < found.count; i++) {
    bool seen = false;
    // list->count grows as paths are appended, so duplicates within found are caught too. With
    // 20,000 distinct paths and an empty list this makes 0 + 1 + ... + 19,999 = 199,990,000
    // comparisons.
    for (int j = 0; j < list->count && !seen; j++) seen = same_path(list->items[j].path, found.items[i].path);
    if (!seen) added += file_list_append(list, found.items[i].path);
  }
  release_file_list(&found);
  return added;
}

// Runs a command line with its output going to NUL; the milliseconds until it ended.
double run_ms(const std::string& command_line) {
  // TRUE makes the NUL handle inheritable, which a child needs to use it as its output.
  SECURITY_ATTRIBUTES sa = {sizeof sa, nullptr, TRUE};
  HANDLE nul = CreateFileA("NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &sa,
                           OPEN_EXISTING, 0, nullptr);
  ChildOptions options = {0, nul};
  // The clock starts before the process is created, so the figure includes its startup as well as
  // its work.
  double start = now_ms();
  void* process = start_child(command_line.c_str(), &options);
  // Closed before the result is tested, so the handle is released whether or not the child
  // started.
  CloseHandle(nul);
  if (!process) return -1;
  wait_child(process);
  return now_ms() - start;
}

// Binary mode keeps each "\n" as a single byte.
void write_text(const std::string& path, const std::string& text) {
  FILE* f = fopen(path.c_str(), "wb");
  fputs(text.c_str(), f);
  fclose(f);
}

}  // namespace

int main(int argc, char** argv) {
  // ROOT becomes the current directory, against which the relative names below are resolved.
  if (argc < 2 || !SetCurrentDirectoryA(argv[1])) {
    fprintf(stderr, "usage: zmfiles_bench ROOT (ROOT\\files holding %d files)\n", kFiles);
    return 2;
  }
  char exe[MAX_PATH];
  GetModuleFileNameA(nullptr, exe, sizeof exe);
  // Keeps the program's folder with its trailing backslash: C:\b\x.exe gives C:\b\.
  std::string bin(exe, strrchr(exe, '\\') + 1);
  write_text("bench.zek", "F('files\\*.*')\n");
  // Batch files need the loop variable written as %%f; fputs does no formatting, so both percent
  // signs reach the file.
  write_text("bench.bat", "@for %%f in (files\\*.*) do @rem %%f\n");
  std::string zekmake = "\"" + bin + "zekmake.exe\" bench.zek";

  std::vector<double> plain, hashed, linear, zek, cmd;
  run_ms(zekmake);  // warm-up
  for (int round = 0; round < kRounds; round++) {
    // New empty lists each round, so both duplicate tests start from nothing.
    FileList a{}, b{}, c{};
    double tp = now_ms();
    // Enumeration alone, a cost that the hashed and linear timings below both include.
    collect_files("files\\*.*", &c, 0);
    plain.push_back(now_ms() - tp);
    release_file_list(&c);
    double t0 = now_ms();
    int got_a = collect_files("files\\*.*", &a, kCollectUnique);
    double t1 = now_ms();
    int got_b = collect_linear("files\\*.*", &b);
    double t2 = now_ms();
    hashed.push_back(t1 - t0);
    linear.push_back(t2 - t1);
    // Both methods must find kFiles entries with identical paths in the same order. A mismatch is
    // printed, but the round's times still count.
    bool same = got_a == kFiles && got_a == got_b;
    for (int i = 0; same && i < a.count; i++) same = strcmp(a.items[i].path, b.items[i].path) == 0;
    if (!same) printf("zmfiles: results differ (%d and %d entries)\n", got_a, got_b);
    release_file_list(&a);
    release_file_list(&b);
    zek.push_back(run_ms(zekmake));
    cmd.push_back(run_ms("cmd /c bench.bat"));
  }
  printf("%-52s %10s %10s %8s\n", "case (median of 5, ms)", "kit", "peer", "peer/kit");
  // The empty strings fill the peer columns, as this case has no counterpart.
  printf("%-52s %10.1f %10s %8s\n", "collect_files without kCollectUnique (enumeration alone)", median(plain), "", "");
  printf("%-52s %10.1f %10.1f %8.1f\n", "collect_files kCollectUnique, hashed vs linear test", median(hashed),
         median(linear), median(linear) / median(hashed));
  printf("%-52s %10.1f %10.1f %8.2f\n", "zekmake F('files\\*.*') vs cmd.exe for-loop (process)", median(zek),
         median(cmd), median(cmd) / median(zek));

  DeleteFileA("bench.zek");
  DeleteFileA("bench.bat");
  return 0;
}
