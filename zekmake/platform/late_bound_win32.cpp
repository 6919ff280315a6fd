// late_bound_win32.cpp -- the functions of the system's USER32 and ADVAPI32 that zekmake calls,
// bound on first use: most scripts show no dialog, start no program and read no registry, and
// loading USER32 at start costs every run about 30 ms under Wine.
//
// Calls through the declarations of windows.h read the import slot __imp__NAME@BYTES. This file
// defines those slots itself (zekmake links no import library of the two modules): each starts at
// a thunk that pushes the slot's address and enters late_entry. late_entry keeps the registers,
// has late_bind load the module, look up the name and store the function in the slot, then jumps
// to it with the caller's arguments and return address untouched; later calls go straight there.
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>

#include "core/messages.h"

// One row per function: module, name, bytes of stdcall arguments (the decoration of its slot).
#define LATE_BOUND_FUNCTIONS(X)            \
  X("user32.dll", DialogBoxParamA, 20)     \
  X("user32.dll", EndDialog, 8)            \
  X("user32.dll", GetDlgItem, 8)           \
  X("user32.dll", GetDlgItemTextA, 16)     \
  X("user32.dll", GetFocus, 0)             \
  X("user32.dll", GetWindowLongA, 8)       \
  X("user32.dll", MessageBoxA, 16)         \
  X("user32.dll", MessageBoxExA, 20)       \
  X("user32.dll", SendMessageA, 16)        \
  X("user32.dll", SetDlgItemTextA, 12)     \
  X("user32.dll", SetFocus, 4)             \
  X("user32.dll", SetWindowLongA, 12)      \
  X("user32.dll", SetWindowTextA, 8)       \
  X("user32.dll", WaitForInputIdle, 8)     \
  X("advapi32.dll", RegCloseKey, 4)        \
  X("advapi32.dll", RegOpenKeyExA, 20)     \
  X("advapi32.dll", RegQueryValueExA, 24)

namespace {

struct LateFunction {
  const char* module;
  const char* name;
};

#define LATE_ROW(module, name, bytes) {module, #name},
constexpr LateFunction kLateFunctions[] = {LATE_BOUND_FUNCTIONS(LATE_ROW)};
constexpr int kLateCount = sizeof kLateFunctions / sizeof kLateFunctions[0];

}  // namespace

// The slots, in the order of the rows, and one thunk per slot.
#define LATE_SLOT(module, name, bytes) \
  ".globl \"__imp__" #name "@" #bytes "\"\n\"__imp__" #name "@" #bytes "\": .long late_thunk_" #name "\n"
#define LATE_THUNK(module, name, bytes) \
  "late_thunk_" #name ": pushl $\"__imp__" #name "@" #bytes "\"\n jmp late_entry\n"
// The block ends in .text, the section the compiler's own output starts from.
asm(".data\n.p2align 2\n_late_slots:\n" LATE_BOUND_FUNCTIONS(LATE_SLOT)
    ".text\n" LATE_BOUND_FUNCTIONS(LATE_THUNK)
    "late_entry:\n"
    " pushl %eax\n pushl %ecx\n pushl %edx\n"
    " pushl 12(%esp)\n"  // the slot
    " call _late_bind\n"
    " addl $4, %esp\n"
    " movl %eax, 12(%esp)\n"  // the slot's place now holds the function: ret enters it
    " popl %edx\n popl %ecx\n popl %eax\n"
    " ret\n");

extern "C" void* late_slots[kLateCount] asm("_late_slots");

// Binds the function of slot (one of late_slots), stores it there and returns it. A module or
// function that cannot be had ends the program as a missing import would have at its start.
extern "C" void* late_bind(void** slot) asm("_late_bind");
extern "C" void* late_bind(void** slot) {
  const LateFunction& f = kLateFunctions[slot - late_slots];
  HMODULE module = LoadLibraryA(f.module);
  void* address = module ? (void*)GetProcAddress(module, f.name) : nullptr;
  if (!address) {
    fprintf(stderr, kMsgCannotBind, f.name, f.module);
    exit(1);
  }
  *slot = address;
  return address;
}
