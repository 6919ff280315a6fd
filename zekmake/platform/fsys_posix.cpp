// fsys_posix.cpp -- the file and process calls for the native build: POSIX equivalents of the Win32
// and msvcrt operations. Paths given to them read "\" as "/", as Win32 does.
#include "platform/fsys.h"
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// A path with every "\" turned into "/" (cut at 4095 characters).
struct HostPath {
  char p[4096];
  explicit HostPath(const char* path) {
    size_t i = 0;
    for (; path[i] && i < sizeof p - 1; i++) p[i] = path[i] == '\\' ? '/' : path[i];
    p[i] = 0;
  }
  operator const char*() const { return p; }
};

int fs_exists(const char* path) {
  struct stat st;
  return stat(HostPath(path), &st) == 0;
}

int fs_is_link(const char* path) {
  struct stat st;
  return lstat(HostPath(path), &st) == 0 && S_ISLNK(st.st_mode);
}

int fs_rename(const char* from, const char* to) {
  struct stat st;
  if (lstat(HostPath(to), &st) == 0) return 0;  // as on Win32: the new name must not exist
  return rename(HostPath(from), HostPath(to)) == 0;
}

int fs_erase(const char* path) { return unlink(HostPath(path)) == 0; }
int fs_mkdir(const char* path) { return mkdir(HostPath(path), 0777) == 0; }
int fs_rmdir(const char* path) { return rmdir(HostPath(path)) == 0; }
int fs_chdir(const char* path) { return chdir(HostPath(path)) == 0; }

int fs_getcwd(char* out, size_t size) {
  if (getcwd(out, size)) return 1;
  out[0] = 0;  // longer than the buffer: the host has no cut form
  return 0;
}

// The absolute form without touching the file system: the current directory joined with the path,
// "." levels dropped and ".." levels taking back the level before them.
int fs_fullpath(const char* dos_path, char* out, size_t size) {
  HostPath path(dos_path);
  char joined[8192];
  out[0] = 0;
  if (path[0] == '/') {
    snprintf(joined, sizeof joined, "%s", path.p);  // never cut: a HostPath is shorter
  } else {
    char cwd[4096];
    if (!getcwd(cwd, sizeof cwd) || snprintf(joined, sizeof joined, "%s/%s", cwd, path.p) >= (int)sizeof joined)
      return 0;
  }
  size_t len = 0;
  for (char* level = strtok(joined, "/"); level; level = strtok(nullptr, "/")) {
    if (strcmp(level, ".") == 0) continue;
    if (strcmp(level, "..") == 0) {
      while (len > 0 && out[len - 1] != '/') len--;
      if (len > 0) len--;
      continue;
    }
    size_t n = strlen(level);
    if (len + 1 + n + 1 > size) return out[0] = 0, 0;
    out[len++] = '/';
    memcpy(out + len, level, n);
    len += n;
  }
  if (len == 0) out[len++] = '/';
  out[len] = 0;
  return 1;
}

int fs_search(const char* dos_name, char* out, size_t size) {
  HostPath name(dos_name);
  out[0] = 0;
  const char* path = getenv("PATH");
  char candidate[4096];
  if (access(name, F_OK) == 0) return fs_fullpath(name, out, size);
  while (path && *path && !strchr(name.p, '/')) {
    size_t n = strcspn(path, ":");
    if (snprintf(candidate, sizeof candidate, "%.*s/%s", (int)n, path, name.p) < (int)sizeof candidate &&
        access(candidate, F_OK) == 0)
      return fs_fullpath(candidate, out, size);
    path += n + (path[n] == ':');
  }
  return 0;
}

// The command line cut into words at blanks, "..." grouping (quotes removed), as a Win32 program's
// start-up code reads it; the program is the first word, looked up along PATH, no shell in between.
int fs_run(const char* command_line, int* exit_code) {
  constexpr int kMaxWords = 256;
  size_t len = strlen(command_line);
  char* words = static_cast<char*>(malloc(len + 1));
  char* argv[kMaxWords + 1];
  int argc = 0;
  if (!words) return 0;
  char* w = words;
  for (const char* c = command_line; *c && argc < kMaxWords;) {
    while (*c == ' ' || *c == '\t') c++;
    if (!*c) break;
    argv[argc++] = w;
    for (int quoted = 0; *c && (quoted || (*c != ' ' && *c != '\t')); c++) {
      if (*c == '"') quoted = !quoted;
      else *w++ = *c;
    }
    *w++ = 0;
  }
  argv[argc] = nullptr;
  int report[2];  // the child writes errno here when the program cannot be started
  if (argc == 0 || pipe2(report, O_CLOEXEC) != 0) {
    free(words);
    return 0;
  }
  pid_t pid = fork();
  if (pid == 0) {
    execvp(argv[0], argv);
    int error = errno;
    if (write(report[1], &error, sizeof error) < 0) _exit(127);
    _exit(127);
  }
  free(words);
  close(report[1]);
  int error = 0;
  ssize_t failed = pid > 0 ? read(report[0], &error, sizeof error) : 1;
  close(report[0]);
  int status = 0;
  if (pid > 0) waitpid(pid, &status, 0);
  if (failed > 0) return 0;
  *exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return 1;
}
