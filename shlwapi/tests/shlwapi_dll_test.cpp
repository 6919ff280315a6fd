// shlwapi_dll_test.cpp -- the kit's shlwapi.dll beside the system's own: one table of rows, each
// run in the ANSI and the wide form against both modules; the answer (a number, or where it
// points), the buffer's every character and the first argument's text must agree.
#include "kitdll.h"
#include "process.h"
#include "widen.h"
#include <gtest/gtest.h>
#include <windows.h>

#include <set>
#include <string>
#include <vector>

namespace {

// How a function takes its arguments.
enum class Shape {
  buffer,         // f(buffer)                    the buffer holds a
  buffer_text,    // f(buffer, b)                 the buffer holds a
  out_text,       // f(out, a)
  out_two,        // f(out, a, b)
  text_char,      // f(a, c)
  text_end_char,  // f(a, end, c)                 end: a + the number in b, or null for b null
};

struct Function {
  const char* name;  // without the A or W
  Shape shape;
  bool has_result = true;  // false: void, what it leaves in EAX means nothing
};

const Function kFunctions[] = {
    {"PathCombine", Shape::out_two},        {"PathRemoveFileSpec", Shape::buffer},
    {"PathCanonicalize", Shape::out_text},  {"PathAddBackslash", Shape::buffer},
    {"PathRemoveBackslash", Shape::buffer}, {"PathAppend", Shape::buffer_text},
    {"PathFindFileName", Shape::buffer},    {"PathFindExtension", Shape::buffer},
    {"PathRemoveExtension", Shape::buffer, false}, {"PathRenameExtension", Shape::buffer_text},
    {"PathStripPath", Shape::buffer, false},       {"PathStripToRoot", Shape::buffer},
    {"PathIsRelative", Shape::buffer},      {"PathIsRoot", Shape::buffer},
    {"PathIsUNC", Shape::buffer},           {"PathFileExists", Shape::buffer},
    {"PathIsDirectory", Shape::buffer},     {"PathQuoteSpaces", Shape::buffer, false},
    {"PathUnquoteSpaces", Shape::buffer, false},   {"PathGetArgs", Shape::buffer},
    {"StrStr", Shape::buffer_text},         {"StrStrI", Shape::buffer_text},
    {"StrChr", Shape::text_char},           {"StrRChr", Shape::text_end_char},
    {"StrToInt", Shape::buffer},            {"StrTrim", Shape::buffer_text},
};

const char* const kNull = nullptr;

struct Row {
  const char* function;
  const char* a;  // text (null: a null pointer); "$BIN" stands for the test's folder
  const char* b = nullptr;
  unsigned c = 0;
};

const std::string kLong(300, 'x');

// Rows for every function: ordinary paths, roots of each kind, separators in odd places, dots,
// blanks and quotes, null pointers, and texts at and past the MAX_PATH limit.
std::vector<Row> rows() {
  static const std::string long_dir = "C:\\" + kLong, near_limit = "C:\\a b\\" + std::string(249, 'y'),
                           nearly_full = std::string(255, 'a');
  std::vector<Row> r = {
      {"PathCombine", "C:\\dir", "file.txt"}, {"PathCombine", "C:\\dir\\", "file.txt"},
      {"PathCombine", "C:\\dir", "\\file.txt"}, {"PathCombine", "C:\\dir\\sub", "..\\file"},
      {"PathCombine", "C:\\dir", "D:\\other"}, {"PathCombine", "C:\\dir", "\\\\server\\share\\x"},
      {"PathCombine", "\\\\server\\share\\dir", "\\x"}, {"PathCombine", "dir", "file"},
      {"PathCombine", "", "file"}, {"PathCombine", "C:\\dir", ""}, {"PathCombine", "C:\\dir", kNull},
      {"PathCombine", kNull, "file"}, {"PathCombine", kNull, kNull}, {"PathCombine", "", ""},
      {"PathCombine", "C:", "file"}, {"PathCombine", "C:\\a\\.\\b", ".\\c\\..\\d"},
      {"PathCombine", "C:\\dir", "C:file"}, {"PathCombine", "C:\\dir", "/file"},
      {"PathCombine", long_dir.c_str(), "f"}, {"PathCombine", "C:\\", kLong.c_str()},
      {"PathCombine", "C:\\..\\..", "x"}, {"PathCombine", "\\", "..\\x"},
      {"PathRemoveFileSpec", "C:\\dir\\file.txt"}, {"PathRemoveFileSpec", "C:\\dir\\"},
      {"PathRemoveFileSpec", "C:\\file"}, {"PathRemoveFileSpec", "C:\\"}, {"PathRemoveFileSpec", "C:"},
      {"PathRemoveFileSpec", "C:file"}, {"PathRemoveFileSpec", "file"}, {"PathRemoveFileSpec", "\\file"},
      {"PathRemoveFileSpec", "\\\\server\\share\\file"}, {"PathRemoveFileSpec", "\\\\server"},
      {"PathRemoveFileSpec", ""}, {"PathRemoveFileSpec", kNull}, {"PathRemoveFileSpec", "a/b/c"},
      {"PathCanonicalize", "C:\\a\\.\\b\\..\\c"}, {"PathCanonicalize", "C:\\..\\x"},
      {"PathCanonicalize", "C:.."}, {"PathCanonicalize", "\\\\server\\share\\..\\x"},
      {"PathCanonicalize", "\\\\server\\.."}, {"PathCanonicalize", "..\\x"}, {"PathCanonicalize", ".\\x"},
      {"PathCanonicalize", "a\\..\\..\\b"}, {"PathCanonicalize", "C:"}, {"PathCanonicalize", ""},
      {"PathCanonicalize", kNull}, {"PathCanonicalize", "C:\\a\\...\\b"}, {"PathCanonicalize", "C:\\a.\\b."},
      {"PathCanonicalize", "\\..\\x"}, {"PathCanonicalize", "C:\\a\\b\\..\\..\\..\\c"},
      {"PathAddBackslash", "C:\\dir"}, {"PathAddBackslash", "C:\\dir\\"}, {"PathAddBackslash", ""},
      {"PathAddBackslash", kNull}, {"PathAddBackslash", kLong.c_str()},
      {"PathAddBackslash", nearly_full.c_str()},
      {"PathRemoveBackslash", "C:\\dir\\"}, {"PathRemoveBackslash", "C:\\"}, {"PathRemoveBackslash", "\\"},
      {"PathRemoveBackslash", "C:\\dir"}, {"PathRemoveBackslash", ""}, {"PathRemoveBackslash", "\\\\server\\"},
      {"PathRemoveBackslash", kNull},
      {"PathAppend", "C:\\dir", "file"}, {"PathAppend", "C:\\dir", "\\\\\\file"},
      {"PathAppend", "C:\\dir", "\\\\server\\x"}, {"PathAppend", "C:\\dir", ".."}, {"PathAppend", "", "x"},
      {"PathAppend", "C:\\dir", kNull}, {"PathAppend", kNull, "x"},
      {"PathFindFileName", "C:\\dir\\file.txt"}, {"PathFindFileName", "C:\\dir\\"},
      {"PathFindFileName", "C:file"}, {"PathFindFileName", "a/b"}, {"PathFindFileName", "file"},
      {"PathFindFileName", ""}, {"PathFindFileName", kNull}, {"PathFindFileName", "\\\\"},
      {"PathFindExtension", "file.txt"}, {"PathFindExtension", "file.tar.gz"},
      {"PathFindExtension", "C:\\d.ir\\file"}, {"PathFindExtension", "a.b c"}, {"PathFindExtension", ".x"},
      {"PathFindExtension", ""}, {"PathFindExtension", kNull}, {"PathFindExtension", "a/b.c/d"},
      {"PathRemoveExtension", "C:\\file.txt"}, {"PathRemoveExtension", "C:\\d.ir\\file"},
      {"PathRemoveExtension", kNull},
      {"PathRenameExtension", "C:\\file.txt", ".bak"}, {"PathRenameExtension", "C:\\file", ".bak"},
      {"PathRenameExtension", "C:\\file.txt", "bak"}, {"PathRenameExtension", "C:\\file.txt", ""},
      {"PathRenameExtension", kNull, ".x"},
      {"PathRenameExtension", nearly_full.c_str(), ".long"},
      {"PathStripPath", "C:\\dir\\file.txt"}, {"PathStripPath", "C:\\dir\\"}, {"PathStripPath", "file"},
      {"PathStripPath", kNull},
      {"PathStripToRoot", "C:\\dir\\file"}, {"PathStripToRoot", "\\\\server\\share\\dir"},
      {"PathStripToRoot", "\\dir\\file"}, {"PathStripToRoot", "dir\\file"}, {"PathStripToRoot", "C:dir"},
      {"PathStripToRoot", ""}, {"PathStripToRoot", kNull},
      {"PathIsRelative", "file"}, {"PathIsRelative", "\\file"}, {"PathIsRelative", "C:file"},
      {"PathIsRelative", "C:\\"}, {"PathIsRelative", ""}, {"PathIsRelative", kNull}, {"PathIsRelative", "/x"},
      {"PathIsRoot", "C:\\"}, {"PathIsRoot", "C:"}, {"PathIsRoot", "\\"}, {"PathIsRoot", "\\\\server"},
      {"PathIsRoot", "\\\\server\\share"}, {"PathIsRoot", "\\\\server\\share\\"}, {"PathIsRoot", "C:\\x"},
      {"PathIsRoot", ""}, {"PathIsRoot", kNull},
      {"PathIsUNC", "\\\\server"}, {"PathIsUNC", "\\\\?\\C:\\"}, {"PathIsUNC", "\\x"}, {"PathIsUNC", kNull},
      {"PathFileExists", "$BIN"}, {"PathFileExists", "$BINzekmake.exe"}, {"PathFileExists", "$BINmissing.txt"},
      {"PathFileExists", ""}, {"PathFileExists", kNull},
      {"PathIsDirectory", "$BIN"}, {"PathIsDirectory", "$BINzekmake.exe"},
      {"PathIsDirectory", "$BINmissing"}, {"PathIsDirectory", ""}, {"PathIsDirectory", kNull},
      {"PathQuoteSpaces", "C:\\a b\\c"}, {"PathQuoteSpaces", "C:\\ab"}, {"PathQuoteSpaces", kNull},
      {"PathQuoteSpaces", near_limit.c_str()}, {"PathQuoteSpaces", near_limit.c_str() + 3},
      {"PathUnquoteSpaces", "\"C:\\a b\""}, {"PathUnquoteSpaces", "\"C:\\a b"}, {"PathUnquoteSpaces", "\""},
      {"PathUnquoteSpaces", "x\"y\""}, {"PathUnquoteSpaces", kNull},
      {"PathGetArgs", "prog.exe a b"}, {"PathGetArgs", "\"C:\\a b\\p.exe\" x"}, {"PathGetArgs", "prog"},
      {"PathGetArgs", "\"un closed x"}, {"PathGetArgs", kNull},
      {"StrStr", "Hello World", "World"}, {"StrStr", "Hello World", "world"}, {"StrStr", "abc", ""},
      {"StrStr", "abc", "abcd"}, {"StrStr", kNull, "a"}, {"StrStr", "a", kNull}, {"StrStr", "aaab", "aab"},
      {"StrStrI", "Hello World", "WORLD"}, {"StrStrI", "python.EXE", ".exe"}, {"StrStrI", "abc", ""},
      {"StrStrI", "Caf\xc9", "caf\xe9"}, {"StrStrI", "[a]", "[A]"}, {"StrStrI", kNull, "a"},
      {"StrStrI", "abc", kNull}, {"StrStrI", "#!python", "#!"}, {"StrStrI", "x", "xy"},
      {"StrChr", "a\\b\\c", kNull, '\\'}, {"StrChr", "abc", kNull, 'z'}, {"StrChr", "abc", kNull, 0},
      {"StrChr", kNull, kNull, 'a'}, {"StrChr", "abA", kNull, 'A'}, {"StrChr", "abc", kNull, 0x162},
      {"StrRChr", "a\\b\\c", kNull, '\\'}, {"StrRChr", "a\\b\\c", "3", '\\'}, {"StrRChr", "a\\b\\c", "1", '\\'},
      {"StrRChr", "a\\b\\c", "0", 'a'}, {"StrRChr", "abc", kNull, 0}, {"StrRChr", kNull, kNull, 'a'},
      {"StrRChr", "abc", kNull, 0x163},
      {"StrToInt", "123"}, {"StrToInt", "-42x"}, {"StrToInt", " 5"}, {"StrToInt", "+5"}, {"StrToInt", "x"},
      {"StrToInt", ""}, {"StrToInt", kNull}, {"StrToInt", "4294967297"}, {"StrToInt", "-"}, {"StrToInt", "0x10"},
      {"StrTrim", "  a b  ", " "}, {"StrTrim", "xxaxx", "x"}, {"StrTrim", "abc", "xyz"}, {"StrTrim", "xxx", "x"},
      {"StrTrim", "", " "}, {"StrTrim", kNull, " "}, {"StrTrim", "\t a\t", " \t"},
  };
  return r;
}

const unsigned kRoom = 320;

// One call on one module in one form, and what it gave: the answer (a number, or "buffer+N",
// "a+N"), the buffer's characters (all of them, past the terminator too).
template <typename Char>
std::string run(HMODULE m, const Function& fn, const Row& row, const std::string& bin) {
  const std::string name = std::string(fn.name) + (sizeof(Char) == 1 ? "A" : "W");
  void* proc = kit_proc<void*>(m, name.c_str());
  if (!proc) return "no export " + name;
  auto expand = [&](const char* s) { std::string t = s; return t.rfind("$BIN", 0) == 0 ? bin + t.substr(4) : t; };
  std::basic_string<Char> a = row.a ? widen<Char>(expand(row.a)) : std::basic_string<Char>();
  std::basic_string<Char> b = row.b ? widen<Char>(row.b) : std::basic_string<Char>();
  std::vector<Char> buffer(kRoom, static_cast<Char>('#'));
  Char* buf = buffer.data();
  if (row.a && (fn.shape == Shape::buffer || fn.shape == Shape::buffer_text))
    std::copy(a.c_str(), a.c_str() + a.size() + 1, buf);
  const Char* pa = row.a ? a.c_str() : nullptr;
  const Char* pb = row.b ? b.c_str() : nullptr;
  Char* in_place = row.a ? buf : nullptr;
  uintptr_t r = 0;
  typedef uintptr_t(WINAPI * F1)(const void*);
  typedef uintptr_t(WINAPI * F2)(const void*, const void*);
  typedef uintptr_t(WINAPI * F2c)(const void*, uintptr_t);
  typedef uintptr_t(WINAPI * F3)(const void*, const void*, const void*);
  typedef uintptr_t(WINAPI * F3c)(const void*, const void*, uintptr_t);
  switch (fn.shape) {
    case Shape::buffer: r = reinterpret_cast<F1>(proc)(in_place); break;
    case Shape::buffer_text: r = reinterpret_cast<F2>(proc)(in_place, pb); break;
    case Shape::out_text: r = reinterpret_cast<F2>(proc)(buf, pa); break;
    case Shape::out_two: r = reinterpret_cast<F3>(proc)(buf, pa, pb); break;
    case Shape::text_char: r = reinterpret_cast<F2c>(proc)(pa, row.c); break;
    case Shape::text_end_char:
      r = reinterpret_cast<F3c>(proc)(pa, pb && pa ? pa + std::stoi(row.b) : nullptr, row.c);
      break;
  }
  std::string answer;
  if (!fn.has_result) r = 0;
  const auto inside = [](uintptr_t p, const Char* base, size_t n) {
    return base && p >= reinterpret_cast<uintptr_t>(base) && p <= reinterpret_cast<uintptr_t>(base + n);
  };
  const auto offset = [&](const Char* base) { return std::to_string((r - reinterpret_cast<uintptr_t>(base)) / sizeof(Char)); };
  if (r && inside(r, buf, kRoom)) answer = "buffer+" + offset(buf);
  else if (r && inside(r, pa, a.size())) answer = "a+" + offset(pa);
  else answer = std::to_string(static_cast<int32_t>(r)) + (r > 0xFFFF && r < 0xFFFF0000u ? " (elsewhere)" : "");
  std::string chars;
  for (Char c : buffer) chars += static_cast<char>(c);
  return answer + " | " + chars;
}

TEST(Shlwapi, BothModulesAreLoadedAndDistinct) {
  HMODULE kit = load_kit_dll("kit_shlwapi.dll"), sys = LoadLibraryA("shlwapi.dll");
  ASSERT_NE(kit, nullptr);
  ASSERT_NE(sys, nullptr);
  ASSERT_NE(kit, sys);
}

TEST(Shlwapi, EveryRowAnswersAsTheSystemInBothForms) {
  HMODULE kit = load_kit_dll("kit_shlwapi.dll"), sys = LoadLibraryA("shlwapi.dll");
  ASSERT_NE(kit, nullptr);
  for (const Row& row : rows()) {
    const Function* fn = nullptr;
    for (const Function& f : kFunctions)
      if (std::string(f.name) == row.function) fn = &f;
    ASSERT_NE(fn, nullptr) << row.function;
    SCOPED_TRACE(std::string(row.function) + " a=" + (row.a ? row.a : "NULL") + " b=" + (row.b ? row.b : "NULL") +
                 " c=" + std::to_string(row.c));
    EXPECT_EQ(run<char>(kit, *fn, row, bin_dir()), run<char>(sys, *fn, row, bin_dir())) << "A";
    EXPECT_EQ(run<wchar_t>(kit, *fn, row, bin_dir()), run<wchar_t>(sys, *fn, row, bin_dir())) << "W";
  }
}

// Each function of the table has rows, and the module exports exactly the table's functions in
// both forms.
TEST(Shlwapi, TheTableCoversEveryExport) {
  std::set<std::string> with_rows, exported;
  for (const Row& row : rows()) with_rows.insert(row.function);
  for (const Function& f : kFunctions) {
    EXPECT_TRUE(with_rows.count(f.name)) << f.name;
    exported.insert(std::string(f.name) + "A");
    exported.insert(std::string(f.name) + "W");
  }
  HMODULE m = load_kit_dll("kit_shlwapi.dll");
  ASSERT_NE(m, nullptr);
  auto* base = reinterpret_cast<const uint8_t*>(m);
  auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + reinterpret_cast<const IMAGE_DOS_HEADER*>(base)->e_lfanew);
  auto* dir = reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(
      base + nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT].VirtualAddress);
  auto* names = reinterpret_cast<const DWORD*>(base + dir->AddressOfNames);
  std::set<std::string> actual;
  for (DWORD i = 0; i < dir->NumberOfNames; ++i) actual.insert(reinterpret_cast<const char*>(base + names[i]));
  EXPECT_EQ(actual, exported);
}

// Where the system's answer is no answer: it reads past the text ("\" and ".." combined), faults
// (no extension), leaves EAX undefined (PathQuoteSpaces, documented to answer whether it quoted)
// or writes past MAX_PATH (a backslash after 259 characters, a longer path to canonicalize).
TEST(Shlwapi, WhereTheSystemHasNoAnswerTheKitAnswersSoundly) {
  HMODULE m = load_kit_dll("kit_shlwapi.dll");
  ASSERT_NE(m, nullptr);
  auto combine = kit_proc<char*(WINAPI*)(char*, const char*, const char*)>(m, "PathCombineA");
  auto combine_w = kit_proc<wchar_t*(WINAPI*)(wchar_t*, const wchar_t*, const wchar_t*)>(m, "PathCombineW");
  char out[MAX_PATH];
  wchar_t out_w[MAX_PATH];
  EXPECT_EQ(combine(out, "\\", ".."), out);
  EXPECT_STREQ(out, "\\");
  EXPECT_EQ(combine_w(out_w, L"\\", L".."), out_w);
  EXPECT_EQ(std::wstring(out_w), L"\\");
  char name[MAX_PATH] = "C:\\file.txt";
  EXPECT_FALSE(kit_proc<BOOL(WINAPI*)(char*, const char*)>(m, "PathRenameExtensionA")(name, nullptr));
  EXPECT_STREQ(name, "C:\\file.txt");
  auto quote = kit_proc<BOOL(WINAPI*)(char*)>(m, "PathQuoteSpacesA");
  char spaced[MAX_PATH] = "C:\\a b", plain[MAX_PATH] = "C:\\ab";
  EXPECT_TRUE(quote(spaced));
  EXPECT_STREQ(spaced, "\"C:\\a b\"");
  EXPECT_FALSE(quote(plain));
  EXPECT_FALSE(quote(nullptr));
  char full[MAX_PATH + 1];  // one more, to see that nothing is written past MAX_PATH
  std::fill(full, full + MAX_PATH - 1, 'a');
  full[MAX_PATH - 1] = 0;
  full[MAX_PATH] = '#';
  EXPECT_EQ(kit_proc<char*(WINAPI*)(char*)>(m, "PathAddBackslashA")(full), nullptr);
  EXPECT_EQ(full[MAX_PATH - 1], 0);
  EXPECT_EQ(full[MAX_PATH], '#');
  const std::string too_long = "C:\\" + std::string(MAX_PATH, 'x');
  std::vector<char> room(2 * MAX_PATH, '#');
  EXPECT_FALSE(kit_proc<BOOL(WINAPI*)(char*, const char*)>(m, "PathCanonicalizeA")(room.data(), too_long.c_str()));
  EXPECT_EQ(room[0], 0);
  EXPECT_EQ(room[1], '#');
}

// What the launcher of the survey does with the three it imports: its own folder from its path,
// the script beside it, and the interpreter line found without regard to case.
TEST(Shlwapi, TheLaunchersThreeCallsGiveItsAnswers) {
  HMODULE m = load_kit_dll("kit_shlwapi.dll");
  ASSERT_NE(m, nullptr);
  wchar_t dir[MAX_PATH] = L"C:\\tools\\bin\\pip.exe", joined[MAX_PATH];
  EXPECT_TRUE(kit_proc<BOOL(WINAPI*)(wchar_t*)>(m, "PathRemoveFileSpecW")(dir));
  EXPECT_EQ(std::wstring(dir), L"C:\\tools\\bin");
  auto combine = kit_proc<wchar_t*(WINAPI*)(wchar_t*, const wchar_t*, const wchar_t*)>(m, "PathCombineW");
  EXPECT_EQ(combine(joined, dir, L"pip-script.py"), joined);
  EXPECT_EQ(std::wstring(joined), L"C:\\tools\\bin\\pip-script.py");
  const wchar_t line[] = L"#!C:\\Python\\PYTHON.EXE -u";
  auto find = kit_proc<const wchar_t*(WINAPI*)(const wchar_t*, const wchar_t*)>(m, "StrStrIW");
  EXPECT_EQ(find(line, L"python.exe"), line + 12);
}

}  // namespace
