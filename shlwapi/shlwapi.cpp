// shlwapi.cpp -- the exports: the path and string helpers of path.h and string_helpers.h in their ANSI
// and wide forms, and the two that ask the file system (by the file's ANSI name).
//
// Every export reads and writes its caller's texts under the fault guard (freestanding/fault.h):
// a text that faults gives the export's failure answer (FALSE, NULL, 0, or nothing for those that
// answer nothing), what was written before the fault staying written. The two that ask the file
// system hand the kernel the library's own copy of the name.
#include "freestanding/caller_memory.h"
#include "freestanding/kernel.h"
#include "path.h"
#include "string_helpers.h"

namespace {
static_assert(sizeof(wchar_t) == 2, "wide text is UTF-16");

const uint32_t kMaxName = 1024;  // bytes of an ANSI file name

DWORD attributes(const char* name) {
  char ansi[kMaxName];
  if (!name || copy_text_in(name, ansi, kMaxName) != CopyIn::done) return INVALID_FILE_ATTRIBUTES;
  return GetFileAttributesA(ansi);
}

DWORD attributes(const wchar_t* name) {
  wchar_t wide[kMaxName];
  char ansi[kMaxName];
  if (!name || copy_text_in(name, wide, kMaxName) != CopyIn::done ||
      WideCharToMultiByte(CP_ACP, 0, reinterpret_cast<const char16_t*>(wide), -1, ansi, sizeof ansi, nullptr,
                          nullptr) <= 0)
    return INVALID_FILE_ATTRIBUTES;
  return GetFileAttributesA(ansi);
}

// The directory attribute itself (16) for a folder, as the system answers, 0 otherwise.
template <typename Char>
BOOL is_directory(const Char* name) {
  const DWORD a = attributes(name);
  return a == INVALID_FILE_ATTRIBUTES ? 0 : static_cast<BOOL>(a & FILE_ATTRIBUTE_DIRECTORY);
}

// The helpers' work under the guard: its answer (a truth as a BOOL), or the failure answer, 0 or
// NULL, after a fault.
template <class F>
auto guard(F&& work) {
  using R = decltype(work());
  if constexpr (sizeof(R) == 1)
    return guarded_leaf(BOOL(0), [&] { return BOOL(work()); });
  else
    return guarded_leaf(R(0), work);
}

// The same for the helpers that answer nothing.
template <class F>
void guard_void(F&& work) {
  guarded_leaf(0, [&] { return work(), 0; });
}
}  // namespace

extern "C" {

BOOL __stdcall DllMain(void*, DWORD, void*) { return guard([&] { return 1; }); }

// The ANSI forms of these two write only the finished result, with nothing of the work left past
// its terminator, as the system's (which works on a wide copy) does.
char* __stdcall PathCombineA(char* out, const char* dir, const char* file) {
  return guard([&]() -> char* {
    char result[path::kMaxPath];
    if (!out) return nullptr;
    if (!path::combine(result, dir, file)) {
      out[0] = 0;
      return nullptr;
    }
    text::copy_n(out, result, path::kMaxPath);
    return out;
  });
}
wchar_t* __stdcall PathCombineW(wchar_t* out, const wchar_t* dir, const wchar_t* file) {
  return guard([&] { return path::combine(out, dir, file); });
}
BOOL __stdcall PathRemoveFileSpecA(char* p) { return guard([&] { return path::remove_file_spec(p); }); }
BOOL __stdcall PathRemoveFileSpecW(wchar_t* p) { return guard([&] { return path::remove_file_spec(p); }); }
BOOL __stdcall PathCanonicalizeA(char* out, const char* p) {
  return guard([&]() -> BOOL {
    char result[path::kMaxPath];
    if (out) out[0] = 0;
    if (!out || !path::canonicalize(result, p)) return 0;
    text::copy_n(out, result, path::kMaxPath);
    return 1;
  });
}
BOOL __stdcall PathCanonicalizeW(wchar_t* out, const wchar_t* p) { return guard([&] { return path::canonicalize(out, p); }); }
char* __stdcall PathAddBackslashA(char* p) { return guard([&] { return path::add_backslash(p); }); }
wchar_t* __stdcall PathAddBackslashW(wchar_t* p) { return guard([&] { return path::add_backslash(p); }); }
char* __stdcall PathRemoveBackslashA(char* p) { return guard([&] { return path::remove_backslash(p); }); }
wchar_t* __stdcall PathRemoveBackslashW(wchar_t* p) { return guard([&] { return path::remove_backslash(p); }); }
BOOL __stdcall PathAppendA(char* p, const char* more) {
  if (!p || !more) return 0;
  if (!guard([&]() -> BOOL {
        more = path::appended_part(more);
        return 1;
      }))
    return 0;
  return PathCombineA(p, p, more) != nullptr;
}
BOOL __stdcall PathAppendW(wchar_t* p, const wchar_t* more) { return guard([&] { return path::append(p, more); }); }
char* __stdcall PathFindFileNameA(const char* p) { return guard([&] { return path::find_file_name(p); }); }
wchar_t* __stdcall PathFindFileNameW(const wchar_t* p) { return guard([&] { return path::find_file_name(p); }); }
char* __stdcall PathFindExtensionA(const char* p) { return guard([&] { return path::find_extension(p); }); }
wchar_t* __stdcall PathFindExtensionW(const wchar_t* p) { return guard([&] { return path::find_extension(p); }); }
void __stdcall PathRemoveExtensionA(char* p) { guard_void([&] { path::remove_extension(p); }); }
void __stdcall PathRemoveExtensionW(wchar_t* p) { guard_void([&] { path::remove_extension(p); }); }
BOOL __stdcall PathRenameExtensionA(char* p, const char* ext) { return guard([&] { return path::rename_extension(p, ext); }); }
BOOL __stdcall PathRenameExtensionW(wchar_t* p, const wchar_t* ext) { return guard([&] { return path::rename_extension(p, ext); }); }
void __stdcall PathStripPathA(char* p) { guard_void([&] { path::strip_path(p); }); }
void __stdcall PathStripPathW(wchar_t* p) { guard_void([&] { path::strip_path(p); }); }
BOOL __stdcall PathStripToRootA(char* p) { return guard([&] { return path::strip_to_root(p); }); }
BOOL __stdcall PathStripToRootW(wchar_t* p) { return guard([&] { return path::strip_to_root(p); }); }
BOOL __stdcall PathIsRelativeA(const char* p) { return guard([&] { return path::is_relative(p); }); }
BOOL __stdcall PathIsRelativeW(const wchar_t* p) { return guard([&] { return path::is_relative(p); }); }
BOOL __stdcall PathIsRootA(const char* p) { return guard([&] { return path::is_root(p); }); }
BOOL __stdcall PathIsRootW(const wchar_t* p) { return guard([&] { return path::is_root(p); }); }
BOOL __stdcall PathIsUNCA(const char* p) { return guard([&] { return path::is_unc(p); }); }
BOOL __stdcall PathIsUNCW(const wchar_t* p) { return guard([&] { return path::is_unc(p); }); }
BOOL __stdcall PathFileExistsA(const char* p) { return attributes(p) != INVALID_FILE_ATTRIBUTES; }
BOOL __stdcall PathFileExistsW(const wchar_t* p) { return attributes(p) != INVALID_FILE_ATTRIBUTES; }
BOOL __stdcall PathIsDirectoryA(const char* p) { return is_directory(p); }
BOOL __stdcall PathIsDirectoryW(const wchar_t* p) { return is_directory(p); }

BOOL __stdcall PathQuoteSpacesA(char* p) { return guard([&] { return path::quote_spaces(p); }); }
BOOL __stdcall PathQuoteSpacesW(wchar_t* p) { return guard([&] { return path::quote_spaces(p); }); }
void __stdcall PathUnquoteSpacesA(char* p) { guard_void([&] { path::unquote_spaces(p); }); }
void __stdcall PathUnquoteSpacesW(wchar_t* p) { guard_void([&] { path::unquote_spaces(p); }); }
char* __stdcall PathGetArgsA(const char* p) { return guard([&] { return path::get_args(p); }); }
wchar_t* __stdcall PathGetArgsW(const wchar_t* p) { return guard([&] { return path::get_args(p); }); }

char* __stdcall StrStrA(const char* s, const char* search) { return guard([&] { return strings::find_text(s, search, false); }); }
wchar_t* __stdcall StrStrW(const wchar_t* s, const wchar_t* search) { return guard([&] { return strings::find_text(s, search, false); }); }
char* __stdcall StrStrIA(const char* s, const char* search) { return guard([&] { return strings::find_text(s, search, true); }); }
wchar_t* __stdcall StrStrIW(const wchar_t* s, const wchar_t* search) { return guard([&] { return strings::find_text(s, search, true); }); }
char* __stdcall StrChrA(const char* s, WORD c) { return guard([&] { return strings::find_char(s, c); }); }
wchar_t* __stdcall StrChrW(const wchar_t* s, wchar_t c) { return guard([&] { return strings::find_char(s, c); }); }
char* __stdcall StrRChrA(const char* s, const char* end, WORD c) { return guard([&] { return strings::find_last(s, end, c); }); }
wchar_t* __stdcall StrRChrW(const wchar_t* s, const wchar_t* end, wchar_t c) { return guard([&] { return strings::find_last(s, end, c); }); }
int __stdcall StrToIntA(const char* s) { return guard([&] { return strings::to_int(s); }); }
int __stdcall StrToIntW(const wchar_t* s) { return guard([&] { return strings::to_int(s); }); }
BOOL __stdcall StrTrimA(char* s, const char* set) { return guard([&] { return strings::trim(s, set); }); }
BOOL __stdcall StrTrimW(wchar_t* s, const wchar_t* set) { return guard([&] { return strings::trim(s, set); }); }

}
