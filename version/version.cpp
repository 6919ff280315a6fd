// version.cpp -- the version-information functions: the version resource of a file, read as it is
// stored (see resource.cpp), and values looked up in the block it holds (see block.cpp).
//
// The sizes and block are those the system gives: GetFileVersionInfoSize answers twice the
// resource's size plus 4, room for the block, the mark "FE2X" right after it and the ANSI copies
// that VerQueryValueA makes of text values (at the same offset past the mark as the text has in
// the block). Wide file names are opened through their ANSI form, as the extender's file calls
// take them. Blocks of 16-bit files are not read.
#include "block.h"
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

// Converts a wide file name to the ANSI one the file calls take; sets the last error and returns
// false when the name is too long.
bool ansi_name(const wchar_t* name, char (&out)[kMaxName]) {
  if (WideCharToMultiByte(CP_ACP, 0, as_utf16(name), -1, out, kMaxName, nullptr, nullptr) > 0) return true;
  SetLastError(kNameTooLong);
  return false;
}

DWORD info_size(const char* name, DWORD flags) {
  VersionResource res;
  if (const DWORD error = find_version_resource(name, flags & kGetLocalised, &res)) {
    SetLastError(error);
    return 0;
  }
  close_version_resource(res);
  SetLastError(0);
  return res.size * 2 + 4;
}

// The checks made on a name before it is opened: the size functions refuse an empty one, the
// block functions leave that to the file call.
bool name_given(const void* name, bool empty) {
  if (!name) SetLastError(kInvalidParameter);
  else if (empty) SetLastError(kBadPathname);
  return name && !empty;
}

BOOL info(const char* name, DWORD flags, DWORD size, void* data) {
  VersionResource res;
  if (const DWORD error = find_version_resource(name, flags & kGetLocalised, &res)) {
    SetLastError(error);
    return 0;
  }
  const uint32_t read = read_version_resource(res, data, res.size < size ? res.size : size);
  close_version_resource(res);
  if (read >= 2) {
    const uint16_t length = *static_cast<const uint16_t*>(data);
    if (size >= length + 4u)
      for (int i = 0; i < 4; ++i) static_cast<char*>(data)[length + i] = kMark[i];
  }
  SetLastError(0);
  return 1;
}

BOOL query(const void* block, const wchar_t* path, void** buffer, unsigned* length, VersionValue* value) {
  if (!block || !buffer) return 0;
  static const wchar_t kRoot[] = {'\\', 0};
  if (!path || !*path) path = kRoot;
  if (!is_wide_block(block) || !query_block(block, reinterpret_cast<const char16_t*>(path), value)) {
    if (length) *length = 0;
    SetLastError(kResourceTypeNotFound);
    return 0;
  }
  *buffer = const_cast<void*>(value->data);
  if (length) *length = value->length;
  return 1;
}
}  // namespace

extern "C" {

BOOL __stdcall DllMain(void*, DWORD, void*) { return 1; }

DWORD __stdcall GetFileVersionInfoSizeExA(DWORD flags, const char* name, DWORD* handle) {
  if (handle) *handle = 0;
  if (!name_given(name, name && !*name)) return 0;
  return info_size(name, flags);
}

DWORD __stdcall GetFileVersionInfoSizeExW(DWORD flags, const wchar_t* name, DWORD* handle) {
  if (handle) *handle = 0;
  char ansi[kMaxName];
  if (!name_given(name, name && !*name) || !ansi_name(name, ansi)) return 0;
  return info_size(ansi, flags);
}

DWORD __stdcall GetFileVersionInfoSizeA(const char* name, DWORD* handle) {
  return GetFileVersionInfoSizeExA(kGetLocalised, name, handle);
}

DWORD __stdcall GetFileVersionInfoSizeW(const wchar_t* name, DWORD* handle) {
  return GetFileVersionInfoSizeExW(kGetLocalised, name, handle);
}

BOOL __stdcall GetFileVersionInfoExA(DWORD flags, const char* name, DWORD, DWORD size, void* data) {
  if (!data) {
    SetLastError(kInvalidData);
    return 0;
  }
  if (!name_given(name, false)) return 0;
  return info(name, flags, size, data);
}

BOOL __stdcall GetFileVersionInfoExW(DWORD flags, const wchar_t* name, DWORD, DWORD size, void* data) {
  if (!data) {
    SetLastError(kInvalidData);
    return 0;
  }
  char ansi[kMaxName];
  if (!name_given(name, false) || !ansi_name(name, ansi)) return 0;
  return info(ansi, flags, size, data);
}

BOOL __stdcall GetFileVersionInfoA(const char* name, DWORD handle, DWORD size, void* data) {
  return GetFileVersionInfoExA(kGetLocalised, name, handle, size, data);
}

BOOL __stdcall GetFileVersionInfoW(const wchar_t* name, DWORD handle, DWORD size, void* data) {
  return GetFileVersionInfoExW(kGetLocalised, name, handle, size, data);
}

BOOL __stdcall VerQueryValueW(const void* block, const wchar_t* path, void** buffer, unsigned* length) {
  VersionValue value;
  return query(block, path, buffer, length, &value);
}

// The path is converted to wide characters; a text value is handed back as its ANSI copy, written
// into the room past the block's mark.
BOOL __stdcall VerQueryValueA(const void* block, const char* path, void** buffer, unsigned* length) {
  wchar_t wide[kMaxName];
  const wchar_t* wide_path = nullptr;
  if (path && *path) {
    if (MultiByteToWideChar(CP_ACP, 0, path, -1, reinterpret_cast<char16_t*>(wide), kMaxName) <= 0) {
      SetLastError(kInvalidParameter);
      return 0;
    }
    wide_path = wide;
  }
  VersionValue value;
  if (!query(block, wide_path, buffer, length, &value)) return 0;
  if (!value.is_text) return 1;
  const uint16_t block_length = *static_cast<const uint16_t*>(block);
  const uint32_t pos = static_cast<uint32_t>(static_cast<const char*>(value.data) - static_cast<const char*>(block));
  char* copy = const_cast<char*>(static_cast<const char*>(block)) + block_length + 4 + pos;
  const uint32_t chars = value.length < value.room / 2 ? value.length : value.room / 2;  // inside its node
  const int n = WideCharToMultiByte(CP_ACP, 0, static_cast<const char16_t*>(value.data), static_cast<int>(chars),
                                    copy, static_cast<int>(block_length - pos), nullptr, nullptr);
  *buffer = copy;
  if (length) *length = static_cast<unsigned>(n);
  return 1;
}

}
