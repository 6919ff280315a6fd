// extender_debugger.cpp -- the Windows side of kitcheck --run: runs a program as a debuggee, where it
// lies and in the caller's working directory, answers the extender's services for it, lets it load
// only what the extender would, and reports every crash as an extender does.
//
//   extender_debugger [--kit-module PATH]... [--anyway] -- PROGRAM [ARGS...]
//
// - The instructions the kit's libraries use to reach the extender (int 21h, int 10h, int 31h, cli,
//   sti) fault under Wine; each first-chance fault is answered on the emulated host's state
//   (extender_host/) in the program's thread context. DOS output goes to standard output.
// - Load order: for the program alone (HKCU\Software\Wine\AppDefaults\PROGRAM\DllOverrides, set for
//   the run and removed after it) every module of Wine's system folder gets an empty load order, so
//   Wine refuses it as the extender would, except kernel32 and what Wine needs beneath it; the
//   kit's modules and the libraries beside the program load as native modules. With --anyway
//   nothing is refused, and each module Wine supplies is reported.
// - Each --kit-module is bound where it lies: as a module is mapped (before its imports are bound)
//   the names of its imports that are kit modules are pointed at the full paths, and so are the
//   names given to LdrLoadDll.
// - Every LdrLoadDll (LoadLibrary) of the program is reported with its outcome, through a
//   breakpoint on its entry and one on its return.
// - An exception the program does not handle (the second chance) is reported with its code and
//   name, the address it touched, the module and offset, the registers and the exit code; the
//   program is ended and the exit code is kExitCrashed.
#include "childproc.h"
#include "host.h"
#include "run.h"
#include <windows.h>
#include <cctype>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// The exit codes of its own are kitcheck --run's (run.h): the host side passes them on as they are.
using kitcheck::kExitCrashed;
using kitcheck::kExitNotRun;
using kitcheck::kExitNotStarted;
const DWORD kStatusDllNotFound = 0xC0000135;

// What Wine needs beneath kernel32: never refused (the extender stands in their place).
const char* const kBeneathKernel32[] = {"kernel32.dll", "kernelbase.dll", "ntdll.dll"};

const struct {
  DWORD code;
  const char* name;
} kExceptionNames[] = {
    {EXCEPTION_ACCESS_VIOLATION, "access violation"},
    {EXCEPTION_INT_DIVIDE_BY_ZERO, "integer division by zero"},
    {EXCEPTION_INT_OVERFLOW, "integer overflow"},
    {EXCEPTION_ILLEGAL_INSTRUCTION, "illegal instruction"},
    {EXCEPTION_PRIV_INSTRUCTION, "privileged instruction"},
    {EXCEPTION_STACK_OVERFLOW, "stack overflow"},
    {EXCEPTION_BREAKPOINT, "breakpoint"},
    {EXCEPTION_SINGLE_STEP, "single step"},
    {EXCEPTION_DATATYPE_MISALIGNMENT, "datatype misalignment"},
    {EXCEPTION_ARRAY_BOUNDS_EXCEEDED, "array bounds exceeded"},
    {EXCEPTION_FLT_DIVIDE_BY_ZERO, "floating-point division by zero"},
    {EXCEPTION_FLT_INVALID_OPERATION, "floating-point invalid operation"},
    {EXCEPTION_FLT_OVERFLOW, "floating-point overflow"},
    {EXCEPTION_FLT_UNDERFLOW, "floating-point underflow"},
    {EXCEPTION_FLT_INEXACT_RESULT, "floating-point inexact result"},
    {EXCEPTION_FLT_DENORMAL_OPERAND, "floating-point denormal operand"},
    {EXCEPTION_FLT_STACK_CHECK, "floating-point stack check"},
    {EXCEPTION_IN_PAGE_ERROR, "in-page error"},
    {EXCEPTION_NONCONTINUABLE_EXCEPTION, "noncontinuable exception"},
    {EXCEPTION_INVALID_DISPOSITION, "invalid disposition"},
    {0xE06D7363, "C++ exception"},
    {0x80000100, "call to a function Wine does not implement"},
};

std::string lower(std::string s) {
  for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::string base_name(const std::string& path) {
  size_t at = path.find_last_of("\\/");
  return at == std::string::npos ? path : path.substr(at + 1);
}

std::string folder_of(const std::string& path) {
  size_t at = path.find_last_of("\\/");
  return at == std::string::npos ? "" : path.substr(0, at);
}

// Case-blind file key: ".dll" added to a name without an extension, as the loader does.
std::string module_key(const std::string& name) {
  std::string k = lower(base_name(name));
  return k.find('.') == std::string::npos ? k + ".dll" : k;
}

std::string hex(DWORD v, int digits = 8) {
  char b[16];
  wsprintfA(b, digits == 4 ? "%04lX" : "%08lX", v);
  return b;
}

void say(const std::string& text) {
  std::string line = "kitcheck: " + text + "\n";
  DWORD n;
  WriteFile(GetStdHandle(STD_ERROR_HANDLE), line.data(), DWORD(line.size()), &n, nullptr);
}

void dos_to_stdout(char ch) {
  DWORD n;
  WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), &ch, 1, &n, nullptr);
}

// A handle that is closed when it goes out of scope.
class Owned {
 public:
  explicit Owned(HANDLE h = nullptr) : h_(h) {}
  ~Owned() {
    if (h_ && h_ != INVALID_HANDLE_VALUE) CloseHandle(h_);
  }
  Owned(const Owned&) = delete;
  Owned& operator=(const Owned&) = delete;
  HANDLE get() const { return h_; }

 private:
  HANDLE h_;
};

struct Config {
  std::vector<std::string> kit_modules;   // full Windows paths
  bool anyway = false;
  std::vector<std::string> command;       // the program and its arguments
};

bool parse_args(int argc, char** argv, Config& c) {
  int i = 1;
  for (; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--") {
      ++i;
      break;
    }
    if (a == "--anyway")
      c.anyway = true;
    else if (a == "--kit-module" && i + 1 < argc)
      c.kit_modules.push_back(argv[++i]);
    else
      return false;
  }
  for (; i < argc; ++i) c.command.push_back(argv[i]);
  return !c.command.empty();
}

std::string command_line(const std::vector<std::string>& args) {
  std::string line;
  for (const std::string& a : args) {
    if (!line.empty()) line += ' ';
    if (!arg_needs_quotes(a.c_str())) {
      line += a;
      continue;
    }
    std::string q(quoted_arg_length(a.c_str()), '\0');
    write_quoted_arg(&q[0], a.c_str());
    line += q;
  }
  return line;
}

// --- the program's load order, for this run --------------------------------------------------

class LoadOrder {
 public:
  // Sets the load order for the program named `exe`: `native` names load as native modules (from
  // where they lie), and unless `anyway` every other module of Wine's system folder is refused.
  // False with a message when the prefix already has a load order of its own for the program.
  bool set(const std::string& exe, const std::vector<std::string>& native, bool anyway, std::string& error) {
    app_key_ = std::string(kAppDefaults) + "\\" + exe;
    key_ = app_key_ + "\\DllOverrides";
    HKEY app;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, kAppDefaults, 0, KEY_READ, &app) == ERROR_SUCCESS)
      RegCloseKey(app);
    else
      created_defaults_ = true;
    DWORD disposition;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, app_key_.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &app,
                        &disposition) != ERROR_SUCCESS) {
      error = "cannot write HKCU\\" + app_key_;
      return false;
    }
    created_app_ = disposition == REG_CREATED_NEW_KEY;
    RegCloseKey(app);
    if (RegCreateKeyExA(HKEY_CURRENT_USER, key_.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &values_, &disposition) !=
        ERROR_SUCCESS) {
      error = "cannot write HKCU\\" + key_;
      return false;
    }
    // A key left by an earlier run that was cut short carries the marker, and is made anew; any
    // other is the user's.
    if (disposition == REG_OPENED_EXISTING_KEY) {
      bool leftover = RegQueryValueExA(values_, kMarker, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
      RegCloseKey(values_);
      values_ = nullptr;
      if (!leftover) {
        created_app_ = false;
        error = "the prefix has a load order of its own for " + exe + " (HKCU\\" + key_ +
                "): not changed, and a run would not be faithful";
        return false;
      }
      if (RegDeleteKeyA(HKEY_CURRENT_USER, key_.c_str()) != ERROR_SUCCESS ||
          RegCreateKeyExA(HKEY_CURRENT_USER, key_.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &values_, nullptr) !=
              ERROR_SUCCESS) {
        values_ = nullptr;
        error = "cannot write HKCU\\" + key_;
        return false;
      }
    }
    put(kMarker, "set by kitcheck --run for one run");
    std::vector<std::string> done;
    for (const std::string& n : native) {
      put(stem(n), "native");
      done.push_back(module_key(n));
    }
    if (!anyway) refuse_system_modules(done);
    return true;
  }

  ~LoadOrder() {
    if (!values_) return;
    RegCloseKey(values_);
    RegDeleteKeyA(HKEY_CURRENT_USER, key_.c_str());
    if (created_app_) RegDeleteKeyA(HKEY_CURRENT_USER, app_key_.c_str());
    if (created_defaults_) RegDeleteKeyA(HKEY_CURRENT_USER, kAppDefaults);   // fails while it holds others
  }

 private:
  static constexpr const char* kMarker = "*kitcheck";
  static constexpr const char* kAppDefaults = "Software\\Wine\\AppDefaults";

  static std::string stem(const std::string& name) {
    std::string k = module_key(name);
    return k.size() > 4 && k.compare(k.size() - 4, 4, ".dll") == 0 ? k.substr(0, k.size() - 4) : k;
  }

  void put(const std::string& name, const char* value) {
    RegSetValueExA(values_, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(value), DWORD(lstrlenA(value) + 1));
  }

  void refuse_system_modules(const std::vector<std::string>& keep) {
    char dir[MAX_PATH];
    UINT n = GetSystemDirectoryA(dir, MAX_PATH);
    if (!n || n >= MAX_PATH) return;
    for (const char* pattern : {"\\*.dll", "\\*.drv", "\\*.ocx"}) {
      WIN32_FIND_DATAA fd;
      HANDLE find = FindFirstFileA((std::string(dir) + pattern).c_str(), &fd);
      if (find == INVALID_HANDLE_VALUE) continue;
      do {
        std::string k = module_key(fd.cFileName);
        bool kept = false;
        for (const char* b : kBeneathKernel32) kept = kept || k == b;
        for (const std::string& s : keep) kept = kept || k == s;
        if (!kept) put(stem(k), "");
      } while (FindNextFileA(find, &fd));
      FindClose(find);
    }
  }

  HKEY values_ = nullptr;
  std::string app_key_, key_;
  bool created_app_ = false, created_defaults_ = false;
};

// --- the debuggee's memory -------------------------------------------------------------------

class Debuggee {
 public:
  Debuggee(HANDLE process, const Config& c) : process_(process), config_(c) {}

  bool read(DWORD address, void* out, DWORD n) const {
    SIZE_T got = 0;
    return ReadProcessMemory(process_, reinterpret_cast<void*>(address), out, n, &got) && got == n;
  }
  DWORD u32(DWORD address) const {
    DWORD v = 0;
    read(address, &v, 4);
    return v;
  }
  bool write(DWORD address, const void* data, DWORD n) {
    DWORD old;
    bool unprotected = VirtualProtectEx(process_, reinterpret_cast<void*>(address), n, PAGE_EXECUTE_READWRITE, &old);
    SIZE_T put = 0;
    bool ok = WriteProcessMemory(process_, reinterpret_cast<void*>(address), data, n, &put) && put == n;
    if (unprotected) VirtualProtectEx(process_, reinterpret_cast<void*>(address), n, old, &old);
    FlushInstructionCache(process_, reinterpret_cast<void*>(address), n);
    return ok;
  }
  std::string text(DWORD address, size_t max = 260) const {
    std::string s;
    char c;
    while (s.size() < max && read(address + DWORD(s.size()), &c, 1) && c) s += c;
    return s;
  }

  // Room for `n` bytes in the debuggee that stay for its lifetime (import names, load paths).
  DWORD room(DWORD n) {
    if (!arena_ || arena_used_ + n > kArena) {
      arena_ = DWORD(reinterpret_cast<uintptr_t>(
          VirtualAllocEx(process_, nullptr, kArena, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE)));
      arena_used_ = 0;
      if (!arena_) return 0;
    }
    DWORD at = arena_ + arena_used_;
    arena_used_ += (n + 3) & ~3u;
    return at;
  }

  // The kit module's full path for an import name, or "" when the name is not the kit's.
  std::string kit_path(const std::string& name) const {
    if (name.find_first_of("\\/:") != std::string::npos) return "";
    for (const std::string& p : config_.kit_modules)
      if (module_key(p) == module_key(name)) return p;
    return "";
  }

  // Points the import names of the module at `base` that are kit modules at the kit's files.
  void bind_imports_to_kit(DWORD base) {
    if (config_.kit_modules.empty()) return;
    DWORD pe = base + u32(base + 0x3C);
    DWORD imports = u32(pe + 24 + 104);
    if (!imports) return;
    for (DWORD d = base + imports;; d += 20) {
      DWORD name_rva = u32(d + 12);
      if (!name_rva || !u32(d + 16)) return;
      std::string path = kit_path(text(base + name_rva));
      if (path.empty()) continue;
      DWORD at = room(DWORD(path.size() + 1));
      if (!at || !write(at, path.c_str(), DWORD(path.size() + 1))) return;
      DWORD rva = at - base;   // RVAs wrap modulo 2^32, as the loader adds them to the base
      write(d + 12, &rva, 4);
    }
  }

 private:
  static constexpr DWORD kArena = 0x10000;
  HANDLE process_;
  const Config& config_;
  DWORD arena_ = 0, arena_used_ = 0;
};

// --- the modules of the debuggee, for addresses and reports ----------------------------------

struct Loaded {
  DWORD base, size;
  std::string path;
};

std::string path_of(HANDLE file) {
  char buf[MAX_PATH * 2];
  DWORD n = file ? GetFinalPathNameByHandleA(file, buf, sizeof buf, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS) : 0;
  if (!n || n >= sizeof buf) return "";
  std::string p = buf;
  return p.compare(0, 4, "\\\\?\\") == 0 ? p.substr(4) : p;
}

class Session {
 public:
  Session(HANDLE process, const Config& c) : memory_(process, c), config_(c), process_(process) {
    char dir[MAX_PATH];
    UINT n = GetSystemDirectoryA(dir, MAX_PATH);
    system_dir_ = n && n < MAX_PATH ? lower(dir) : "";
    program_dir_ = lower(folder_of(c.command[0]));
    HMODULE ntdll = GetModuleHandleA("ntdll.dll");
    load_dll_ = ntdll ? DWORD(reinterpret_cast<uintptr_t>(GetProcAddress(ntdll, "LdrLoadDll"))) : 0;
  }

  // Runs the debug loop until the program ends; returns its exit code or one of kitcheck's.
  DWORD run() {
    for (;;) {
      DEBUG_EVENT ev;
      if (!WaitForDebugEvent(&ev, INFINITE)) return kExitNotRun;
      DWORD status = DBG_CONTINUE;
      switch (ev.dwDebugEventCode) {
        case CREATE_PROCESS_DEBUG_EVENT: {
          Owned file(ev.u.CreateProcessInfo.hFile);
          threads_[ev.dwThreadId] = ev.u.CreateProcessInfo.hThread;
          DWORD base = DWORD(reinterpret_cast<uintptr_t>(ev.u.CreateProcessInfo.lpBaseOfImage));
          add_module(base, config_.command[0]);
          memory_.bind_imports_to_kit(base);
          if (load_dll_) set_breakpoint(load_dll_);
          break;
        }
        case CREATE_THREAD_DEBUG_EVENT:
          threads_[ev.dwThreadId] = ev.u.CreateThread.hThread;   // the system closes it
          break;
        case EXIT_THREAD_DEBUG_EVENT:
          threads_.erase(ev.dwThreadId);
          break;
        case LOAD_DLL_DEBUG_EVENT: {
          Owned file(ev.u.LoadDll.hFile);
          DWORD base = DWORD(reinterpret_cast<uintptr_t>(ev.u.LoadDll.lpBaseOfDll));
          add_module(base, path_of(file.get()));
          if (module_key(modules_.back().path) == "ntdll.dll") wine_dir_ = lower(folder_of(modules_.back().path));
          memory_.bind_imports_to_kit(base);
          report_wine_module(modules_.back());
          break;
        }
        case UNLOAD_DLL_DEBUG_EVENT:
          for (size_t i = 0; i < modules_.size(); ++i)
            if (modules_[i].base == DWORD(reinterpret_cast<uintptr_t>(ev.u.UnloadDll.lpBaseOfDll)))
              modules_.erase(modules_.begin() + long(i));
          break;
        case EXCEPTION_DEBUG_EVENT:
          status = on_exception(ev);
          break;
        case EXIT_PROCESS_DEBUG_EVENT: {
          DWORD code = ev.u.ExitProcess.dwExitCode;
          ContinueDebugEvent(ev.dwProcessId, ev.dwThreadId, DBG_CONTINUE);
          if (crashed_) return kExitCrashed;
          if (code == kStatusDllNotFound && !started_) {
            say("the program did not load: a module it needs is refused, as under the extender (status C0000135)");
            return kExitNotStarted;
          }
          return code;
        }
      }
      ContinueDebugEvent(ev.dwProcessId, ev.dwThreadId, status);
    }
  }

 private:
  struct Breakpoint {
    BYTE original;
    int users;   // 1 for LdrLoadDll's entry; the calls waiting at a return address
  };
  struct PendingLoad {
    std::string name;
    DWORD ret, handle_out;
  };

  void add_module(DWORD base, const std::string& path) {
    DWORD pe = base + memory_.u32(base + 0x3C);
    modules_.push_back({base, memory_.u32(pe + 24 + 56), path});
  }

  const Loaded* module_at(DWORD address) const {
    for (const Loaded& m : modules_)
      if (address >= m.base && address - m.base < m.size) return &m;
    return nullptr;
  }

  bool beneath_kernel32(const std::string& path) const {
    for (const char* b : kBeneathKernel32)
      if (module_key(path) == b) return true;
    return false;
  }

  // Wine's own modules: in the system folder, or where Wine keeps them (ntdll's folder).
  bool in_system_folder(const std::string& path) const {
    std::string dir = lower(folder_of(path));
    return (!system_dir_.empty() && dir == system_dir_) || (!wine_dir_.empty() && dir == wine_dir_);
  }

  // Where a loaded module comes from, as a user reads it.
  std::string origin(const std::string& path) const {
    if (!memory_.kit_path(base_name(path)).empty() && lower(memory_.kit_path(base_name(path))) == lower(path))
      return "the kit's " + base_name(path);
    if (lower(folder_of(path)) == program_dir_) return "beside the program";
    if (module_key(path) == "kernel32.dll") return "the extender's";
    if (beneath_kernel32(path)) return "not faithful: Wine's own, which Wine needs beneath kernel32 and cannot refuse";
    if (in_system_folder(path)) return "Wine's own, which the extender lacks";
    return "loaded from " + path;
  }

  void report_wine_module(const Loaded& m) {
    if (m.path.empty() || !in_system_folder(m.path) || beneath_kernel32(m.path)) return;
    for (const std::string& r : supplied_)
      if (r == module_key(m.path)) return;
    supplied_.push_back(module_key(m.path));
    if (config_.anyway)
      say("Wine supplies " + base_name(m.path) + " (" + m.path + "), which the extender does not have");
    else
      say("not faithful: Wine supplied " + base_name(m.path) + " (" + m.path + "), which its load order could not refuse");
  }

  void set_breakpoint(DWORD address) {
    auto it = breakpoints_.find(address);
    if (it != breakpoints_.end()) {
      ++it->second.users;
      return;
    }
    BYTE original, int3 = 0xCC;
    if (!memory_.read(address, &original, 1) || !memory_.write(address, &int3, 1)) return;
    breakpoints_[address] = {original, 1};
  }

  // Lets the thread run the original instruction at a breakpoint; the breakpoint stays when
  // `keep`, put back after one step.
  void step_over(HANDLE thread, CONTEXT& c, DWORD address, bool keep) {
    auto it = breakpoints_.find(address);
    memory_.write(address, &it->second.original, 1);
    c.Eip = address;
    if (keep) {
      c.EFlags |= 0x100;   // the trap flag: one instruction, then a single-step event
      reinsert_[GetThreadId(thread)] = address;
    } else {
      breakpoints_.erase(it);
    }
    SetThreadContext(thread, &c);
  }

  void on_load_entry(HANDLE thread, CONTEXT& c) {
    PendingLoad p;
    p.ret = memory_.u32(c.Esp);
    DWORD name = memory_.u32(c.Esp + 12);
    p.handle_out = memory_.u32(c.Esp + 16);
    USHORT length = 0;
    memory_.read(name, &length, 2);
    std::wstring wide(length / 2, L'\0');
    if (length) memory_.read(memory_.u32(name + 4), &wide[0], length);
    for (wchar_t ch : wide) p.name += ch < 128 ? char(ch) : '?';
    // A kit module by its bare name: the kit's file, as for the imports.
    std::string path = memory_.kit_path(p.name);
    if (!path.empty()) {
      std::wstring w(path.begin(), path.end());
      DWORD bytes = DWORD(w.size() * 2);
      DWORD at = memory_.room(8 + bytes + 2);
      USHORT lens[2] = {USHORT(bytes), USHORT(bytes + 2)};
      DWORD buffer = at + 8;
      if (at && memory_.write(at, lens, 4) && memory_.write(at + 4, &buffer, 4) &&
          memory_.write(buffer, w.c_str(), bytes + 2))
        memory_.write(c.Esp + 12, &at, 4);
    }
    pending_[GetThreadId(thread)].push_back(p);
    set_breakpoint(p.ret);
    step_over(thread, c, load_dll_, true);
  }

  void on_load_return(HANDLE thread, CONTEXT& c, PendingLoad p) {
    DWORD status = c.Eax;
    if (status == 0) {
      const Loaded* m = module_at(memory_.u32(p.handle_out));
      std::string path = m ? m->path : "";
      say("the program loads " + p.name + " at run time: " + (path.empty() ? "loaded" : origin(path) + " (" + path + ")"));
    } else if (status == kStatusDllNotFound) {
      say("the program loads " + p.name + " at run time: refused, as under the extender (neither kernel32, the kit's "
          "nor beside the program)");
    } else {
      say("the program loads " + p.name + " at run time: failed (status " + hex(status) + ")");
    }
    auto it = breakpoints_.find(p.ret);
    step_over(thread, c, p.ret, --it->second.users > 0);
  }

  // Handles a breakpoint of ours; false when the breakpoint is not one of them.
  bool on_breakpoint(DWORD thread_id, DWORD address) {
    auto it = breakpoints_.find(address);
    if (it == breakpoints_.end()) return false;
    ThreadContext t(*this, thread_id);
    if (!t.ok) return true;
    if (address == load_dll_) {
      on_load_entry(t.handle, t.context);
      return true;
    }
    auto& stack = pending_[thread_id];
    if (!stack.empty() && stack.back().ret == address) {
      PendingLoad p = stack.back();
      stack.pop_back();
      on_load_return(t.handle, t.context, p);
    } else {
      step_over(t.handle, t.context, address, true);   // another thread passing a return address
    }
    return true;
  }

  // A thread's context for reading and writing; the handle is the debug event's or one opened
  // here (and closed again).
  struct ThreadContext {
    ThreadContext(Session& s, DWORD id) {
      auto it = s.threads_.find(id);
      if (it != s.threads_.end()) {
        handle = it->second;
      } else {
        opened_.reset(new Owned(OpenThread(THREAD_GET_CONTEXT | THREAD_SET_CONTEXT | THREAD_QUERY_INFORMATION, FALSE, id)));
        handle = opened_->get();
      }
      context.ContextFlags = CONTEXT_FULL;
      ok = handle && GetThreadContext(handle, &context);
    }
    HANDLE handle = nullptr;
    CONTEXT context;
    bool ok = false;

   private:
    std::unique_ptr<Owned> opened_;
  };

  bool emulate(DWORD thread_id) {
    ThreadContext t(*this, thread_id);
    if (!t.ok) return false;
    uint8_t code[2];
    if (!memory_.read(t.context.Eip, code, 2) || !host::emulate(code, &t.context)) return false;
    return SetThreadContext(t.handle, &t.context) != 0;
  }

  DWORD on_exception(const DEBUG_EVENT& ev) {
    const EXCEPTION_RECORD& r = ev.u.Exception.ExceptionRecord;
    DWORD address = DWORD(reinterpret_cast<uintptr_t>(r.ExceptionAddress));
    if (r.ExceptionCode == EXCEPTION_BREAKPOINT && ev.u.Exception.dwFirstChance) {
      if (on_breakpoint(ev.dwThreadId, address)) return DBG_CONTINUE;
      if (!started_) {
        started_ = true;   // the loader's stop for a new debuggee
        return DBG_CONTINUE;
      }
    }
    if (r.ExceptionCode == EXCEPTION_SINGLE_STEP) {
      auto it = reinsert_.find(ev.dwThreadId);
      if (it != reinsert_.end()) {
        BYTE int3 = 0xCC;
        if (breakpoints_.count(it->second)) memory_.write(it->second, &int3, 1);
        reinsert_.erase(it);
        return DBG_CONTINUE;
      }
    }
    if (ev.u.Exception.dwFirstChance) {
      bool service = r.ExceptionCode == EXCEPTION_PRIV_INSTRUCTION || r.ExceptionCode == EXCEPTION_ACCESS_VIOLATION ||
                     r.ExceptionCode == EXCEPTION_ILLEGAL_INSTRUCTION;
      return service && emulate(ev.dwThreadId) ? DBG_CONTINUE : DBG_EXCEPTION_NOT_HANDLED;
    }
    report_crash(ev.dwThreadId, r);
    crashed_ = true;
    TerminateProcess(process_, r.ExceptionCode);
    return DBG_CONTINUE;
  }

  std::string where(DWORD address) const {
    const Loaded* m = module_at(address);
    if (!m) return hex(address) + " (in no module)";
    return base_name(m->path.empty() ? "(unnamed module)" : m->path) + "+" + hex(address - m->base) + " (" + hex(address) + ")";
  }

  void report_crash(DWORD thread_id, const EXCEPTION_RECORD& r) {
    const char* name = "unknown exception";
    for (const auto& e : kExceptionNames)
      if (e.code == r.ExceptionCode) name = e.name;
    std::string what = "the program ended by an unhandled exception: " + hex(r.ExceptionCode) + " (" + name + ")";
    if (r.ExceptionCode == EXCEPTION_ACCESS_VIOLATION && r.NumberParameters >= 2) {
      ULONG_PTR kind = r.ExceptionInformation[0];
      what += kind == 1 ? ", writing to " : kind == 8 ? ", executing at " : ", reading from ";
      what += hex(DWORD(r.ExceptionInformation[1]));
    }
    say(what);
    say("  at " + where(DWORD(reinterpret_cast<uintptr_t>(r.ExceptionAddress))));
    ThreadContext t(*this, thread_id);
    if (t.ok) {
      const CONTEXT& c = t.context;
      say("  EAX=" + hex(c.Eax) + " EBX=" + hex(c.Ebx) + " ECX=" + hex(c.Ecx) + " EDX=" + hex(c.Edx) + " ESI=" + hex(c.Esi) +
          " EDI=" + hex(c.Edi));
      say("  EBP=" + hex(c.Ebp) + " ESP=" + hex(c.Esp) + " EIP=" + hex(c.Eip) + " EFLAGS=" + hex(c.EFlags));
      say("  CS=" + hex(c.SegCs & 0xFFFF, 4) + " SS=" + hex(c.SegSs & 0xFFFF, 4) + " DS=" + hex(c.SegDs & 0xFFFF, 4) + " ES=" + hex(c.SegEs & 0xFFFF, 4) +
          " FS=" + hex(c.SegFs & 0xFFFF, 4) + " GS=" + hex(c.SegGs & 0xFFFF, 4));
    }
    say("  exit code " + hex(r.ExceptionCode) + "; kitcheck ends with " + std::to_string(kExitCrashed) +
        " (ended by an unhandled exception)");
  }

  Debuggee memory_;
  const Config& config_;
  HANDLE process_;
  std::string system_dir_, wine_dir_, program_dir_;
  DWORD load_dll_ = 0;
  bool started_ = false, crashed_ = false;
  std::map<DWORD, HANDLE> threads_;   // the debug events' handles: the system closes them
  std::vector<Loaded> modules_;
  std::vector<std::string> supplied_;   // Wine's modules reported so far
  std::map<DWORD, Breakpoint> breakpoints_;
  std::map<DWORD, DWORD> reinsert_;   // thread -> breakpoint to put back after its single step
  std::map<DWORD, std::vector<PendingLoad>> pending_;
};

// The names that load as native modules for the program: the kit's, and every library beside it.
std::vector<std::string> native_names(const Config& c) {
  std::vector<std::string> names;
  for (const std::string& k : c.kit_modules) names.push_back(base_name(k));
  WIN32_FIND_DATAA fd;
  std::string dir = folder_of(c.command[0]);
  HANDLE find = FindFirstFileA((dir + "\\*.dll").c_str(), &fd);
  if (find == INVALID_HANDLE_VALUE) return names;
  do names.push_back(fd.cFileName);
  while (FindNextFileA(find, &fd));
  FindClose(find);
  return names;
}

}  // namespace

int main(int argc, char** argv) {
  Config config;
  if (!parse_args(argc, argv, config)) {
    say("usage: extender_debugger [--kit-module PATH]... [--anyway] -- PROGRAM [ARGS...]");
    return kExitNotRun;
  }
  host::reset();
  host::set_dos_sink(dos_to_stdout);
  LoadOrder order;
  std::string error;
  if (!order.set(base_name(config.command[0]), native_names(config), config.anyway, error)) {
    say(error);
    return kExitNotRun;
  }
  std::string cmd = command_line(config.command);
  STARTUPINFOA si = {};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi = {};
  if (!CreateProcessA(config.command[0].c_str(), &cmd[0], nullptr, nullptr, TRUE, DEBUG_ONLY_THIS_PROCESS, nullptr,
                      nullptr, &si, &pi)) {
    say(config.command[0] + ": cannot be started (error " + std::to_string(GetLastError()) + ")");
    return kExitNotRun;
  }
  Owned process(pi.hProcess), thread(pi.hThread);
  Session session(process.get(), config);
  return int(session.run());
}
