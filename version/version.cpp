// version.cpp -- the version-information functions: the version resource of a file, read as it is
// stored (see resource.cpp), and values looked up in the block it holds (see block.cpp).
//
// The sizes and block are those the system gives: GetFileVersionInfoSize answers twice the
// resource's size plus 4, room for the block, the mark "FE2X" right after it and the ANSI copies
// that VerQueryValueA makes of text values (at the same offset past the mark as the text has in
// the block). Wide file names are opened through their ANSI form, as the extender's file calls
// take them. Blocks of 16-bit files are not read.
#include "block.h"
#include "freestanding/caller_memory.h"
#include "freestanding/kernel.h"
#include "resource.h"

namespace {
const DWORD kGetLocalised = 1;  // FILE_VER_GET_LOCALISED
const DWORD kInvalidData = 13, kInvalidParameter = 87, kBadPathname = 161, kNameTooLong = 206,
            kResourceTypeNotFound = 1813;
const int kMaxName = 1024;  // bytes of an ANSI file name, and characters of a value's path
const char kMark[4] = {'F', 'E', '2', 'X'};
static_assert(sizeof(wchar_t) == 2, "wide text is UTF-16");

const char16_t* as_utf16(const wchar_t* s) { return reinterpret_cast<const char16_t*>(s); }

// A caller's file name in the library's own buffer, as the file calls take it (ANSI): 0, or the
// last error -- ERROR_INVALID_PARAMETER for no name or one whose memory faults, ERROR_BAD_PATHNAME
// for an empty one where `refuse_empty`, ERROR_FILENAME_EXCED_RANGE for one too long.
DWORD copy_name(CopyIn copied, const char* name, bool refuse_empty) {
  if (copied == CopyIn::fault) return kInvalidParameter;
  if (copied == CopyIn::too_long) return kNameTooLong;
  return refuse_empty && !name[0] ? kBadPathname : 0;
}

DWORD take_name(const char* name, bool refuse_empty, char (&out)[kMaxName]) {
  if (!name) return kInvalidParameter;
  return copy_name(copy_text_in(name, out, kMaxName), out, refuse_empty);
}

DWORD take_name(const wchar_t* name, bool refuse_empty, char (&out)[kMaxName]) {
  if (!name) return kInvalidParameter;
  wchar_t wide[kMaxName];
  if (const DWORD error = copy_name(copy_text_in(name, wide, kMaxName), "", false)) return error;
  if (refuse_empty && !wide[0]) return kBadPathname;
  return WideCharToMultiByte(CP_ACP, 0, as_utf16(wide), -1, out, kMaxName, nullptr, nullptr) > 0 ? 0 : kNameTooLong;
}

DWORD fail(DWORD error) {
  SetLastError(error);
  return 0;
}

// The size functions: the handle variable is set to 0 first (one whose address faults:
// ERROR_INVALID_PARAMETER); an empty name is refused.
template <typename Char>
DWORD info_size(DWORD flags, const Char* name, DWORD* handle) {
  if (handle && !guarded_leaf(0, [&] { return *handle = 0, 1; })) return fail(kInvalidParameter);
  char ansi[kMaxName];
  if (const DWORD error = take_name(name, true, ansi)) return fail(error);
  VersionResource res;
  if (const DWORD error = find_version_resource(ansi, flags & kGetLocalised, &res)) return fail(error);
  close_version_resource(res);
  SetLastError(0);
  return res.size * 2 + 4;
}

// The block functions: no buffer is ERROR_INVALID_DATA, and so is one that faults; an empty name
// is left to the file call.
template <typename Char>
BOOL info(DWORD flags, const Char* name, DWORD size, void* data) {
  if (!data) return fail(kInvalidData);
  char ansi[kMaxName];
  if (const DWORD error = take_name(name, false, ansi)) return fail(error);
  VersionResource res;
  if (const DWORD error = find_version_resource(ansi, flags & kGetLocalised, &res)) return fail(error);
  uint32_t read = 0;
  const bool written = read_version_resource(res, data, res.size < size ? res.size : size, &read);
  close_version_resource(res);
  if (!written || !guarded_leaf(0, [&] {
        if (read >= 2) {
          const uint16_t length = *static_cast<const uint16_t*>(data);
          if (size >= length + 4u)
            for (int i = 0; i < 4; ++i) static_cast<char*>(data)[length + i] = kMark[i];
        }
        return 1;
      }))
    return fail(kInvalidData);
  SetLastError(0);
  return 1;
}

// The lookup, on the caller's block and result places, under the fault guard (a block or a place
// that faults: FALSE, ERROR_INVALID_PARAMETER). `path` is the library's own copy. For a text value
// with `ansi`, the ANSI copy is made in the library's own buffer and written past the block's mark.
enum class Found { yes, no, fault };

BOOL query(const void* block, const char16_t* path, void** buffer, unsigned* length, bool ansi) {
  if (!block || !buffer) return 0;
  static const char16_t kRoot[] = {'\\', 0};
  if (!path[0]) path = kRoot;
  VersionValue value;
  char16_t text[kMaxName];
  uint32_t chars = 0, pos = 0, block_length = 0;
  Found found = static_cast<Found>(guarded_leaf(int32_t(Found::fault), [&] {
    if (!is_wide_block(block) || !query_block(block, path, &value)) {
      if (length) *length = 0;
      return int32_t(Found::no);
    }
    *buffer = const_cast<void*>(value.data);
    if (length) *length = value.length;
    if (ansi && value.is_text) {  // the text, inside its node, into the library's own buffer
      block_length = *static_cast<const uint16_t*>(block);
      pos = static_cast<uint32_t>(static_cast<const char*>(value.data) - static_cast<const char*>(block));
      chars = value.length < value.room / 2 ? value.length : value.room / 2;
      if (chars > kMaxName) chars = kMaxName;
      for (uint32_t i = 0; i < chars; ++i) text[i] = static_cast<const char16_t*>(value.data)[i];
    }
    return int32_t(Found::yes);
  }));
  if (found == Found::yes && ansi && value.is_text) {
    char copy[2 * kMaxName];
    const uint32_t room = block_length - pos < sizeof copy ? block_length - pos : sizeof copy;
    const int n = WideCharToMultiByte(CP_ACP, 0, text, static_cast<int>(chars), copy, static_cast<int>(room), nullptr,
                                      nullptr);
    char* place = const_cast<char*>(static_cast<const char*>(block)) + block_length + 4 + pos;
    if (!copy_bytes_guarded(place, copy, n > 0 ? static_cast<uint32_t>(n) : 0) || !guarded_leaf(0, [&] {
          *buffer = place;
          if (length) *length = static_cast<unsigned>(n);
          return 1;
        }))
      found = Found::fault;
  }
  if (found == Found::yes) return 1;
  SetLastError(found == Found::no ? kResourceTypeNotFound : kInvalidParameter);
  return 0;
}
}  // namespace

extern "C" {

BOOL __stdcall DllMain(void*, DWORD, void*) { return 1; }

DWORD __stdcall GetFileVersionInfoSizeExA(DWORD flags, const char* name, DWORD* handle) {
  return info_size(flags, name, handle);
}

DWORD __stdcall GetFileVersionInfoSizeExW(DWORD flags, const wchar_t* name, DWORD* handle) {
  return info_size(flags, name, handle);
}

DWORD __stdcall GetFileVersionInfoSizeA(const char* name, DWORD* handle) {
  return GetFileVersionInfoSizeExA(kGetLocalised, name, handle);
}

DWORD __stdcall GetFileVersionInfoSizeW(const wchar_t* name, DWORD* handle) {
  return GetFileVersionInfoSizeExW(kGetLocalised, name, handle);
}

BOOL __stdcall GetFileVersionInfoExA(DWORD flags, const char* name, DWORD, DWORD size, void* data) {
  return info(flags, name, size, data);
}

BOOL __stdcall GetFileVersionInfoExW(DWORD flags, const wchar_t* name, DWORD, DWORD size, void* data) {
  return info(flags, name, size, data);
}

BOOL __stdcall GetFileVersionInfoA(const char* name, DWORD handle, DWORD size, void* data) {
  return GetFileVersionInfoExA(kGetLocalised, name, handle, size, data);
}

BOOL __stdcall GetFileVersionInfoW(const wchar_t* name, DWORD handle, DWORD size, void* data) {
  return GetFileVersionInfoExW(kGetLocalised, name, handle, size, data);
}

// The path is copied into the library's own buffer (a path that faults: FALSE,
// ERROR_INVALID_PARAMETER; one too long: FALSE, ERROR_INVALID_PARAMETER as an unconvertible one).
BOOL __stdcall VerQueryValueW(const void* block, const wchar_t* path, void** buffer, unsigned* length) {
  char16_t wide[kMaxName];
  wide[0] = 0;
  if (path && copy_text_in(as_utf16(path), wide, kMaxName) != CopyIn::done) return fail(kInvalidParameter);
  return query(block, wide, buffer, length, false);
}

// The path is converted to wide characters; a text value is handed back as its ANSI copy, written
// into the room past the block's mark.
BOOL __stdcall VerQueryValueA(const void* block, const char* path, void** buffer, unsigned* length) {
  char narrow[kMaxName];
  char16_t wide[kMaxName];
  wide[0] = 0;
  if (path && copy_text_in(path, narrow, kMaxName) != CopyIn::done) return fail(kInvalidParameter);
  if (path && narrow[0] && MultiByteToWideChar(CP_ACP, 0, narrow, -1, wide, kMaxName) <= 0) return fail(kInvalidParameter);
  return query(block, wide, buffer, length, true);
}

}
