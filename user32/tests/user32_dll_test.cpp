// user32_dll_test.cpp -- the shipped user32 DLL: conversions, wsprintfA, message boxes in the
// emulated extender, string resources, fixed answers and the choice of the code page at load.
#include "bind.h"
#include "host.h"
#include "kitdll.h"
#include "stdcall.h"
#include "telling.h"
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Calls the shipped DLL through its exports, as a program would. One copy, loaded by kit() on
// first use and kept, serves the User32Dll tests, which expect the process to run under code page
// 437; the User32Bound tests map their own copies through BoundUser32, so that each can choose the
// code page. Message boxes run against an emulated host that records interrupts, DOS output and
// video mode, and show() gathers that record for one call. String resources come from a second
// module, u32strings.dll, shared by both groups.
HMODULE kit() {
  static HMODULE m = load_kit_dll("kit_user32.dll");
  return m;
}

// The caller supplies the full function type, calling convention included; a wrong one would
// unbalance the stack or misread arguments.
template <typename F>
F fn(const char* name) {
  return kit_proc<F>(kit(), name);
}

using Wsprintf = int(__cdecl*)(char*, const char*, ...);
using MessageBox = int(WINAPI*)(HWND, const char*, const char*, UINT);
using MessageBoxEx = int(WINAPI*)(HWND, const char*, const char*, UINT, WORD);
using LoadString = int(WINAPI*)(HINSTANCE, UINT, char*, int);
using Convert = BOOL(WINAPI*)(const void*, void*);
using ConvertBuff = BOOL(WINAPI*)(const void*, void*, DWORD);

TEST(User32Dll, TheKitsModuleAnswers) {
  ASSERT_NE(kit(), nullptr);
  char path[MAX_PATH];
  GetModuleFileNameA(kit(), path, MAX_PATH);
  EXPECT_NE(std::string(path).find("kit_user32.dll"), std::string::npos);
  char out[16];
  // The format also proves which module answered, since a system user32 is in the process as well.
  EXPECT_EQ(fn<Wsprintf>("wsprintfA")(out, "%5d", 42), 2);  // no widths here: the system's pads
  EXPECT_STREQ(out, "5d");
}

TEST(User32Dll, ConvertsUnderTheProcessCodePage437) {
  uint8_t out[8];
  const uint8_t oem[] = {0x82, 0xC4, 'x', 0};
  memset(out, '#', sizeof out);
  // 0xC4 is U+2500 under 437, whose low byte 0 ends the string before 'x'.
  EXPECT_EQ(fn<Convert>("OemToCharA")(oem, out), 1);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(out), 3), std::string("\xE9\0#", 3));
  const uint8_t ansi[] = {0xE9, 0x91, 0};
  EXPECT_EQ(fn<Convert>("CharToOemA")(ansi, out), 1);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(out), 3), std::string("\x82\xB0\0", 3));
  const wchar_t wide[] = {0x20AC, 0x0100, 'y', 0};
  memset(out, '#', sizeof out);
  // Neither of the first two units is in 437. U+20AC leaves its low byte 0xAC, and U+0100 leaves
  // 0, which ends the text before 'y'.
  EXPECT_EQ(fn<Convert>("CharToOemW")(wide, out), 1);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(out), 3), std::string("\xAC\0#", 3));
  wchar_t back[4];
  // A count of 4 takes in the terminator, which is converted like any other byte.
  EXPECT_EQ(fn<ConvertBuff>("OemToCharBuffW")(oem, back, 4), 1);
  EXPECT_EQ(std::wstring(back, 4), std::wstring(L"\u00E9\u2500x\0", 4));
  char word[] = "ab";
  EXPECT_EQ(fn<DWORD(WINAPI*)(char*, DWORD)>("CharUpperBuffA")(word, 5), 2u);
  EXPECT_STREQ(word, "AB");
  // The value is a character, not an address; its low byte 0x41 becomes 0x61 and the upper bits
  // stay.
  EXPECT_EQ(fn<uintptr_t(WINAPI*)(uintptr_t)>("CharLowerA")(0x141), 0x161u);
  EXPECT_EQ(fn<BOOL(WINAPI*)(char)>("IsCharAlphaNumericA")('\xE9'), 0);
}

TEST(User32Dll, WsprintfTakesItsArgumentsFromTheCallersStack) {
  Wsprintf wsprintf = fn<Wsprintf>("wsprintfA");
  char out[64];
  // Hex always fills eight digits, so the length is 2 + 1 + 10 + 1 + 8 + 1 + 8 = 31.
  EXPECT_EQ(wsprintf(out, "%d|%u|%x|%X", -5, -5, 255, 255), 31);
  EXPECT_STREQ(out, "-5|4294967291|000000ff|000000FF");
  // A zero character writes nothing, so "[7]" follows directly. %ls and %C take wide arguments and
  // give OEM bytes.
  EXPECT_EQ(wsprintf(out, "[%c%d]%s|%ls|%C", 0, 7, "ab", L"\u00E9", 0x2500), 9);
  EXPECT_STREQ(out, "[7]ab|\x82|\xC4");
  // "%5" writes just the 5 and takes no argument, so %d prints 42 and 43 is left over. "%-" and
  // the lone percent at the end write nothing.
  EXPECT_EQ(wsprintf(out, "%5d %d %-d%", 42, 43), 7);
  EXPECT_STREQ(out, "5d 42 d");
}

// Holds copies of what the host recorded for one message box, so a test can look at them after
// show() has returned.
struct Shown {
  std::string out;
  unsigned sets;
  uint8_t mode;
  std::vector<host::Event> calls;
};

// The starting mode is set after the host is installed and before the call, which reads it. IDOK
// is expected although neither button set used here has an OK button: nobody is asked.
Shown show(uint8_t mode, const char* text, const char* caption, bool ex = false) {
  host::install();
  host::video_mode() = mode;
  int answer = ex ? fn<MessageBoxEx>("MessageBoxExA")(HWND(0x1234), text, caption, MB_YESNO, 0x409)
                  : fn<MessageBox>("MessageBoxA")(HWND(0x1234), text, caption, MB_ICONERROR | MB_YESNOCANCEL);
  EXPECT_EQ(answer, IDOK);
  return {host::dos_output(), host::video_mode_sets(), host::video_mode(), host::events()};
}

TEST(User32Dll, MessageBoxWritesTwoLinesThroughDos) {
  EXPECT_EQ(show(3, "a\nb", nullptr).out, "\r\na\r\nb\r\n");
  EXPECT_EQ(show(3, "x\r\ny", "Error", true).out, "Error\r\nx\r\ny\r\n");
  // A null text still gives its line end, and a line feed inside the caption is expanded as in the
  // text.
  EXPECT_EQ(show(3, nullptr, "\n\xC4").out, "\r\n\xC4\r\n\r\n");
}

TEST(User32Dll, MessageBoxLeavesTextModeAloneAndSetsItOtherwise) {
  // 0x83 is mode 3 with the top bit set and counts as text mode, while 0x87 does not. The row with
  // mode 7 goes through MessageBoxExA, so both exports are covered.
  struct { uint8_t before; unsigned sets; } kModes[] = {{3, 0}, {0x83, 0}, {0x13, 1}, {7, 1}, {0x87, 1}};
  for (auto m : kModes) {
    SCOPED_TRACE(m.before);
    Shown s = show(m.before, "t", "c", m.before == 7);
    EXPECT_EQ(s.sets, m.sets);
    EXPECT_EQ(s.out, "c\r\nt\r\n");
    if (m.sets) {
      EXPECT_EQ(s.mode, 3);
    }
    // The mode is asked for (AH=0Fh) and set (AX=0003h) before the first character is written.
    ASSERT_EQ(s.calls.size(), 1 + m.sets + s.out.size());
    EXPECT_EQ(s.calls[0].vector, 0x10);
    EXPECT_EQ(s.calls[0].eax >> 8 & 0xFF, 0x0Fu);
    if (m.sets) {
      EXPECT_EQ(s.calls[1].vector, 0x10);
      EXPECT_EQ(s.calls[1].eax & 0xFFFF, 0x0003u);
    }
    // Each character is one DOS call. "c\r\nt\r\n" has six, so a start in mode 0x13 records 1 + 1
    // + 6 = 8 events.
    for (size_t i = 1 + m.sets; i < s.calls.size(); ++i) {
      EXPECT_EQ(s.calls[i].vector, 0x21);
      EXPECT_EQ(s.calls[i].eax >> 8 & 0xFF, 0x02u);
    }
  }
}

HMODULE strings_module() {
  static HMODULE m = load_kit_dll("u32strings.dll");
  return m;
}

TEST(User32Dll, LoadStringReadsTheModulesStringBlocks) {
  ASSERT_NE(strings_module(), nullptr);
  LoadString load = fn<LoadString>("LoadStringA");
  // Strings are stored in blocks of 16, so 17 is index 1 of the block for 16 to 31 and 32 is index
  // 0 of the next. The size counts the terminator: 32 with size 4 gives three characters, and
  // sizes 0 and 1 give none.
  struct { UINT number; int size; const char* out; } kRows[] = {
      {17, 64, "seventeen"}, {16, 64, "sixteen"}, {1, 64, "one"}, {19, 64, "x"},
      {32, 4, "012"}, {32, 10, "012345678"}, {32, 11, "0123456789"}, {32, 0, ""},
      {32, 1, ""}, {18, 64, ""}, {0, 64, ""}, {2000, 64, ""}, {0xFFFFFFFFu, 64, ""},
      {48, 64, "\x16\x82z"},  // under 437, U+0416 is no character: its low byte
  };
  for (auto& r : kRows) {
    SCOPED_TRACE(r.number * 100 + r.size);
    char buf[64];
    memset(buf, '#', sizeof buf);
    int n = load(strings_module(), r.number, buf, r.size);
    EXPECT_EQ(n, static_cast<int>(strlen(r.out)));
    if (n) {
      // Two characters past the length are compared: the terminator and the first byte that must
      // be untouched.
      EXPECT_EQ(std::string(buf, n + 2), std::string(r.out) + '\0' + '#');
    } else {
      EXPECT_EQ(buf[0], '#');
    }
  }
  char buf[4] = "##";
  // A null module or a null buffer gives 0, and `buf` keeps its first '#'.
  EXPECT_EQ(load(nullptr, 17, buf, 4), 0);
  EXPECT_EQ(load(strings_module(), 17, nullptr, 4), 0);
  EXPECT_EQ(buf[0], '#');
}

// The W forms: the units as stored, a size of 0 giving the string's address inside the module.
TEST(User32Dll, LoadStringWGivesTheStoredUnits) {
  ASSERT_NE(strings_module(), nullptr);
  auto load = fn<int(WINAPI*)(HINSTANCE, UINT, wchar_t*, int)>("LoadStringW");
  struct { UINT number; int size; std::wstring out; } kRows[] = {
      {17, 64, L"seventeen"}, {48, 64, L"\x0416\x00E9z"}, {32, 4, L"012"}, {32, 1, L""},
      {18, 64, L""}, {2000, 64, L""},
  };
  for (auto& r : kRows) {
    SCOPED_TRACE(r.number * 100 + r.size);
    wchar_t buf[64];
    wmemset(buf, L'#', 64);
    int n = load(strings_module(), r.number, buf, r.size);
    EXPECT_EQ(n, static_cast<int>(r.out.size()));
    if (n) {
      EXPECT_EQ(std::wstring(buf, n + 2), r.out + L'\0' + L'#');
    } else {
      EXPECT_EQ(buf[0], L'#');
    }
  }
  const wchar_t* in_place = nullptr;
  // With size 0 the buffer argument is the address of a pointer to fill. The text there has no
  // terminator, so the answer 7 is the only guide to its end.
  EXPECT_EQ(load(strings_module(), 16, reinterpret_cast<wchar_t*>(&in_place), 0), 7);
  ASSERT_NE(in_place, nullptr);
  EXPECT_EQ(std::wstring(in_place, 7), L"sixteen");
  EXPECT_GE(reinterpret_cast<uintptr_t>(in_place), reinterpret_cast<uintptr_t>(strings_module()));
  // Cleared first, so a pointer stored for a string that is not there would show.
  in_place = nullptr;
  EXPECT_EQ(load(strings_module(), 18, reinterpret_cast<wchar_t*>(&in_place), 0), 0);
  EXPECT_EQ(in_place, nullptr);
}

TEST(User32Dll, CaseOfWideTextTakesAsciiLettersOnly) {
  auto upper = fn<uintptr_t(WINAPI*)(uintptr_t)>("CharUpperW");
  auto lower = fn<uintptr_t(WINAPI*)(uintptr_t)>("CharLowerW");
  auto upper_buff = fn<DWORD(WINAPI*)(wchar_t*, DWORD)>("CharUpperBuffW");
  auto lower_buff = fn<DWORD(WINAPI*)(wchar_t*, DWORD)>("CharLowerBuffW");
  // Here the whole unit must be an ASCII letter: 0x0141 stays as it is, though CharLowerA turns
  // the same value into 0x0161 by its low byte.
  struct { uintptr_t in, up, low; } kUnits[] = {
      {'a', 'A', 'a'}, {'Z', 'Z', 'z'}, {0x0161, 0x0161, 0x0161}, {0x00E9, 0x00E9, 0x00E9},
      {0x0141, 0x0141, 0x0141}, {'@', '@', '@'}, {'[', '[', '['}, {0, 0, 0},
  };
  for (auto& u : kUnits) {
    EXPECT_EQ(upper(u.in), u.up) << u.in;
    EXPECT_EQ(lower(u.in), u.low) << u.in;
  }
  wchar_t text[] = L"ab\u00e9\u0161Cd";
  EXPECT_EQ(upper(reinterpret_cast<uintptr_t>(text)), reinterpret_cast<uintptr_t>(text));
  EXPECT_EQ(std::wstring(text), L"AB\u00e9\u0161CD");
  wchar_t buff[] = {'a', 'B', 'c', 0, 'd', 'e'};
  // A count of 2 stops inside the text; no zero is needed to end it.
  EXPECT_EQ(lower_buff(buff, 2), 2u);
  EXPECT_EQ(std::wstring(buff, 6), std::wstring(L"abc\0de", 6));
  EXPECT_EQ(upper_buff(buff, 6), 3u);  // stops at the zero unit, as the byte forms do
  EXPECT_EQ(std::wstring(buff, 6), std::wstring(L"ABC\0de", 6));
  EXPECT_EQ(fn<BOOL(WINAPI*)(wchar_t)>("IsCharAlphaNumericW")(L'7'), 1);
  // 0x0137 has the low byte of '7', but the whole unit is judged.
  EXPECT_EQ(fn<BOOL(WINAPI*)(wchar_t)>("IsCharAlphaNumericW")(0x0137), 0);
  const wchar_t two[] = L"xy";
  auto next = fn<const wchar_t*(WINAPI*)(const wchar_t*)>("CharNextW");
  EXPECT_EQ(next(two), two + 1);
  // At the terminator CharNextW does not move.
  EXPECT_EQ(next(two + 2), two + 2);
}

// Plain c and s are wide in the W form; narrow arguments are read as OEM (code page 437 here).
TEST(User32Dll, WsprintfWFormatsWideText) {
  auto wsprintf_w = fn<int(__cdecl*)(wchar_t*, const wchar_t*, ...)>("wsprintfW");
  wchar_t out[64];
  EXPECT_EQ(wsprintf_w(out, L"%d|%u|%x|%X", -5, 7, 255, 255), 22);
  EXPECT_EQ(std::wstring(out), L"-5|7|000000ff|000000FF");
  // 0x82 and 0xC4 are narrow and come out as U+00E9 and U+2500, the same character that the wide
  // %c gives directly.
  EXPECT_EQ(wsprintf_w(out, L"%s|%S|%c|%C|%hs|%ls", L"\u0416a", "\x82", 0x2500, 0xC4, "b", L"c"), 12);
  EXPECT_EQ(std::wstring(out), L"\u0416a|\u00e9|\u2500|\u2500|b|c");
  // A null string prints as "(null)". With the first letter and the "5d" that makes 1 + 6 + 2 = 9,
  // and the argument 1 is not used.
  EXPECT_EQ(wsprintf_w(out, L"\u0416%s%5d", nullptr, 1), 9);
  EXPECT_EQ(std::wstring(out), L"\u0416(null)5d");
}

TEST(User32Dll, MessageBoxWWritesOemBytes) {
  for (bool ex : {false, true}) {
    host::install();
    host::video_mode() = 3;
    int answer = ex ? fn<int(WINAPI*)(HWND, const wchar_t*, const wchar_t*, UINT, WORD)>("MessageBoxExW")(
                          nullptr, L"\u00e9\n\u2500", L"W", MB_OK, 0)
                    : fn<int(WINAPI*)(HWND, const wchar_t*, const wchar_t*, UINT)>("MessageBoxW")(
                          nullptr, L"\u00e9\n\u2500", L"W", MB_OK);
    EXPECT_EQ(answer, IDOK);
    // The units become their 437 bytes 0x82 and 0xC4, and the lone line feed becomes CR LF, as in
    // the byte form.
    EXPECT_EQ(host::dos_output(), "W\r\n\x82\r\n\xC4\r\n");
  }
}

// No message ever arrives: the wait is on the handles alone, or the timeout without any.
TEST(User32Dll, MsgWaitForMultipleObjectsWaitsOnTheHandles) {
  auto wait = fn<DWORD(WINAPI*)(DWORD, const HANDLE*, BOOL, DWORD, DWORD)>("MsgWaitForMultipleObjects");
  // Both are manual-reset, so a wait that succeeds does not clear them for the waits that follow.
  // The first starts unset, the second set.
  HANDLE events[2] = {CreateEventA(nullptr, TRUE, FALSE, nullptr), CreateEventA(nullptr, TRUE, TRUE, nullptr)};
  EXPECT_EQ(wait(2, events, FALSE, 1000, QS_ALLINPUT), WAIT_OBJECT_0 + 1);
  EXPECT_EQ(wait(2, events, TRUE, 10, QS_ALLINPUT), static_cast<DWORD>(WAIT_TIMEOUT));
  EXPECT_EQ(wait(1, events, FALSE, 0, QS_ALLINPUT), static_cast<DWORD>(WAIT_TIMEOUT));
  SetEvent(events[0]);
  EXPECT_EQ(wait(2, events, TRUE, 1000, QS_ALLINPUT), WAIT_OBJECT_0);
  LARGE_INTEGER start, end, ticks;
  QueryPerformanceFrequency(&ticks);
  QueryPerformanceCounter(&start);
  EXPECT_EQ(wait(0, nullptr, FALSE, 200, QS_ALLINPUT), static_cast<DWORD>(WAIT_TIMEOUT));
  QueryPerformanceCounter(&end);
  // Half of the 200 ms is enough to prove a real wait while leaving room for timer coarseness.
  EXPECT_GE((end.QuadPart - start.QuadPart) * 1000 / ticks.QuadPart, 100) << "ms waited";
  // The platform allows 64 objects in a wait, and this call keeps one place for the message queue,
  // so 63 handles are the most it takes.
  std::vector<HANDLE> many(64, events[1]);
  EXPECT_EQ(wait(64, many.data(), FALSE, 0, QS_ALLINPUT), WAIT_FAILED);
  CloseHandle(events[0]);
  CloseHandle(events[1]);
}

TEST(User32Dll, KeyNamesAreEmpty) {
  char narrow[4] = "###";
  EXPECT_EQ(fn<int(WINAPI*)(LONG, char*, int)>("GetKeyNameTextA")(0x1E0000, narrow, 4), 0);
  // An empty name still writes its terminator and nothing after it.
  EXPECT_EQ(std::string(narrow, 3), std::string("\0##", 3));
  wchar_t wide[3] = L"##";
  // With size 0 there is no room even for the terminator, so the buffer stays as it was.
  EXPECT_EQ(fn<int(WINAPI*)(LONG, wchar_t*, int)>("GetKeyNameTextW")(0x1E0000, wide, 0), 0);
  EXPECT_EQ(wide[0], L'#');
  EXPECT_EQ(fn<UINT(WINAPI*)(UINT, UINT)>("MapVirtualKeyW")('A', 0), 0u);
}

int window_calls;
BOOL CALLBACK count_window(HWND, LPARAM) { return ++window_calls, TRUE; }

TEST(User32Dll, FixedAnswers) {
  // These exports each take one 32-bit argument, so one helper can call them by name without a
  // typed pointer for each.
  auto one = [](const char* name, uint32_t arg) {
    int32_t left;
    return static_cast<int>(kit_call_stdcall(fn<const void*>(name), &arg, 1, &left));
  };
  EXPECT_EQ(one("GetKeyboardType", 0), 4);
  EXPECT_EQ(one("GetKeyboardType", 1), 4);
  EXPECT_EQ(one("GetKeyboardType", 2), 12);
  // 0x302 gets the answer for 2, its low byte.
  EXPECT_EQ(one("GetKeyboardType", 0x302), 12);
  EXPECT_EQ(one("GetSystemMetrics", SM_CXSCREEN), 0);
  EXPECT_EQ(one("MessageBeep", MB_ICONHAND), 1);
  EXPECT_EQ(one("DestroyWindow", 0x1234), 1);
  window_calls = 0;
  // The enumeration reports success without running the callback, as if the thread had no windows.
  EXPECT_EQ(fn<BOOL(WINAPI*)(DWORD, WNDENUMPROC, LPARAM)>("EnumThreadWindows")(GetCurrentThreadId(), count_window, 0), 1);
  EXPECT_EQ(window_calls, 0);
}

// --- The code page chosen at load, with the kernel's answer set by the test.

TEST(User32Bound, UnknownCodePageAtFirstLoadMeansIdentity) {
  BoundUser32 u(860);
  ASSERT_TRUE(u.ok());
  EXPECT_EQ(BoundUser32::oemcp_calls, 1u);
  const wchar_t lstroke[] = {0x0141, 0};
  uint8_t out[2];
  u.proc<Convert>("CharToOemW")(lstroke, out);
  // With the identity table U+0141 has no entry, so its low byte 0x41 comes out.
  EXPECT_EQ(out[0], 0x41);
  const uint8_t oem[] = {0x80, 0};
  wchar_t wide[2];
  u.proc<Convert>("OemToCharW")(oem, wide);
  EXPECT_EQ(wide[0], 0x80);
  // Every call of the entry point chooses again; an unknown answer keeps the table in force.
  BoundUser32::oem_code_page = 866;
  EXPECT_TRUE(u.enter(DLL_THREAD_ATTACH));
  BoundUser32::oem_code_page = 860;
  // This only runs the entry point with the detach reason; the copy stays mapped, so the call
  // below still works.
  EXPECT_TRUE(u.enter(DLL_PROCESS_DETACH));
  // One call came from the constructor and one from each enter().
  EXPECT_EQ(BoundUser32::oemcp_calls, 3u);
  u.proc<Convert>("OemToCharW")(oem, wide);
  // U+0410 is the 866 character at 0x80, so neither the detach nor the unknown 860 brought the
  // identity table back.
  EXPECT_EQ(wide[0], 0x0410);
}

TEST(User32Bound, EachCodePageTableIsChosenAtLoad) {
  for (const Telling& t : kTelling) {
    SCOPED_TRACE(t.cp);
    BoundUser32 u(t.cp);
    ASSERT_TRUE(u.ok());
    uint8_t all[256];
    wchar_t wide[256];
    for (unsigned b = 0; b < 256; ++b) all[b] = static_cast<uint8_t>(b);
    u.proc<ConvertBuff>("OemToCharBuffW")(all, wide, 256);
    for (auto e : t.entries) EXPECT_EQ(wide[e.first], e.second);
    for (uint8_t b : t.undefined) EXPECT_EQ(wide[b], b);
    for (unsigned b = 0; b < 0x80; ++b) EXPECT_EQ(wide[b], b);
    uint8_t back[256];
    u.proc<ConvertBuff>("CharToOemBuffW")(wide, back, 256);
    // Codes are compared, not bytes: where two bytes share a code, `back` holds the lower one and
    // need not equal b.
    for (unsigned b = 0; b < 256; ++b) EXPECT_EQ(wide[back[b]], wide[b]);  // first index of the same code
  }
}

TEST(User32Bound, Under866) {
  BoundUser32 u(866);
  ASSERT_TRUE(u.ok());
  const uint8_t oem[] = {0x80, 0};
  uint8_t out[4];
  u.proc<Convert>("OemToCharA")(oem, out);
  // The low byte of U+0410.
  EXPECT_EQ(out[0], 0x10);
  const wchar_t de[] = {0x0410, 0};
  u.proc<Convert>("CharToOemW")(de, out);
  EXPECT_EQ(out[0], 0x80);
  char text[8];
  // In the byte form %C and %S take wide arguments, and both units are in 866, at 0x80 and 0x86.
  EXPECT_EQ(u.proc<Wsprintf>("wsprintfA")(text, "%C%S", 0x0410, L"\u0416"), 2);
  EXPECT_STREQ(text, "\x80\x86");
  ASSERT_NE(strings_module(), nullptr);
  // Under 437 the same string gives 0x16 0x82 'z'. The bytes follow the table of the copy that is
  // called, not the module that holds the string.
  EXPECT_EQ(u.proc<LoadString>("LoadStringA")(strings_module(), 48, text, 8), 3);
  EXPECT_STREQ(text, "\x86\xE9z");  // U+00E9 is no 866 character: its low byte
}

}  // namespace
