// process.cpp -- child processes for tests: output and error go to temporary files, so a child that
// writes a lot to both can never deadlock against the parent.
#include "process.h"
#include "childproc.h"
#include "tempdir.h"
#include <windows.h>

namespace {

// An inheritable handle on a file: read from an existing one, or written to a new one.
HANDLE open_inheritable(const std::string& path, bool write) {
  SECURITY_ATTRIBUTES sa = {sizeof sa, nullptr, TRUE};
  return CreateFileA(path.c_str(), write ? GENERIC_WRITE : GENERIC_READ,
                     FILE_SHARE_READ | FILE_SHARE_WRITE, &sa,
                     write ? CREATE_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

}  // namespace

std::string bin_dir() {
  char path[MAX_PATH];
  // n excludes the terminating zero, and the cut keeps the last separator so that a file name can
  // be appended directly.
  DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
  std::string s(path, n);
  return s.substr(0, s.find_last_of("\\/") + 1);
}

std::string quote_arg(const std::string& arg) {
  if (!arg_needs_quotes(arg.c_str())) return arg;
  std::string q(quoted_arg_length(arg.c_str()), '\0');
  write_quoted_arg(&q[0], arg.c_str());
  return q;
}

ProcessResult run_process(const std::string& command_line, const ProcessOptions& options) {
  TempDir tmp;
  std::string in_path = tmp.path() + "\\in", out_path = tmp.path() + "\\out", err_path = tmp.path() + "\\err";
  write_file(in_path, options.input);
  HANDLE in = open_inheritable(options.no_input ? "NUL" : in_path, false);
  HANDLE out = open_inheritable(out_path, true), err = open_inheritable(err_path, true);

  STARTUPINFOA si = {};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdInput = in;
  si.hStdOutput = out;
  si.hStdError = err;
  PROCESS_INFORMATION pi = {};
  std::string cmd = command_line;
  ProcessResult r;
  BOOL ok = CreateProcessA(nullptr, &cmd[0], nullptr, nullptr, TRUE, 0, nullptr,
                           options.cwd.empty() ? nullptr : options.cwd.c_str(), &si, &pi);
  if (ok) {
    if (WaitForSingleObject(pi.hProcess, options.timeout_ms) == WAIT_TIMEOUT) {
      TerminateProcess(pi.hProcess, 1);
      WaitForSingleObject(pi.hProcess, INFINITE);
      r.code = -2;
    } else {
      DWORD code = 0;
      GetExitCodeProcess(pi.hProcess, &code);
      r.code = static_cast<int>(code);
    }
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
  }
  CloseHandle(in);
  CloseHandle(out);
  CloseHandle(err);
  r.out = read_file(out_path);
  r.err = read_file(err_path);
  return r;
}
