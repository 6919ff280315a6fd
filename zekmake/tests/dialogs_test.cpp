// dialogs_test.cpp -- message-box texts and styles, registry root names, and the command-line
// options of hasarg and argopt as tables; hasarg, argopt and (under Wine) readreg through the
// program itself. The dialogs in a real window are driven by dialogs_interactive.py.
#include "builtins/dialogs.h"

#include <gtest/gtest.h>
#include <string.h>

#include <string>
#include <vector>

#include "script_runner.h"
#ifdef _WIN32
#include <windows.h>

#include "process.h"
#endif

namespace {

Value text(const char* s) {
  Value v = {};
  set_text(v, s);
  return v;
}
Value integer(int i) {
  Value v = {};
  set_int(v, i);
  return v;
}
Value real(double d) {
  Value v = {};
  set_float(v, d);
  return v;
}

// Floats are written as print writes them, by the system's run time (msvcrt under Windows).
TEST(Msgbox, FloatsAsTheRunTimeWritesThem) {
#ifdef _WIN32
  const char* const expected = "1.#INF00 -1.#INF00 0.000002";
#else
  const char* const expected = "inf -inf 0.000002";
#endif
  const double inf = 1e308 * 10;
  std::vector<Value> args = {real(inf), text(" "), real(-inf), text(" "), real(0.0000015)};
  char shown[512];
  unsigned style = 0;
  EXPECT_EQ(msgbox_text(args.data(), (int)args.size(), shown, sizeof shown, &style), strlen(expected));
  EXPECT_STREQ(shown, expected);
}

TEST(Msgbox, TextAndStyle) {
  struct Row {
    std::vector<Value> args;
    const char* shown;
    unsigned style;
  } rows[] = {
      {{text("word"), text("\\n"), integer(5), text("MB_ICONINFORMATION")}, "word\n5", 0x40},
      {{text("Go on?"), text("MB_YESNO"), text("MB_ICONQUESTION")}, "Go on?", 0x24},
      {{real(2.5), text(" "), integer(-7), text("mb_ok")}, "2.500000 -7mb_ok", 0},
      {{text("MB_ICONSTOP"), text("MB_RETRYCANCEL"), text("\\n\\n"), text("\\")}, "\\n\\n\\", 0x15},
      {{text("MB_ICONERROR"), text("MB_ICONHAND"), text("MB_ICONWARNING")}, "", 0x30},
      {{text("MB_OKCANCEL"), text("MB_YESNOCANCEL"), text("MB_ABORTRETRYIGNORE"), text("MB_OK")}, "", 0x3},
      {{}, "", 0},
  };
  for (const Row& r : rows) {
    char shown[512];
    unsigned style = 0;
    size_t len = msgbox_text(r.args.data(), (int)r.args.size(), shown, sizeof shown, &style);
    EXPECT_STREQ(shown, r.shown);
    EXPECT_EQ(len, strlen(r.shown));
    EXPECT_EQ(style, r.style) << r.shown;
  }
}

TEST(Msgbox, LongTextIsCutAndStylesStillCount) {
  std::vector<Value> args(3, text(std::string(500, 'x').c_str()));
  args.push_back(real(1e300));  // "%f" of it has over 300 digits
  args.push_back(text("MB_YESNO"));
  char shown[512];
  unsigned style = 0;
  EXPECT_EQ(msgbox_text(args.data(), (int)args.size(), shown, sizeof shown, &style), 511u);
  EXPECT_EQ(std::string(shown), std::string(511, 'x'));
  EXPECT_EQ(style, 0x4u);
}

TEST(Registry, RootNames) {
  const char* names[] = {"HKLM", "HKCU", "HKCC", "HKU", "HKCR"};
  for (int i = 0; i < 5; i++) EXPECT_EQ(registry_root(names[i]), i) << names[i];
  for (const char* other : {"hkcu", "HKEY_CURRENT_USER", "HKCU ", "", "HK"})
    EXPECT_EQ(registry_root(other), -1) << other;
}

struct OptionRow {
  std::vector<const char*> argv;  // after the program's name
  const char* name;
  const char* value;  // argopt
  int has;            // hasarg
};

const OptionRow kOptions[] = {
    {{"s.zek", "-out=a.txt"}, "out", "a.txt", 0},
    {{"s.zek", "-out", "a.txt"}, "out", "a.txt", 1},
    {{"s.zek", "-outa.txt"}, "out", "a.txt", 0},            // the last argument
    {{"s.zek", "-outa.txt", "-v"}, "out", "a.txt", 0},      // followed by an option
    {{"s.zek", "-outa.txt", "b.txt"}, "out", "b.txt", 0},   // followed by a value
    {{"s.zek", "-out=a.txt"}, "o", "ut=a.txt", 0},          // a prefix matches too
    {{"s.zek", "-v"}, "v", "", 1},
    {{"s.zek", "-verbose"}, "v", "erbose", 0},
    {{"s.zek", "-V"}, "v", "", 0},                          // case matters
    {{"-out", "s.zek"}, "out", "s.zek", 1},                 // the script's own name is an argument too
    {{"s.zek", "out=a"}, "out", "", 0},                     // no "-": no option
    {{"s.zek", "-a=1", "-a=2"}, "a", "1", 0},               // the first one counts
    {{"s.zek", "-x", "-"}, "", "x", 1},                     // "-" alone is the empty option
};

TEST(Options, Table) {
  for (const OptionRow& r : kOptions) {
    std::vector<char*> argv = {const_cast<char*>("zekmake")};
    for (const char* a : r.argv) argv.push_back(const_cast<char*>(a));
    std::string shown;
    for (const char* a : r.argv) shown += std::string(" ") + a;
    EXPECT_STREQ(arg_option((int)argv.size(), argv.data(), r.name), r.value) << r.name << ":" << shown;
    EXPECT_EQ(has_arg((int)argv.size(), argv.data(), r.name), r.has) << r.name << ":" << shown;
  }
}

// Through the program: the options of its real command line, and argc/argv beside them.
TEST(Options, Script) {
  check_cases({
      {"writeln(argopt('out'), '|', hasarg('v'), '|', argopt('missing'), '|')\n",
       {"-out", "a.txt", "-v"}, "a.txt|1||\n", "", 0},
      {"writeln(argopt('o'), hasarg('verbose'))\n", {"-out=x y"}, "ut=x y0\n", "", 0},
      {"writeln(strlen(argopt('long')))\n", {"-long=" + std::string(600, 'z')}, "511\n", "", 0},
  });
}

#ifdef _WIN32
// readreg against the registry of the test prefix, filled with the system's reg tool.
class Readreg : public testing::Test {
 protected:
  void SetUp() override {
    key_ = "Software\\ZekmakeTest" + std::to_string(GetCurrentProcessId());
    reg("add HKCU\\" + key_ + " /v Text /t REG_SZ /d \"hello world\" /f");
    reg("add HKCU\\" + key_ + " /v Number /t REG_DWORD /d 0x41424344 /f");
  }
  void TearDown() override { reg("delete HKCU\\" + key_ + " /f"); }
  static void reg(const std::string& args) {
    ProcessOptions quiet;
    quiet.no_input = true;
    ProcessResult r = run_process("reg " + args, quiet);
    ASSERT_EQ(r.code, 0) << "reg " << args << ": " << r.out << r.err;
  }
  std::string key_;
};

TEST_F(Readreg, ValuesKeysAndRoots) {
  auto script = [](const std::string& args) {
    return "defstr s\ndefint r\ns = 'kept'\nr = readreg(" + args + ", &s)\nwriteln(r, ' ', s)\n";
  };
  ScriptRun r = run_script(script("'HKCU', '" + key_ + "', 'Text'"));
  EXPECT_EQ(r.out, "1 hello world\n");
  r = run_script(script("'HKCU', '" + key_ + "', 'Number'"));
  EXPECT_EQ(r.out, "1 DCBA\n");  // a DWORD's raw bytes, low byte first
  r = run_script(script("'HKCU', '" + key_ + "', 'Absent'"));
  EXPECT_EQ(r.out, "0 kept\n");
  r = run_script(script("'HKCU', 'Software\\NoSuchKeyForZekmake', 'Text'"));
  EXPECT_EQ(r.out, "0 kept\n");
  r = run_script(script("'HKLM', '" + key_ + "', 'Text'"));  // the same key under another root
  EXPECT_EQ(r.out, "0 kept\n");
  r = run_script(script("'hkcu', '" + key_ + "', 'Text'"));  // fails the call, and the script
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("readreg"), std::string::npos) << r.err;
}

// Each root name opens its own root: a value under every root names that root, and a value just
// too long for a string (512 bytes) is not read while 511 bytes are.
TEST(ReadregRoots, EachNameOpensItsRoot) {
  const std::string k = "ZekmakeRoots" + std::to_string(GetCurrentProcessId());
  const struct {
    HKEY root;
    const char* name;
    std::string key;
  } roots[] = {
      {HKEY_LOCAL_MACHINE, "HKLM", "Software\\" + k}, {HKEY_CURRENT_USER, "HKCU", "Software\\" + k},
      {HKEY_CURRENT_CONFIG, "HKCC", "Software\\" + k}, {HKEY_USERS, "HKU", ".DEFAULT\\Software\\" + k},
      {HKEY_CLASSES_ROOT, "HKCR", k},
  };
  auto put = [](HKEY root, const std::string& key, const char* name, const std::string& text) {
    HKEY h;
    ASSERT_EQ(RegCreateKeyExA(root, key.c_str(), 0, NULL, 0, KEY_WRITE, NULL, &h, NULL), ERROR_SUCCESS) << key;
    ASSERT_EQ(RegSetValueExA(h, name, 0, REG_SZ, (const BYTE*)text.c_str(), (DWORD)text.size() + 1), ERROR_SUCCESS);
    RegCloseKey(h);
  };
  std::string script = "defstr s\ndefint r\n", expected;
  for (const auto& r : roots) {
    put(r.root, r.key, "Root", r.name);
    script += "s = 'kept'\nr = readreg('" + std::string(r.name) + "', '" + r.key + "', 'Root', &s)\nwriteln(r, ' ', s)\n";
    expected += std::string("1 ") + r.name + "\n";
  }
  put(HKEY_CURRENT_USER, roots[1].key, "Fits", std::string(510, 'f'));  // 511 bytes with its zero
  put(HKEY_CURRENT_USER, roots[1].key, "Long", std::string(511, 'l'));  // 512 bytes
  for (const char* value : {"Fits", "Long"})
    script += "s = 'kept'\nr = readreg('HKCU', '" + roots[1].key + "', '" + value +
              "', &s)\nwriteln(r, ' ', strlen(s))\n";
  expected += "1 510\n0 4\n";
  ScriptRun run = run_script(script);
  for (const auto& r : roots) RegDeleteKeyA(r.root, r.key.c_str());
  EXPECT_EQ(run.out, expected);
  EXPECT_EQ(run.err, "");
}

// The two dialog templates as zekmake.exe carries them: language, styles, caption, font, and every
// control's class, id, text, place, size and style.
struct Control {
  WORD atom;  // predefined class: 0x80 button, 0x81 edit, 0x83 list box
  WORD id;
  const char* text;
  short x, y, cx, cy;
  DWORD style;
};
struct Template {
  int number;
  const char* caption;
  short cx, cy;
  std::vector<Control> controls;
};

const DWORD kDialogStyle = WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME |
                           DS_CENTER | DS_SETFOREGROUND | DS_3DLOOK | DS_SETFONT;
const DWORD kChild = WS_CHILD | WS_VISIBLE;
const Template kTemplates[] = {
    {101, "Select an item", 230, 138,
     {{0x80, IDOK, "OK", 173, 7, 50, 14, kChild | WS_TABSTOP | BS_DEFPUSHBUTTON},
      {0x80, IDCANCEL, "Cancel", 173, 24, 50, 14, kChild | WS_TABSTOP | BS_PUSHBUTTON},
      {0x83, 1000, "", 7, 7, 158, 124,
       kChild | WS_BORDER | WS_VSCROLL | WS_TABSTOP | LBS_NOTIFY | LBS_SORT | LBS_NOINTEGRALHEIGHT}}},
    {102, "Input box", 298, 53,
     {{0x80, IDOK, "OK", 7, 32, 50, 14, kChild | WS_TABSTOP | BS_DEFPUSHBUTTON},
      {0x80, IDCANCEL, "Cancel", 241, 32, 50, 14, kChild | WS_TABSTOP | BS_PUSHBUTTON},
      {0x81, 1003, "", 7, 7, 284, 14, kChild | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL}}},
};

// Reads a zero-ended UTF-16 string of a template as bytes, advancing p past it.
std::string wide(const WORD*& p) {
  std::string s;
  while (*p) s += (char)*p++;
  ++p;
  return s;
}

BOOL CALLBACK add_language(HMODULE, LPCSTR, LPCSTR, WORD lang, LONG_PTR out) {
  ((std::vector<WORD>*)out)->push_back(lang);
  return TRUE;
}

TEST(Resources, DialogTemplates) {
  HMODULE exe = LoadLibraryExA((bin_dir() + "zekmake.exe").c_str(), NULL, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(exe, nullptr);
  for (const Template& t : kTemplates) {
    SCOPED_TRACE(t.number);
    HRSRC found = FindResourceExA(exe, (LPCSTR)RT_DIALOG, MAKEINTRESOURCEA(t.number),
                                  MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US));
    ASSERT_NE(found, nullptr);
    // FindResourceEx would also accept a neutral language: the template has English (US) only.
    std::vector<WORD> languages;
    EnumResourceLanguagesA(exe, (LPCSTR)RT_DIALOG, MAKEINTRESOURCEA(t.number), add_language,
                           (LONG_PTR)&languages);
    EXPECT_EQ(languages, std::vector<WORD>{MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US)});
    const DLGTEMPLATE* d = (const DLGTEMPLATE*)LockResource(LoadResource(exe, found));
    EXPECT_EQ(d->style, kDialogStyle);
    EXPECT_EQ(d->dwExtendedStyle, 0u);
    EXPECT_EQ(d->cdit, t.controls.size());
    EXPECT_EQ(d->x, 0);
    EXPECT_EQ(d->y, 0);
    EXPECT_EQ(d->cx, t.cx);
    EXPECT_EQ(d->cy, t.cy);
    const WORD* p = (const WORD*)(d + 1);
    EXPECT_EQ(*p++, 0);  // no menu
    EXPECT_EQ(*p++, 0);  // the standard dialog class
    EXPECT_EQ(wide(p), t.caption);
    EXPECT_EQ(*p++, 8);  // point size
    EXPECT_EQ(wide(p), "MS Sans Serif");
    for (const Control& c : t.controls) {
      SCOPED_TRACE(c.id);
      p = (const WORD*)(((uintptr_t)p + 3) & ~(uintptr_t)3);
      const DLGITEMTEMPLATE* item = (const DLGITEMTEMPLATE*)p;
      EXPECT_EQ(item->style, c.style);
      EXPECT_EQ(item->dwExtendedStyle, 0u);
      EXPECT_EQ((int)item->x, c.x);
      EXPECT_EQ((int)item->y, c.y);
      EXPECT_EQ((int)item->cx, c.cx);
      EXPECT_EQ((int)item->cy, c.cy);
      EXPECT_EQ(item->id, c.id);
      p = (const WORD*)(item + 1);
      EXPECT_EQ(*p++, 0xFFFF);
      EXPECT_EQ(*p++, c.atom);
      EXPECT_EQ(wide(p), c.text);
      EXPECT_EQ(*p++, 0);  // no creation data
    }
  }
  FreeLibrary(exe);
}
#endif

}  // namespace
