// argv.cpp -- CommandLineToArgvW's block: the argument pointers, a null pointer and the texts in
// one block from LocalAlloc, split by the rules of argv_rules.cpp.
#include "argv.h"
#include "argv_rules.h"
#include "folders.h"
#include "freestanding/fault.h"
#include "freestanding/kernel.h"

namespace {
const DWORD kInvalidParameter = 87, kNotEnoughMemory = 8;

// The program's own path as the one argument.
wchar_t** program_path_only(int* count) {
  auto** argv = static_cast<wchar_t**>(LocalAlloc(LMEM_FIXED, 2 * sizeof(wchar_t*) + kMaxPath * sizeof(wchar_t)));
  if (!argv) {
    SetLastError(kNotEnoughMemory);
    return nullptr;
  }
  wchar_t* path = reinterpret_cast<wchar_t*>(argv + 2);
  char ansi[kMaxPath];
  const DWORD n = GetModuleFileNameA(nullptr, ansi, kMaxPath);
  if (!n || n >= kMaxPath ||
      MultiByteToWideChar(CP_ACP, 0, ansi, -1, reinterpret_cast<char16_t*>(path), kMaxPath) <= 0)
    path[0] = 0;
  argv[0] = path;
  argv[1] = nullptr;
  *count = 1;
  return argv;
}
}  // namespace

// The line is read and the count's place written once under the fault guard before the block is
// taken (a line or a count that faults: NULL, ERROR_INVALID_PARAMETER, as for none), so the block
// is never lost to a fault (freeing it would take LocalFree, which the library does not import).
wchar_t** split_command_line(const wchar_t* line, int* count) {
  const char16_t* text = reinterpret_cast<const char16_t*>(line);
  unsigned length = 0, argc = 0;
  const bool readable = count && guarded_leaf(0, [&] {
    *static_cast<volatile int*>(count) = *count;
    if (!text) return 1;
    while (text[length]) ++length;
    if (length) argc = count_arguments(text);
    return 1;
  });
  if (!readable) {
    SetLastError(kInvalidParameter);
    return nullptr;
  }
  if (!length) return program_path_only(count);
  const size_t size = (argc + 1) * sizeof(char16_t*) + (length + 1) * sizeof(char16_t);
  auto** argv = static_cast<char16_t**>(LocalAlloc(LMEM_FIXED, size));
  if (!argv) {
    SetLastError(kNotEnoughMemory);
    return nullptr;
  }
  split_arguments(text, reinterpret_cast<char16_t*>(argv + argc + 1), argv);
  argv[argc] = nullptr;
  *count = static_cast<int>(argc);
  return reinterpret_cast<wchar_t**>(argv);
}
