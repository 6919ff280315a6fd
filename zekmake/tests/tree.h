// tree.h -- real directory trees for the file tests, in both builds: a fresh temporary folder that
// the test runs inside, files, hidden and system entries, and directory links.
//
// Helpers take paths with "/"; under Windows they are written with "\". Hidden means the hidden
// attribute under Windows and a leading dot natively, so make_hidden returns the name it made.
#pragma once
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <algorithm>
#include <string>
#include <vector>
#ifdef _WIN32
#include <direct.h>
#include <windows.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace tree {

inline std::string native(std::string p) {
#ifdef _WIN32
  std::replace(p.begin(), p.end(), '/', '\\');
#endif
  return p;
}

inline void make_dir(const std::string& p) {
#ifdef _WIN32
  _mkdir(native(p).c_str());
#else
  mkdir(p.c_str(), 0755);
#endif
}

inline void make_file(const std::string& p, const std::string& bytes = "") {
  FILE* f = fopen(native(p).c_str(), "wb");
  ASSERT_NE(f, nullptr) << p;
  fwrite(bytes.data(), 1, bytes.size(), f);
  fclose(f);
}

inline bool exists(const std::string& p) {
#ifdef _WIN32
  return GetFileAttributesA(native(p).c_str()) != INVALID_FILE_ATTRIBUTES;
#else
  struct stat st;
  return lstat(p.c_str(), &st) == 0;
#endif
}

inline std::string make_hidden(const std::string& dir, const std::string& name, bool system = false) {
#ifdef _WIN32
  make_file(dir + "/" + name);
  SetFileAttributesA(native(dir + "/" + name).c_str(), system ? FILE_ATTRIBUTE_SYSTEM : FILE_ATTRIBUTE_HIDDEN);
  return name;
#else
  (void)system;
  make_file(dir + "/." + name);
  return "." + name;
#endif
}

#ifdef _WIN32
// The Unix name of a Windows path, through Wine's kernel32 (the last level need not exist).
inline std::string unix_name(const std::string& p) {
  using UnixName = char*(__cdecl*)(const wchar_t*);
  auto to_unix = reinterpret_cast<UnixName>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32"), "wine_get_unix_file_name")));
  if (!to_unix) return "";
  char full[MAX_PATH];
  wchar_t wide[MAX_PATH];
  GetFullPathNameA(native(p).c_str(), MAX_PATH, full, nullptr);
  MultiByteToWideChar(CP_ACP, 0, full, -1, wide, MAX_PATH);
  char* u = to_unix(wide);
  std::string out = u ? u : "";
  HeapFree(GetProcessHeap(), 0, u);
  return out;
}

// Runs a Unix command (Wine starts Unix programs through CreateProcessA but cannot wait for them),
// then waits until the path exists (or no longer exists) as the command should have made it.
inline void run_unix(std::string line, const std::string& path, bool should_exist) {
  STARTUPINFOA si = {};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi;
  ASSERT_TRUE(CreateProcessA(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  for (int i = 0; i < 500 && exists(path) != should_exist; i++) Sleep(10);
}
#endif

// A symbolic link to a directory. Under Wine it is made on the Unix side and shows as a directory
// with the reparse-point attribute.
inline void make_dir_link(const std::string& link, const std::string& target) {
#ifdef _WIN32
  std::string target_unix = unix_name(target), link_unix = unix_name(link);
  ASSERT_NE(target_unix, "") << "directory links need Wine";
  run_unix("/bin/ln -s \"" + target_unix + "\" \"" + link_unix + "\"", link, true);
#else
  char full[4096];
  ASSERT_NE(realpath(target.c_str(), full), nullptr);
  ASSERT_EQ(symlink(full, link.c_str()), 0);
#endif
  ASSERT_TRUE(exists(link)) << link;
}

// Removes a tree without following directory links (it removes the links themselves).
inline void remove_tree(const std::string& dir) {
#ifdef _WIN32
  WIN32_FIND_DATAA fd;
  HANDLE h = FindFirstFileA((dir + "\\*").c_str(), &fd);
  if (h != INVALID_HANDLE_VALUE) {
    do {
      std::string name = fd.cFileName, p = dir + "\\" + name;
      if (name == "." || name == "..") continue;
      SetFileAttributesA(p.c_str(), FILE_ATTRIBUTE_NORMAL);
      if (fd.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
        run_unix("/bin/rm -f \"" + unix_name(p) + "\"", p, false);  // Wine's rmdir would reach the target
      } else if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        remove_tree(p);
      } else {
        DeleteFileA(p.c_str());
      }
    } while (FindNextFileA(h, &fd));
    FindClose(h);
  }
  RemoveDirectoryA(dir.c_str());
#else
  std::string cmd = "rm -rf '" + dir + "'";  // rm never follows symbolic links
  EXPECT_EQ(system(cmd.c_str()), 0);
#endif
}

// A fresh temporary folder, the current directory while the test runs.
class TempTree : public testing::Test {
 protected:
  void SetUp() override {
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    old_cwd_ = cwd;
#ifdef _WIN32
    char base[MAX_PATH];
    GetTempPathA(sizeof base, base);
    static int serial;
    root_ = std::string(base) + "zmt" + std::to_string(GetCurrentProcessId()) + "_" + std::to_string(++serial);
#else
    char templ[] = "/tmp/zmtXXXXXX";
    ASSERT_NE(mkdtemp(templ), nullptr);
    root_ = templ;
#endif
    make_dir(root_);
    ASSERT_EQ(chdir(root_.c_str()), 0);
  }
  void TearDown() override {
    EXPECT_EQ(chdir(old_cwd_.c_str()), 0);
    remove_tree(root_);
  }
  std::string root_, old_cwd_;
};

}  // namespace tree
