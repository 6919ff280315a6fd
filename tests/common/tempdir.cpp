// tempdir.cpp -- temporary folders for tests.
#include "tempdir.h"
#include <windows.h>
#include <fstream>
#include <sstream>

namespace {

// Works depth first, because RemoveDirectoryA removes only an empty folder.
void remove_tree(const std::string& dir) {
  WIN32_FIND_DATAA fd;
  HANDLE h = FindFirstFileA((dir + "\\*").c_str(), &fd);
  if (h != INVALID_HANDLE_VALUE) {
    do {
      std::string name = fd.cFileName;
      if (name == "." || name == "..") continue;
      std::string p = dir + "\\" + name;
      // DeleteFileA refuses a read-only file, so the attributes are reset before deletion.
      SetFileAttributesA(p.c_str(), FILE_ATTRIBUTE_NORMAL);
      if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) remove_tree(p);
      else DeleteFileA(p.c_str());
    } while (FindNextFileA(h, &fd));
    // An open search handle would keep the folder in use, so it is closed before the removal
    // below.
    FindClose(h);
  }
  RemoveDirectoryA(dir.c_str());
}

}  // namespace

TempDir::TempDir() {
  char base[MAX_PATH];
  GetTempPathA(sizeof base, base);
  // The process id separates concurrent test programs and the counter separates folders within
  // one, as in kit1234_1 and kit1234_2. CreateDirectoryA fails on an existing name, so a leftover
  // folder is skipped by trying the next number.
  static unsigned counter;
  for (;;) {
    char name[MAX_PATH];
    wsprintfA(name, "%skit%lu_%u", base, GetCurrentProcessId(), ++counter);
    if (CreateDirectoryA(name, nullptr)) {
      path_ = name;
      return;
    }
  }
}

TempDir::~TempDir() { remove_tree(path_); }

void write_file(const std::string& path, const std::string& bytes) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f << bytes;
}

std::string read_file(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

bool file_exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }
