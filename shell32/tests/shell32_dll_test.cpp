// shell32_dll_test.cpp -- the kit's shell32.dll: its command-line splitter beside the system's
// (every short line of the telling characters, and the kit's own quoting read back), its task
// allocator at work on the kit's heap, and the folder answers of a system with no shell.
#include "childproc.h"
#include "kitdll.h"
#include "process.h"
#include "short_texts.h"
#include "widen.h"
#include <gtest/gtest.h>
#include <windows.h>
#include <shlobj.h>

#include <string>
#include <vector>

namespace {

typedef wchar_t**(WINAPI* Split)(const wchar_t*, int*);

HMODULE kit() {
  static HMODULE m = load_kit_dll("kit_shell32.dll");
  return m;
}
HMODULE sys() {
  static HMODULE m = LoadLibraryA("shell32.dll");
  return m;
}

template <typename F>
F fn(HMODULE m, const char* name) {
  F f = kit_proc<F>(m, name);
  EXPECT_NE(f, nullptr) << name;
  return f;
}

// The arguments a splitter gives, freed with LocalFree as its callers do; "NULL" and the last
// error when it gives none.
std::vector<std::wstring> split(HMODULE m, const wchar_t* line, bool with_count = true) {
  int argc = -1;
  SetLastError(0);
  wchar_t** argv = fn<Split>(m, "CommandLineToArgvW")(line, with_count ? &argc : nullptr);
  if (!argv) return {L"NULL", std::to_wstring(GetLastError())};
  std::vector<std::wstring> out;
  for (int i = 0; i < argc; ++i) out.emplace_back(argv[i]);
  EXPECT_EQ(argv[argc], nullptr);
  EXPECT_EQ(LocalFree(argv), nullptr);
  return out;
}

TEST(Shell32, BothModulesAreLoadedAndDistinct) {
  ASSERT_NE(kit(), nullptr);
  ASSERT_NE(sys(), nullptr);
  ASSERT_NE(kit(), sys());
}

// Every line of up to six characters from backslash, quote, blank, tab and a letter, alone and
// after a program name: the same arguments as the system's splitter gives.
TEST(Shell32, CommandLinesSplitAsTheSystemSplitsThem) {
  size_t checked = 0;
  for (const std::wstring& tail : every_text<wchar_t>(L"\\\" \ta", 6))
    for (const std::wstring& line : {tail, L"prog.exe " + tail, L"\"C:\\a b\\p.exe\"" + tail}) {
      if (line.empty()) continue;
      ASSERT_EQ(split(kit(), line.c_str()), split(sys(), line.c_str())) << std::string(line.begin(), line.end());
      ++checked;
    }
  EXPECT_GT(checked, 40000u);
}

TEST(Shell32, RowsOfTheRulesSplitAsTheSystemSplitsThem) {
  const wchar_t* const kRows[] = {
      L"C:\\dir\\prog.exe", L"\"C:\\Program Files\\p.exe\" -x \"a b\"", L"p a\\\\\\\"b c", L"p \"a\"\"b\"",
      L"p \"\"\"\"", L"p \"a\"\"\"b", L"p\\\"x y", L"  leading", L"p\ttab\t\targs\t", L"p a\\\\\"b c\" d",
      L"p \\\\server\\share\\ x", L"\"unclosed program name", L"p \"unclosed argument",
  };
  for (const wchar_t* row : kRows)
    EXPECT_EQ(split(kit(), row), split(sys(), row)) << std::string(row, row + wcslen(row));
}

TEST(Shell32, AnEmptyLineGivesTheProgramsPathAndNoCountFails) {
  EXPECT_EQ(split(kit(), L""), split(sys(), L""));
  const std::vector<std::wstring> own = split(kit(), L"");
  ASSERT_EQ(own.size(), 1u);
  char path[MAX_PATH];
  GetModuleFileNameA(nullptr, path, MAX_PATH);
  EXPECT_EQ(own[0], widen(path));
  EXPECT_EQ(split(kit(), L"p a", false), split(sys(), L"p a", false));
  EXPECT_EQ(split(kit(), L"p a", false), (std::vector<std::wstring>{L"NULL", L"87"}));
}

// The kit's quoting (childproc) read back by the kit's splitter: every text of up to five
// characters from backslash, quote, blank and a letter comes back unchanged.
TEST(Shell32, TheKitsQuotingReadsBackUnchanged) {
  for (const std::string& arg : every_text<char>("\\\" a", 5)) {
    std::string quoted(quoted_arg_length(arg.c_str()), '#');
    write_quoted_arg(&quoted[0], arg.c_str());
    const std::wstring line = widen("prog.exe " + quoted + " next");
    EXPECT_EQ(split(kit(), line.c_str()), (std::vector<std::wstring>{L"prog.exe", widen(arg), L"next"})) << quoted;
  }
}

// IMalloc's methods in their published order, after IUnknown's.
struct MallocVtbl {
  HRESULT(WINAPI* query_interface)(void*, const GUID*, void**);
  ULONG(WINAPI* add_ref)(void*);
  ULONG(WINAPI* release)(void*);
  void*(WINAPI* alloc)(void*, SIZE_T);
  void*(WINAPI* realloc)(void*, void*, SIZE_T);
  void(WINAPI* free)(void*, void*);
  SIZE_T(WINAPI* get_size)(void*, void*);
  int(WINAPI* did_alloc)(void*, void*);
  void(WINAPI* heap_minimize)(void*);
};
struct MallocObject {
  const MallocVtbl* v;
};

MallocObject* allocator(HMODULE m) {
  void* a = nullptr;
  EXPECT_EQ(fn<HRESULT(WINAPI*)(void**)>(m, "SHGetMalloc")(&a), S_OK);
  return static_cast<MallocObject*>(a);
}

// What the system's allocator and the kit's agree on: interfaces, sizes, moving blocks, the
// answers for null blocks.
TEST(Shell32, TheTaskAllocatorAnswersAsTheSystems) {
  for (HMODULE m : {kit(), sys()}) {
    SCOPED_TRACE(m == kit() ? "kit" : "system");
    MallocObject* a = allocator(m);
    ASSERT_NE(a, nullptr);
    const GUID unknown = {0, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}}, imalloc = {2, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}},
               other = {3, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
    void* same = nullptr;
    EXPECT_EQ(a->v->query_interface(a, &imalloc, &same), S_OK);
    EXPECT_EQ(same, a);
    EXPECT_EQ(a->v->query_interface(a, &unknown, &same), S_OK);
    EXPECT_EQ(same, a);
    EXPECT_EQ(a->v->query_interface(a, &other, &same), E_NOINTERFACE);
    if (m == kit()) {
      EXPECT_EQ(same, nullptr);  // as COM asks; the system's leaves it as it was
    }
    a->v->release(a);
    a->v->release(a);
    char* p = static_cast<char*>(a->v->alloc(a, 100));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(a->v->get_size(a, p), 100u);
    for (int i = 0; i < 100; ++i) p[i] = static_cast<char>(i);
    p = static_cast<char*>(a->v->realloc(a, p, 5000));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(a->v->get_size(a, p), 5000u);
    for (int i = 0; i < 100; ++i) ASSERT_EQ(p[i], static_cast<char>(i));
    EXPECT_EQ(a->v->realloc(a, p, 0), nullptr);  // frees it
    void* zero = a->v->alloc(a, 0);
    EXPECT_NE(zero, nullptr);
    EXPECT_EQ(a->v->get_size(a, zero), 0u);
    a->v->free(a, zero);
    a->v->free(a, nullptr);
    EXPECT_EQ(a->v->get_size(a, nullptr), static_cast<SIZE_T>(-1));
    EXPECT_EQ(a->v->did_alloc(a, nullptr), -1);
    void* fresh = a->v->realloc(a, nullptr, 8);
    ASSERT_NE(fresh, nullptr);
    a->v->free(a, fresh);
    a->v->heap_minimize(a);
  }
}

// A thousand blocks at once, written through and freed, on the kit's heap.
TEST(Shell32, TheTaskAllocatorHoldsManyBlocks) {
  MallocObject* a = allocator(kit());
  std::vector<unsigned char*> blocks;
  for (unsigned i = 0; i < 1000; ++i) {
    auto* b = static_cast<unsigned char*>(a->v->alloc(a, i));
    ASSERT_NE(b, nullptr);
    for (unsigned j = 0; j < i; ++j) b[j] = static_cast<unsigned char>(i);
    blocks.push_back(b);
  }
  for (unsigned i = 0; i < 1000; ++i) {
    ASSERT_EQ(a->v->get_size(a, blocks[i]), i);
    for (unsigned j = 0; j < i; ++j) ASSERT_EQ(blocks[i][j], static_cast<unsigned char>(i));
    a->v->free(a, blocks[i]);
  }
}

std::string own_folder() {
  std::string dir = bin_dir();
  return dir.substr(0, dir.size() - 1);
}

constexpr int kData[] = {CSIDL_PERSONAL, CSIDL_APPDATA, CSIDL_LOCAL_APPDATA, CSIDL_COMMON_APPDATA,
                         CSIDL_COMMON_DOCUMENTS, CSIDL_APPDATA | CSIDL_FLAG_CREATE};
constexpr int kAbsent[] = {CSIDL_DESKTOP, CSIDL_PROGRAMS, CSIDL_STARTUP, CSIDL_WINDOWS, CSIDL_SYSTEM, CSIDL_FONTS,
                           CSIDL_PROGRAM_FILES, CSIDL_PROFILE, CSIDL_DESKTOPDIRECTORY | CSIDL_FLAG_CREATE};
constexpr int kInvalid[] = {0x3E, 0x7F, 0xFF, 0x10000};

typedef HRESULT(WINAPI* FolderPathA)(HWND, int, HANDLE, DWORD, char*);
typedef HRESULT(WINAPI* FolderPathW)(HWND, int, HANDLE, DWORD, wchar_t*);

// The data folders are the program's own folder, which exists; every other folder is absent, with
// the documented answer of each form; numbers that name no folder are refused.
TEST(Shell32, FolderPathsAreTheProgramsFolderOrAbsent) {
  auto path_a = fn<FolderPathA>(kit(), "SHGetFolderPathA");
  auto path_w = fn<FolderPathW>(kit(), "SHGetFolderPathW");
  char a[MAX_PATH];
  wchar_t w[MAX_PATH];
  for (int csidl : kData) {
    SCOPED_TRACE(csidl);
    EXPECT_EQ(path_a(nullptr, csidl, nullptr, 0, a), S_OK);
    EXPECT_EQ(std::string(a), own_folder());
    EXPECT_NE(GetFileAttributesA(a) & FILE_ATTRIBUTE_DIRECTORY, 0u);
    EXPECT_EQ(path_w(nullptr, csidl, nullptr, SHGFP_TYPE_DEFAULT, w), S_OK);
    EXPECT_EQ(std::wstring(w), widen(own_folder()));
  }
  for (int csidl : kAbsent) {
    SCOPED_TRACE(csidl);
    a[0] = 'x';
    w[0] = 'x';
    EXPECT_EQ(path_a(nullptr, csidl, nullptr, 0, a), S_FALSE);
    EXPECT_EQ(a[0], 0);
    EXPECT_EQ(path_w(nullptr, csidl, nullptr, 0, w), E_FAIL);
    EXPECT_EQ(w[0], 0);
  }
  for (int csidl : kInvalid) {
    EXPECT_EQ(path_a(nullptr, csidl, nullptr, 0, a), E_INVALIDARG);
    EXPECT_EQ(path_w(nullptr, csidl, nullptr, 0, w), E_INVALIDARG);
  }
  EXPECT_EQ(path_a(nullptr, CSIDL_APPDATA, nullptr, 0, nullptr), E_INVALIDARG);
}

// The item list of a data folder names the same folder in both forms and goes back to the task
// allocator (or through ILFree); absent folders have none, and no other list has a path.
TEST(Shell32, ItemListsNameTheFolderAndGoBackToTheAllocator) {
  auto location = fn<HRESULT(WINAPI*)(HWND, int, void**)>(kit(), "SHGetSpecialFolderLocation");
  auto from_a = fn<BOOL(WINAPI*)(const void*, char*)>(kit(), "SHGetPathFromIDListA");
  auto from_w = fn<BOOL(WINAPI*)(const void*, wchar_t*)>(kit(), "SHGetPathFromIDListW");
  auto il_free = fn<void(WINAPI*)(void*)>(kit(), "ILFree");
  MallocObject* malloc = allocator(kit());
  for (int csidl : kData) {
    void* list = nullptr;
    ASSERT_EQ(location(nullptr, csidl, &list), S_OK);
    ASSERT_NE(list, nullptr);
    char a[MAX_PATH] = "";
    wchar_t w[MAX_PATH] = L"";
    EXPECT_TRUE(from_a(list, a));
    EXPECT_EQ(std::string(a), own_folder());
    EXPECT_TRUE(from_w(list, w));
    EXPECT_EQ(std::wstring(w), widen(own_folder()));
    if (csidl == CSIDL_APPDATA) il_free(list);
    else malloc->v->free(malloc, list);
  }
  for (int csidl : kAbsent) {
    void* list = reinterpret_cast<void*>(1);
    EXPECT_EQ(location(nullptr, csidl, &list), E_FAIL);
    EXPECT_EQ(list, nullptr);
  }
  void* list = reinterpret_cast<void*>(1);
  EXPECT_EQ(location(nullptr, 0x7F, &list), E_INVALIDARG);
  EXPECT_EQ(list, nullptr);
  EXPECT_EQ(location(nullptr, CSIDL_APPDATA, nullptr), E_INVALIDARG);
  const unsigned char empty[2] = {0, 0}, foreign[12] = {10, 0, 'A', 'B', 'C', 'D', 'x', 0, 0, 0, 0, 0};
  for (const void* other : {static_cast<const void*>(nullptr), static_cast<const void*>(empty),
                            static_cast<const void*>(foreign)}) {
    char a[MAX_PATH] = "x";
    wchar_t w[MAX_PATH] = L"x";
    EXPECT_FALSE(from_a(other, a));
    EXPECT_EQ(a[0], 0);
    EXPECT_FALSE(from_w(other, w));
    EXPECT_EQ(w[0], 0);
  }
  il_free(nullptr);
}

}  // namespace
