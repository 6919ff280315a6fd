// extender_debugger.cpp -- the Windows side of kitcheck --run: runs a program as a debuggee and
// answers the extender's services for it.
//
// The instructions the kit's libraries use to reach the extender (int 21h, int 10h, int 31h, cli,
// sti) fault under Wine; each first-chance fault reaches this debugger, which performs the service
// on the emulated host's state (extender_host/) in the program's thread context and lets it go on.
// Every other exception goes back to the program's own handlers. DOS output goes to standard
// output. The exit code is the program's.
#include "host.h"
#include <windows.h>
#include <string>

namespace {

void dos_to_stdout(char ch) {
  DWORD n;
  WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), &ch, 1, &n, nullptr);
}

// Quotes one argument by the rules the C run-time uses to split a command line.
std::string quote(const std::string& a) {
  if (!a.empty() && a.find_first_of(" \t\"") == std::string::npos) return a;
  std::string q = "\"";
  size_t slashes = 0;
  for (char c : a) {
    if (c == '\\') {
      ++slashes;
      continue;
    }
    q.append(c == '"' ? 2 * slashes + 1 : slashes, '\\');
    slashes = 0;
    q.push_back(c);
  }
  q.append(2 * slashes, '\\');
  return q + "\"";
}

bool emulate_in(HANDLE process, HANDLE thread) {
  CONTEXT c;
  c.ContextFlags = CONTEXT_FULL;
  if (!GetThreadContext(thread, &c)) return false;
  uint8_t code[2];
  SIZE_T got = 0;
  if (!ReadProcessMemory(process, reinterpret_cast<void*>(c.Eip), code, 2, &got) || got != 2) return false;
  if (!host::emulate(code, &c)) return false;
  return SetThreadContext(thread, &c) != 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 125;
  std::string cmd = quote(argv[1]);
  for (int i = 2; i < argc; ++i) cmd += " " + quote(argv[i]);
  host::reset();
  host::set_dos_sink(dos_to_stdout);

  STARTUPINFOA si = {};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi = {};
  if (!CreateProcessA(nullptr, &cmd[0], nullptr, nullptr, TRUE, DEBUG_ONLY_THIS_PROCESS, nullptr, nullptr, &si,
                      &pi))
    return 125;
  HANDLE process = pi.hProcess;
  HANDLE threads[64] = {};
  DWORD ids[64] = {};
  auto thread_of = [&](DWORD id) -> HANDLE {
    for (int i = 0; i < 64; ++i)
      if (ids[i] == id) return threads[i];
    return OpenThread(THREAD_GET_CONTEXT | THREAD_SET_CONTEXT, FALSE, id);
  };
  auto remember = [&](DWORD id, HANDLE h) {
    for (int i = 0; i < 64; ++i)
      if (!ids[i]) {
        ids[i] = id;
        threads[i] = h;
        return;
      }
  };
  bool first_breakpoint = true;
  DWORD exit_code = 125;
  for (;;) {
    DEBUG_EVENT ev;
    if (!WaitForDebugEvent(&ev, INFINITE)) break;
    DWORD status = DBG_CONTINUE;
    switch (ev.dwDebugEventCode) {
      case CREATE_PROCESS_DEBUG_EVENT:
        if (ev.u.CreateProcessInfo.hFile) CloseHandle(ev.u.CreateProcessInfo.hFile);
        remember(ev.dwThreadId, ev.u.CreateProcessInfo.hThread);
        break;
      case CREATE_THREAD_DEBUG_EVENT:
        remember(ev.dwThreadId, ev.u.CreateThread.hThread);
        break;
      case EXIT_THREAD_DEBUG_EVENT:
        for (int i = 0; i < 64; ++i)
          if (ids[i] == ev.dwThreadId) ids[i] = 0;
        break;
      case LOAD_DLL_DEBUG_EVENT:
        if (ev.u.LoadDll.hFile) CloseHandle(ev.u.LoadDll.hFile);
        break;
      case EXCEPTION_DEBUG_EVENT: {
        const EXCEPTION_RECORD& r = ev.u.Exception.ExceptionRecord;
        status = DBG_EXCEPTION_NOT_HANDLED;
        if (r.ExceptionCode == EXCEPTION_BREAKPOINT && first_breakpoint) {
          first_breakpoint = false;  // the loader's stop for a new debuggee
          status = DBG_CONTINUE;
        } else if (ev.u.Exception.dwFirstChance &&
                   (r.ExceptionCode == EXCEPTION_PRIV_INSTRUCTION || r.ExceptionCode == EXCEPTION_ACCESS_VIOLATION ||
                    r.ExceptionCode == EXCEPTION_ILLEGAL_INSTRUCTION) &&
                   emulate_in(process, thread_of(ev.dwThreadId))) {
          status = DBG_CONTINUE;
        }
        break;
      }
      case EXIT_PROCESS_DEBUG_EVENT:
        exit_code = ev.u.ExitProcess.dwExitCode;
        ContinueDebugEvent(ev.dwProcessId, ev.dwThreadId, DBG_CONTINUE);
        CloseHandle(pi.hThread);
        CloseHandle(pi.hProcess);
        return static_cast<int>(exit_code);
    }
    ContinueDebugEvent(ev.dwProcessId, ev.dwThreadId, status);
  }
  return static_cast<int>(exit_code);
}
