// folders.cpp -- the folder functions for a system with no shell. A program that asks where to
// keep its own data (its documents, its application data, local or common, the common documents)
// is given its own folder, the one folder the kit knows to exist and to be the program's; every
// other folder (desktop, start menu, system, fonts, ...) is absent, which the callers handle as
// the documented failure. Folders are named by an item identifier list of the kit's own: one item,
// the mark "KITF" and the folder's wide path, allocated from the task allocator.
#include "folders.h"
#include "freestanding/caller_memory.h"
#include "freestanding/kernel.h"
#include "task_malloc.h"

namespace {
const HRESULT S_OK = 0, S_FALSE = 1, E_FAIL = static_cast<HRESULT>(0x80004005),
              E_INVALIDARG = static_cast<HRESULT>(0x80070057), E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000E);

// CSIDL_PERSONAL, CSIDL_APPDATA, CSIDL_LOCAL_APPDATA, CSIDL_COMMON_APPDATA, CSIDL_COMMON_DOCUMENTS.
const unsigned kDataFolders[] = {0x05, 0x1A, 0x1C, 0x23, 0x2E};
const unsigned kLastFolder = 0x3D;  // CSIDL_COMPUTERSNEARME, the highest folder number
const unsigned kFlagMask = 0xFF00;  // CSIDL_FLAG_CREATE and the other flags
const char kMark[4] = {'K', 'I', 'T', 'F'};
const unsigned kItemHead = 2 + sizeof kMark;  // the item's size word and the mark

enum class Folder { data, absent, invalid };

Folder folder_of(int csidl) {
  const unsigned n = static_cast<unsigned>(csidl) & ~kFlagMask;
  if (n > kLastFolder || (static_cast<unsigned>(csidl) >> 16)) return Folder::invalid;
  for (unsigned f : kDataFolders)
    if (n == f) return Folder::data;
  return Folder::absent;
}

// The program's folder by its ANSI name: its file's path less the last component (a drive's root
// keeps its backslash). False when there is none or it does not fit in MAX_PATH.
bool program_folder(char* out) {
  const DWORD n = GetModuleFileNameA(nullptr, out, kMaxPath);
  if (!n || n >= kMaxPath) return false;
  int cut = -1;
  for (DWORD i = 0; i < n; ++i)
    if (out[i] == '\\' || out[i] == '/') cut = static_cast<int>(i);
  if (cut < 0) return false;
  if (cut == 2 && out[1] == ':') ++cut;
  out[cut] = 0;
  return true;
}

bool program_folder(wchar_t* out) {
  char ansi[kMaxPath];
  return program_folder(ansi) &&
         MultiByteToWideChar(CP_ACP, 0, ansi, -1, reinterpret_cast<char16_t*>(out), kMaxPath) > 0;
}

// The folder's path into the library's own buffer (emptied on failure).
template <typename Char>
HRESULT folder_path_here(int csidl, Char* path, HRESULT absent) {
  path[0] = 0;
  switch (folder_of(csidl)) {
    case Folder::invalid: return E_INVALIDARG;
    case Folder::absent: return absent;
    case Folder::data: break;
  }
  if (program_folder(path)) return S_OK;
  path[0] = 0;
  return E_FAIL;
}

// Into the caller's buffer: the path is made in the library's own and copied out under the fault
// guard, so that the kernel never writes to the caller's memory; a buffer that faults is
// E_INVALIDARG, as none is.
template <typename Char>
HRESULT folder_path(int csidl, Char* path, HRESULT absent) {
  if (!path) return E_INVALIDARG;
  Char here[kMaxPath];
  const HRESULT hr = folder_path_here(csidl, here, absent);
  unsigned chars = 0;
  while (here[chars]) ++chars;
  return copy_bytes_guarded(path, here, (chars + 1) * sizeof(Char)) ? hr : E_INVALIDARG;
}

// The path of one of the kit's item lists, or null for any other list.
const wchar_t* path_of(const void* list) {
  if (!list) return nullptr;
  const uint8_t* item = static_cast<const uint8_t*>(list);
  const unsigned size = item[0] | item[1] << 8;
  if (size < kItemHead + 2 || (size - kItemHead) % 2) return nullptr;
  for (unsigned i = 0; i < sizeof kMark; ++i)
    if (item[2 + i] != static_cast<uint8_t>(kMark[i])) return nullptr;
  const wchar_t* path = reinterpret_cast<const wchar_t*>(item + kItemHead);
  const unsigned chars = (size - kItemHead) / 2;
  return path[chars - 1] == 0 && chars <= kMaxPath ? path : nullptr;
}
}  // namespace

HRESULT folder_path_ansi(int csidl, char* path) { return folder_path(csidl, path, S_FALSE); }
HRESULT folder_path_wide(int csidl, wchar_t* path) { return folder_path(csidl, path, E_FAIL); }

HRESULT folder_location(int csidl, void** list) {
  if (!list) return E_INVALIDARG;
  if (!guarded_leaf(0, [&] { return *list = nullptr, 1; })) return E_INVALIDARG;  // as bad as none
  wchar_t path[kMaxPath];
  const HRESULT hr = folder_path_here(csidl, path, E_FAIL);
  if (hr != S_OK) return hr;
  unsigned chars = 0;
  while (path[chars]) ++chars;
  const unsigned size = kItemHead + 2 * (chars + 1);
  uint8_t* item = static_cast<uint8_t*>(task_alloc(size + 2));
  if (!item) return E_OUTOFMEMORY;
  item[0] = static_cast<uint8_t>(size);
  item[1] = static_cast<uint8_t>(size >> 8);
  for (unsigned i = 0; i < sizeof kMark; ++i) item[2 + i] = static_cast<uint8_t>(kMark[i]);
  for (unsigned i = 0; i <= chars; ++i) reinterpret_cast<wchar_t*>(item + kItemHead)[i] = path[i];
  item[size] = item[size + 1] = 0;  // the list's end
  if (guarded_leaf(0, [&] { return *list = item, 1; })) return S_OK;
  task_free(item);
  return E_INVALIDARG;
}

// A list or a buffer that faults is answered as one that names no folder: FALSE, the buffer
// emptied where it can be.
BOOL path_from_list(const void* list, wchar_t* path) {
  if (!path) return 0;
  return guarded_leaf(0, [&] {
    path[0] = 0;
    const wchar_t* p = path_of(list);
    if (!p) return 0;
    for (unsigned i = 0; (path[i] = p[i]) != 0; ++i) {
    }
    return 1;
  });
}

// The list's path is copied into the library's own buffer and converted there; the ANSI text is
// then copied out, so that the kernel touches no caller's memory.
BOOL path_from_list(const void* list, char* path) {
  if (!path) return 0;
  wchar_t wide[kMaxPath];
  char ansi[kMaxPath];
  ansi[0] = 0;
  BOOL found = path_from_list(list, wide);
  if (found && WideCharToMultiByte(CP_ACP, 0, reinterpret_cast<const char16_t*>(wide), -1, ansi, kMaxPath, nullptr,
                                   nullptr) <= 0) {
    ansi[0] = 0;
    found = 0;
  }
  unsigned chars = 0;
  while (ansi[chars]) ++chars;
  return copy_bytes_guarded(path, ansi, chars + 1) ? found : 0;
}
