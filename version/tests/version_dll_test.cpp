// version_dll_test.cpp -- the kit's version.dll beside the system's own: the same files (a fixture
// with two languages, the kit's own zekmake, real programs of the system folder, files with no
// version resource, missing ones) and the same value paths, asked of both; every answer, last
// error, byte of the block and offset of a value must agree.
#include "kitdll.h"
#include "process.h"
#include "tempdir.h"
#include "widen.h"
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

typedef DWORD(WINAPI* SizeA)(const char*, DWORD*);
typedef DWORD(WINAPI* SizeW)(const wchar_t*, DWORD*);
typedef DWORD(WINAPI* SizeExA)(DWORD, const char*, DWORD*);
typedef DWORD(WINAPI* SizeExW)(DWORD, const wchar_t*, DWORD*);
typedef BOOL(WINAPI* InfoA)(const char*, DWORD, DWORD, void*);
typedef BOOL(WINAPI* InfoW)(const wchar_t*, DWORD, DWORD, void*);
typedef BOOL(WINAPI* InfoExA)(DWORD, const char*, DWORD, DWORD, void*);
typedef BOOL(WINAPI* InfoExW)(DWORD, const wchar_t*, DWORD, DWORD, void*);
typedef BOOL(WINAPI* QueryA)(const void*, const char*, void**, UINT*);
typedef BOOL(WINAPI* QueryW)(const void*, const wchar_t*, void**, UINT*);

// The ten functions of one module.
struct Version {
  HMODULE module;
  SizeA size_a;
  SizeW size_w;
  SizeExA size_ex_a;
  SizeExW size_ex_w;
  InfoA info_a;
  InfoW info_w;
  InfoExA info_ex_a;
  InfoExW info_ex_w;
  QueryA query_a;
  QueryW query_w;

  explicit Version(HMODULE m)
      : module(m),
        size_a(kit_proc<SizeA>(m, "GetFileVersionInfoSizeA")),
        size_w(kit_proc<SizeW>(m, "GetFileVersionInfoSizeW")),
        size_ex_a(kit_proc<SizeExA>(m, "GetFileVersionInfoSizeExA")),
        size_ex_w(kit_proc<SizeExW>(m, "GetFileVersionInfoSizeExW")),
        info_a(kit_proc<InfoA>(m, "GetFileVersionInfoA")),
        info_w(kit_proc<InfoW>(m, "GetFileVersionInfoW")),
        info_ex_a(kit_proc<InfoExA>(m, "GetFileVersionInfoExA")),
        info_ex_w(kit_proc<InfoExW>(m, "GetFileVersionInfoExW")),
        query_a(kit_proc<QueryA>(m, "VerQueryValueA")),
        query_w(kit_proc<QueryW>(m, "VerQueryValueW")) {}
};

const Version& kit() {
  static Version v(load_kit_dll("kit_version.dll"));
  return v;
}
const Version& sys() {
  static Version v(LoadLibraryA("version.dll"));
  return v;
}

// A call's whole answer: result, last error and the handle word.
struct Answer {
  DWORD result, error, handle;
  bool operator==(const Answer& o) const { return result == o.result && error == o.error && handle == o.handle; }
};
std::ostream& operator<<(std::ostream& os, const Answer& a) {
  return os << "{" << a.result << ", error " << a.error << ", handle " << a.handle << "}";
}

// How a file is named to the functions: the six ways of asking for the size.
enum class Form { a, w, ex_a_plain, ex_a_localised, ex_w_plain, ex_w_localised };
const Form kForms[] = {Form::a, Form::w, Form::ex_a_plain, Form::ex_a_localised, Form::ex_w_plain,
                       Form::ex_w_localised};

// name == nullptr passes a null name.
Answer size_of(const Version& v, Form form, const char* name) {
  const std::wstring w = name ? widen(name) : L"";
  const wchar_t* wn = name ? w.c_str() : nullptr;
  DWORD handle = 0xBADF00D;
  SetLastError(0xDEAD);
  DWORD r = 0;
  switch (form) {
    case Form::a: r = v.size_a(name, &handle); break;
    case Form::w: r = v.size_w(wn, &handle); break;
    case Form::ex_a_plain: r = v.size_ex_a(0, name, &handle); break;
    case Form::ex_a_localised: r = v.size_ex_a(1, name, &handle); break;
    case Form::ex_w_plain: r = v.size_ex_w(0, wn, &handle); break;
    case Form::ex_w_localised: r = v.size_ex_w(1, wn, &handle); break;
  }
  return Answer{r, GetLastError(), handle};
}

// The block read into a buffer of `size` bytes (of `room` allocated, filled with a pattern first).
struct Block {
  Answer answer;
  std::vector<unsigned char> bytes;
};
Block info_of(const Version& v, Form form, const char* name, DWORD size, DWORD room) {
  const std::wstring w = name ? widen(name) : L"";
  const wchar_t* wn = name ? w.c_str() : nullptr;
  Block b{{}, std::vector<unsigned char>(room, 0xCC)};
  void* data = room ? b.bytes.data() : nullptr;
  SetLastError(0xDEAD);
  BOOL r = 0;
  switch (form) {
    case Form::a: r = v.info_a(name, 0, size, data); break;
    case Form::w: r = v.info_w(wn, 0, size, data); break;
    case Form::ex_a_plain: r = v.info_ex_a(0, name, 0, size, data); break;
    case Form::ex_a_localised: r = v.info_ex_a(1, name, 0, size, data); break;
    case Form::ex_w_plain: r = v.info_ex_w(0, wn, 0, size, data); break;
    case Form::ex_w_localised: r = v.info_ex_w(1, wn, 0, size, data); break;
  }
  b.answer = Answer{static_cast<DWORD>(r), GetLastError(), 0};
  return b;
}

std::vector<std::string> files_with_a_version() {
  return {bin_dir() + "versioned.dll", bin_dir() + "zekmake.exe", "C:\\windows\\system32\\kernel32.dll",
          "C:\\windows\\system32\\oleaut32.dll", "C:\\windows\\system32\\msvcrt.dll",
          "C:\\windows\\system32\\version.dll", "C:\\windows\\system32\\shlwapi.dll"};
}

TEST(Version, BothModulesAreLoadedAndDistinct) {
  ASSERT_NE(kit().module, nullptr);
  ASSERT_NE(sys().module, nullptr);
  ASSERT_NE(kit().module, sys().module);
  ASSERT_NE(kit().query_w, nullptr);
}

TEST(Version, SizesAndLastErrorsMatchTheSystem) {
  TempDir dir;
  write_file(dir / "text.txt", "plain text, not a program\r\n");
  write_file(dir / "short.exe", "MZ");
  std::vector<std::string> files = files_with_a_version();
  for (const std::string& other : {bin_dir() + "cellar.dll", dir / "text.txt", dir / "short.exe",
                                   dir / "missing.dll", dir / "no\\such\\folder.dll", dir.path(), std::string()})
    files.push_back(other);
  for (const std::string& file : files)
    for (Form form : kForms) {
      SCOPED_TRACE(file + " form " + std::to_string(static_cast<int>(form)));
      EXPECT_EQ(size_of(kit(), form, file.c_str()), size_of(sys(), form, file.c_str()));
    }
  for (Form form : kForms) EXPECT_EQ(size_of(kit(), form, nullptr), size_of(sys(), form, nullptr));
  EXPECT_NE(size_of(kit(), Form::w, files[0].c_str()).result, 0u);
}

// The whole block and the mark after it, in buffers of every telling size: too small for the
// block, the block alone, the block and part of the mark, and the size the system asks for.
TEST(Version, BlocksMatchTheSystemInEverySizeOfBuffer) {
  for (const std::string& file : files_with_a_version())
    for (Form form : kForms) {
      SCOPED_TRACE(file + " form " + std::to_string(static_cast<int>(form)));
      const DWORD full = size_of(sys(), form, file.c_str()).result;
      ASSERT_GT(full, 4u);
      const DWORD length = (full - 4) / 2;
      for (DWORD size : {0ul, 1ul, 2ul, 40ul, length - 1, length, length + 3, length + 4, full}) {
        SCOPED_TRACE(size);
        const Block k = info_of(kit(), form, file.c_str(), size, full + 16);
        const Block s = info_of(sys(), form, file.c_str(), size, full + 16);
        EXPECT_EQ(k.answer, s.answer);
        EXPECT_TRUE(k.bytes == s.bytes);
      }
    }
}

TEST(Version, FailuresMatchTheSystem) {
  TempDir dir;
  write_file(dir / "text.txt", "plain text");
  for (const std::string& file : {bin_dir() + "cellar.dll", dir / "text.txt", dir / "missing.dll", std::string()})
    for (Form form : kForms) {
      SCOPED_TRACE(file);
      EXPECT_EQ(info_of(kit(), form, file.c_str(), 64, 64).answer, info_of(sys(), form, file.c_str(), 64, 64).answer);
    }
  // No buffer at all.
  const std::string file = bin_dir() + "versioned.dll";
  for (Form form : kForms)
    EXPECT_EQ(info_of(kit(), form, file.c_str(), 64, 0).answer, info_of(sys(), form, file.c_str(), 64, 0).answer);
}

// One query's answer: result, last error on failure, the value's offset in the block, its length.
struct Value {
  BOOL result;
  DWORD error;
  ptrdiff_t offset;
  UINT length;
  std::string text;  // the ANSI copy's bytes, for a text value asked in the A form
  bool operator==(const Value& o) const {
    return result == o.result && error == o.error && offset == o.offset && length == o.length && text == o.text;
  }
};
std::ostream& operator<<(std::ostream& os, const Value& v) {
  return os << "{" << v.result << ", error " << v.error << ", offset " << v.offset << ", length " << v.length
            << ", \"" << v.text << "\"}";
}

Value query(const Version& v, const std::vector<unsigned char>& block, const std::string& path, bool ansi,
            bool null_path = false) {
  void* value = reinterpret_cast<void*>(1);
  UINT length = 0xBAD;
  SetLastError(0xDEAD);
  const std::wstring w = widen(path);
  const BOOL r = ansi ? v.query_a(block.data(), null_path ? nullptr : path.c_str(), &value, &length)
                      : v.query_w(block.data(), null_path ? nullptr : w.c_str(), &value, &length);
  Value out{r, r ? 0 : GetLastError(), r ? static_cast<const unsigned char*>(value) - block.data() : 0, length, {}};
  if (r && ansi && out.offset > block[0] + 256 * block[1]) out.text.assign(static_cast<const char*>(value), length);
  return out;
}

// The string tables the block's translation list names, as "LLLLCCCC".
std::vector<std::string> tables_of(const std::vector<unsigned char>& block) {
  void* value = nullptr;
  UINT length = 0;
  std::vector<std::string> out;
  if (!sys().query_w(block.data(), L"\\VarFileInfo\\Translation", &value, &length)) return out;
  const WORD* pairs = static_cast<const WORD*>(value);
  for (UINT i = 0; i + 1 < length / 2; i += 2) {
    char name[9];
    snprintf(name, sizeof name, "%04x%04x", pairs[i], pairs[i + 1]);
    out.push_back(name);
  }
  return out;
}

std::vector<std::string> paths_for(const std::vector<unsigned char>& block) {
  std::vector<std::string> paths = {"\\", "", "\\VarFileInfo\\Translation", "\\varfileinfo\\TRANSLATION",
                                    "\\\\VarFileInfo\\\\Translation\\", "VarFileInfo\\Translation",
                                    "\\VarFileInfo", "\\StringFileInfo", "\\VarFileInfo\\Translation\\More",
                                    "\\NoSuch", "\\VS_VERSION_INFO", "\\StringFileInfo\\040904B0\\FileVersio"};
  static const char* const kNames[] = {"CompanyName", "FileDescription", "FileVersion", "InternalName",
                                       "LegalCopyright", "OriginalFilename", "ProductName", "ProductVersion",
                                       "Comments", "Empty", "productname", "NoSuchName"};
  for (const std::string& table : tables_of(block)) {
    paths.push_back("\\StringFileInfo\\" + table);
    for (const char* name : kNames) paths.push_back("\\StringFileInfo\\" + table + "\\" + name);
  }
  return paths;
}

std::vector<unsigned char> block_of(const Version& v, const std::string& file, Form form = Form::w) {
  const DWORD size = size_of(v, form, file.c_str()).result;
  return info_of(v, form, file.c_str(), size, size).bytes;
}

TEST(Version, QueriesMatchTheSystemInBothForms) {
  for (const std::string& file : files_with_a_version()) {
    std::vector<unsigned char> k = block_of(kit(), file), s = block_of(sys(), file);
    ASSERT_TRUE(k == s) << file;
    for (const std::string& path : paths_for(s))
      for (bool ansi : {false, true}) {
        SCOPED_TRACE(file + " " + path + (ansi ? " A" : " W"));
        EXPECT_EQ(query(kit(), k, path, ansi), query(sys(), s, path, ansi));
      }
    for (bool ansi : {false, true}) EXPECT_EQ(query(kit(), k, "", ansi, true), query(sys(), s, "", ansi, true));
    EXPECT_TRUE(k == s) << file << ": the ANSI copies differ";
  }
}

// Malformed blocks placed against a page the process may not read: keys without a terminator,
// children longer than their parent, a value longer than its node. Each query fails or answers
// from inside the block, and nothing past the block's length is read.
TEST(Version, MalformedBlocksAreReadOnlyWithinTheirLength) {
  char* pages = static_cast<char*>(VirtualAlloc(nullptr, 8192, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
  ASSERT_NE(pages, nullptr);
  DWORD old = 0;
  ASSERT_TRUE(VirtualProtect(pages + 4096, 4096, PAGE_NOACCESS, &old));
  auto place = [&](const std::vector<uint16_t>& words) {
    char* block = pages + 4096 - 2 * words.size();
    std::memcpy(block, words.data(), 2 * words.size());
    return block;
  };
  void* value = nullptr;
  UINT length = 0;
  // The root's key fills the block: no terminator.
  std::vector<uint16_t> unterminated = {16, 0, 0, 'V', 'S', 'V', 'S', 'V'};
  EXPECT_FALSE(kit().query_w(place(unterminated), L"\\", &value, &length));
  // A child that claims more than its parent, with a key that runs to the end.
  std::vector<uint16_t> long_child = {20, 0, 0, 'R', 0, 0, 0xFFFF, 0, 1, 'C', 'C'};
  EXPECT_FALSE(kit().query_w(place(long_child), L"\\C", &value, &length));
  EXPECT_FALSE(kit().query_w(place(long_child), L"\\CC", &value, &length));
  // A child whose text value claims 100 characters: the pointer and length the node gives.
  std::vector<uint16_t> long_value = {24, 0, 0, 'R', 0, 0, 12, 100, 1, 'T', 0, 0, 'x', 0};
  char* block = place(long_value);
  ASSERT_TRUE(kit().query_w(block, L"\\t", &value, &length));
  EXPECT_EQ(static_cast<char*>(value), block + 24);
  EXPECT_EQ(length, 100u);
  EXPECT_TRUE(VirtualFree(pages, 0, MEM_RELEASE));
}

// What the fixture holds, read through the kit alone: the fixed part, the translations, strings.
TEST(Version, TheFixtureReadsAsItsResourceSays) {
  const std::string file = bin_dir() + "versioned.dll";
  std::vector<unsigned char> block = block_of(kit(), file, Form::ex_w_plain);
  void* value = nullptr;
  UINT length = 0;
  ASSERT_TRUE(kit().query_w(block.data(), L"\\", &value, &length));
  ASSERT_EQ(length, sizeof(VS_FIXEDFILEINFO));
  const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(value);
  EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
  EXPECT_EQ(fixed->dwFileVersionMS, 0x00010002u);
  EXPECT_EQ(fixed->dwFileVersionLS, 0x00030004u);
  EXPECT_EQ(fixed->dwProductVersionMS, 0x00050006u);
  ASSERT_TRUE(kit().query_w(block.data(), L"\\VarFileInfo\\Translation", &value, &length));
  ASSERT_EQ(length, 8u);
  EXPECT_EQ(std::memcmp(value, "\x09\x04\xb0\x04\x07\x04\xe4\x04", 8), 0);
  ASSERT_TRUE(kit().query_w(block.data(), L"\\StringFileInfo\\040904b0\\FileDescription", &value, &length));
  EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(value)), L"Fixture with two languages");
  ASSERT_TRUE(kit().query_a(block.data(), "\\StringFileInfo\\040904b0\\Comments", &value, &length));
  EXPECT_EQ(std::string(static_cast<const char*>(value)), "Caf\xe9 \x80 5");  // code page 1252
  ASSERT_TRUE(kit().query_w(block.data(), L"\\StringFileInfo\\040704e4\\FileDescription", &value, &length));
  EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(value)), L"Zweite Tabelle");
  EXPECT_FALSE(kit().query_w(block.data(), L"\\StringFileInfo\\040904b0\\NoSuchName", &value, &length));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_TYPE_NOT_FOUND));
  EXPECT_EQ(length, 0u);
  // The plain forms ask for the localised resource: the neutral one comes first.
  block = block_of(kit(), file, Form::w);
  ASSERT_TRUE(kit().query_w(block.data(), L"\\", &value, &length));
  EXPECT_EQ(static_cast<const VS_FIXEDFILEINFO*>(value)->dwFileVersionMS, 0x00090009u);
}

}  // namespace
