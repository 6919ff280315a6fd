// user32.cpp -- the exports of user32.dll and its platform calls: the entry point, the kernel's
// GetOEMCP, FindResourceA and waits, DOS character output and the BIOS video service. Every
// export that reads or writes through a caller's pointer does so under the fault guard: a bad
// pointer gives the export's failure answer (FALSE, 0, NULL) instead of a crash.
#include "codepage.h"
#include "console.h"
#include "freestanding/caller_memory.h"
#include "freestanding/fault.h"
#include "freestanding/kernel.h"
#include "resources.h"
#include "wsprintf.h"

using namespace user32;

namespace {

uint8_t bios_video_mode() {
  uint32_t eax = 0x0F00, ebx = 0;
  __asm__ volatile("int $0x10" : "+a"(eax), "+b"(ebx) : : "cc", "memory");
  return eax & 0xFF;
}

void bios_set_video_mode(uint8_t mode) {
  uint32_t eax = mode;  // AH=00h
  __asm__ volatile("int $0x10" : "+a"(eax) : : "cc", "memory");
}

void dos_put(uint8_t ch) {
  uint32_t eax = 0x0200;
  __asm__ volatile("int $0x21" : "+a"(eax) : "d"(static_cast<uint32_t>(ch)) : "cc", "memory");
}

const Console kDos = {bios_video_mode, bios_set_video_mode, dos_put};

// The record FindResourceA answers with: the data's offset from the module base and its size.
struct ResourceDataEntry {
  uint32_t offset;
  uint32_t size;
  uint32_t code_page;
  uint32_t reserved;
};

const char* const kStringType = reinterpret_cast<const char*>(6);  // RT_STRING
constexpr uint32_t kLastBlock = 0xFFFF;  // resource numbers are 16-bit

constexpr uint32_t kMostHandles = 63;  // one wait slot of the 64 stands for the message queue
constexpr uint32_t kWaitTimeout = 0x102;
constexpr uint32_t kWaitFailed = 0xFFFFFFFFu;

struct StringBlock {
  const uint8_t* data;
  uint32_t size;
};

// The block holding string `number`: its data lies at the module base plus the offset in the
// resource's data record, read in place, neither loaded nor locked. Without a module there is no
// base to read from.
bool find_block(void* module, uint32_t number, StringBlock* out) {
  uint32_t block = number / 16 + 1;
  if (!module || block > kLastBlock) return false;
  const char* name = reinterpret_cast<const char*>(static_cast<uintptr_t>(block));
  auto* entry = static_cast<const ResourceDataEntry*>(FindResourceA(module, name, kStringType));
  if (!entry) return false;
  *out = {static_cast<const uint8_t*>(module) + entry->offset, entry->size};
  return true;
}

template <typename Unit>
int empty_text(Unit* buffer, int size) {
  if (buffer && size > 0) buffer[0] = 0;
  return 0;
}

}  // namespace

extern "C" {

BOOL __stdcall DllMain(void*, DWORD, void*) {
  select_code_page(GetOEMCP());
  return 1;
}

BOOL __stdcall OemToCharA(const BYTE* s, BYTE* d) { return guarded_leaf(0, [&] { return oem_to_char(s, d); }); }
BOOL __stdcall OemToCharW(const BYTE* s, WCHAR* d) { return guarded_leaf(0, [&] { return oem_to_char_w(s, d); }); }
BOOL __stdcall OemToCharBuffA(const BYTE* s, BYTE* d, uint32_t n) { return guarded_leaf(0, [&] { return oem_to_char_buff(s, d, n); }); }
BOOL __stdcall OemToCharBuffW(const BYTE* s, WCHAR* d, uint32_t n) { return guarded_leaf(0, [&] { return oem_to_char_buff_w(s, d, n); }); }
BOOL __stdcall CharToOemA(const BYTE* s, BYTE* d) { return guarded_leaf(0, [&] { return char_to_oem(s, d); }); }
BOOL __stdcall CharToOemW(const WCHAR* s, BYTE* d) { return guarded_leaf(0, [&] { return char_to_oem_w(s, d); }); }
BOOL __stdcall CharToOemBuffA(const BYTE* s, BYTE* d, uint32_t n) { return guarded_leaf(0, [&] { return char_to_oem_buff(s, d, n); }); }
BOOL __stdcall CharToOemBuffW(const WCHAR* s, BYTE* d, uint32_t n) { return guarded_leaf(0, [&] { return char_to_oem_buff_w(s, d, n); }); }

uintptr_t __stdcall CharUpperA(uintptr_t value) { return guarded_leaf(uintptr_t(0), [&] { return char_upper(value); }); }
uintptr_t __stdcall CharLowerA(uintptr_t value) { return guarded_leaf(uintptr_t(0), [&] { return char_lower(value); }); }
uint32_t __stdcall CharUpperBuffA(BYTE* text, uint32_t n) { return guarded_leaf(0u, [&] { return char_upper_buff(text, n); }); }
uint32_t __stdcall CharLowerBuffA(BYTE* text, uint32_t n) { return guarded_leaf(0u, [&] { return char_lower_buff(text, n); }); }
BOOL __stdcall IsCharAlphaNumericA(uint32_t ch) { return is_alphanumeric(ch); }
const char* __stdcall CharNextA(const char* p) { return guarded_leaf(static_cast<const char*>(nullptr), [&] { return char_next(p); }); }
uintptr_t __stdcall CharUpperW(uintptr_t value) { return guarded_leaf(uintptr_t(0), [&] { return char_upper_w(value); }); }
uintptr_t __stdcall CharLowerW(uintptr_t value) { return guarded_leaf(uintptr_t(0), [&] { return char_lower_w(value); }); }
uint32_t __stdcall CharUpperBuffW(WCHAR* text, uint32_t n) { return guarded_leaf(0u, [&] { return char_upper_buff_w(text, n); }); }
uint32_t __stdcall CharLowerBuffW(WCHAR* text, uint32_t n) { return guarded_leaf(0u, [&] { return char_lower_buff_w(text, n); }); }
BOOL __stdcall IsCharAlphaNumericW(uint32_t ch) { return is_alphanumeric_w(ch); }
const WCHAR* __stdcall CharNextW(const WCHAR* p) { return guarded_leaf(static_cast<const WCHAR*>(nullptr), [&] { return char_next_w(p); }); }

// The variable arguments lie on the caller's stack as consecutive 32-bit slots.
int __cdecl wsprintfA(char* out, const char* fmt, ...) {
  __builtin_va_list ap;
  __builtin_va_start(ap, fmt);
  int n = guarded_leaf(0, [&] { return format(out, fmt, reinterpret_cast<const uintptr_t*>(ap)); });
  __builtin_va_end(ap);
  return n;
}

int __cdecl wsprintfW(WCHAR* out, const WCHAR* fmt, ...) {
  __builtin_va_list ap;
  __builtin_va_start(ap, fmt);
  int n = guarded_leaf(0, [&] { return format_w(out, fmt, reinterpret_cast<const uintptr_t*>(ap)); });
  __builtin_va_end(ap);
  return n;
}

int __stdcall MessageBoxA(void*, const char* text, const char* caption, uint32_t) {
  return guarded_leaf(0, [&] { return message_box(kDos, text, caption); });
}

int __stdcall MessageBoxExA(void* window, const char* text, const char* caption, uint32_t style, uint16_t) {
  return MessageBoxA(window, text, caption, style);
}

int __stdcall MessageBoxW(void*, const WCHAR* text, const WCHAR* caption, uint32_t) {
  return guarded_leaf(0, [&] { return message_box_w(kDos, text, caption); });
}

int __stdcall MessageBoxExW(void* window, const WCHAR* text, const WCHAR* caption, uint32_t style, uint16_t) {
  return MessageBoxW(window, text, caption, style);
}

int __stdcall LoadStringA(void* module, uint32_t number, char* buffer, uint32_t size) {
  StringBlock b;
  if (!buffer || !find_block(module, number, &b)) return 0;
  return guarded_leaf(0, [&] { return static_cast<int>(load_string(b.data, b.size, number % 16, buffer, size)); });
}

// A size of 0 asks for the address of the string inside the module, stored in the buffer itself.
int __stdcall LoadStringW(void* module, uint32_t number, WCHAR* buffer, uint32_t size) {
  StringBlock b;
  if (!buffer || !find_block(module, number, &b)) return 0;
  return guarded_leaf(0, [&] {
    if (size == 0) return static_cast<int>(string_in_place(b.data, b.size, number % 16, reinterpret_cast<const void**>(buffer)));
    return static_cast<int>(load_string_w(b.data, b.size, number % 16, buffer, size));
  });
}

int __stdcall GetKeyboardType(int query) { return (query & 0xFF) == 2 ? 12 : 4; }
int __stdcall GetSystemMetrics(int) { return 0; }
BOOL __stdcall MessageBeep(uint32_t) { return 1; }
BOOL __stdcall EnumThreadWindows(uint32_t, void*, uintptr_t) { return 1; }
BOOL __stdcall DestroyWindow(void*) { return 1; }

// A console program has no message queue: no message is ever there, and the record is not written.
BOOL __stdcall PeekMessageA(void*, void*, uint32_t, uint32_t, uint32_t) { return 0; }
BOOL __stdcall PeekMessageW(void*, void*, uint32_t, uint32_t, uint32_t) { return 0; }

// There is no keyboard layout: no key code maps to another, and no key has a name (an empty one
// is written when there is room).
uint32_t __stdcall MapVirtualKeyA(uint32_t, uint32_t) { return 0; }
uint32_t __stdcall MapVirtualKeyW(uint32_t, uint32_t) { return 0; }
int __stdcall GetKeyNameTextA(int32_t, char* buffer, int size) { return guarded_leaf(0, [&] { return empty_text(buffer, size); }); }
int __stdcall GetKeyNameTextW(int32_t, WCHAR* buffer, int size) { return guarded_leaf(0, [&] { return empty_text(buffer, size); }); }

// Waits on the handles alone, since no message ever arrives. Without handles the wait is the timeout.
uint32_t __stdcall MsgWaitForMultipleObjects(uint32_t count, void* const* handles, BOOL wait_all,
                                             uint32_t milliseconds, uint32_t) {
  if (count > kMostHandles || (count && !handles)) return kWaitFailed;
  if (count == 0) {
    Sleep(milliseconds);
    return kWaitTimeout;
  }
  void* copy[kMostHandles];  // read here, under the guard: the kernel would fault on a bad list
  if (!copy_bytes_guarded(copy, handles, count * sizeof copy[0])) return kWaitFailed;
  return WaitForMultipleObjects(count, copy, wait_all, milliseconds);
}

}
