// resource.cpp -- the version resource of a PE file, found through its headers and resource
// directory with plain reads at offsets (nothing is mapped or loaded).
//
// The file starts with the DOS header ("MZ", the offset of the PE header at 0x3C). The PE header
// is "PE\0\0", the 20-byte file header (section count at 2, optional header size at 16) and the
// optional header (magic 0x10B for 32-bit images, 0x20B for 64-bit ones; the resource directory is
// data directory 2, at 96 + 16 or 112 + 16 bytes into it). Section headers (40 bytes: virtual size
// at 8, virtual address at 12, raw size at 16, raw offset at 20) map addresses to file offsets.
// A resource directory is 16 bytes (named entry count at 12, id entry count at 14) and its 8-byte
// entries, named ones first: the name or id, and the offset of a subdirectory (high bit set) or
// of a 16-byte data entry (address and size of the data), relative to the directory's start.
// The levels are type, name, language.
#include "resource.h"
#include "freestanding/caller_memory.h"
#include "freestanding/kernel.h"

namespace {
const DWORD kErrorResourceDataNotFound = 1812;
const uint32_t kVersionType = 16, kVersionId = 1;
const uint16_t kEnglishUs = 0x409, kNeutral = 0, kEnglish = 0x009;
const uint32_t kSubdirectory = 0x80000000u;

// Reads at offsets through a window of the file: the headers and the resource directory usually
// lie in one or two windows, so a lookup costs a few file calls instead of one per field.
class Reader {
 public:
  explicit Reader(HANDLE file) : file_(file) {}
  bool read(uint32_t offset, void* buffer, uint32_t count) {
    if (count > sizeof window_) return false;
    if (offset < start_ || uint64_t(offset) + count > uint64_t(start_) + filled_) load(offset);
    if (offset < start_ || uint64_t(offset) + count > uint64_t(start_) + filled_) return false;
    __builtin_memcpy(buffer, window_ + (offset - start_), count);
    return true;
  }
  bool u16(uint32_t offset, uint16_t* v) { return read(offset, v, 2); }
  bool u32(uint32_t offset, uint32_t* v) { return read(offset, v, 4); }

 private:
  void load(uint32_t offset) {
    DWORD done = 0;
    start_ = offset;
    filled_ = 0;
    if (SetFilePointer(file_, static_cast<LONG>(offset), nullptr, FILE_BEGIN) != offset) return;
    if (ReadFile(file_, window_, sizeof window_, &done, nullptr)) filled_ = done;
  }
  HANDLE file_;
  uint32_t start_ = 0, filled_ = 0;
  uint8_t window_[2048];
};

// The section that holds `rva`, as the file offset of that address.
struct Sections {
  uint32_t table, count;
  bool offset_of(Reader& r, uint32_t rva, uint32_t* offset) const {
    for (uint32_t i = 0; i < count; ++i) {
      uint32_t h[4];  // virtual size, virtual address, raw size, raw offset
      if (!r.read(table + 40 * i + 8, h, sizeof h)) return false;
      const uint32_t extent = h[0] > h[2] ? h[0] : h[2];
      if (rva >= h[1] && rva - h[1] < extent) {
        *offset = h[3] + (rva - h[1]);
        return true;
      }
    }
    return false;
  }
};

// Finds the entry with `id` (or, with `first`, the first entry of all) in the directory at `dir`;
// gives its target's offset relative to the resource root.
bool find_entry(Reader& r, uint32_t root, uint32_t dir, uint32_t id, bool first, uint32_t* target) {
  uint16_t named = 0, ids = 0;
  if (!r.u16(root + dir + 12, &named) || !r.u16(root + dir + 14, &ids)) return false;
  const uint32_t start = first ? 0 : named, end = first ? (named + ids ? 1u : 0u) : named + ids;
  for (uint32_t i = start; i < end; ++i) {
    uint32_t entry[2];
    if (!r.read(root + dir + 16 + 8 * i, entry, sizeof entry)) return false;
    if (first || entry[0] == id) {
      *target = entry[1];
      return true;
    }
  }
  return false;
}

bool find_subdirectory(Reader& r, uint32_t root, uint32_t dir, uint32_t id, uint32_t* sub) {
  if (!find_entry(r, root, dir, id, false, sub) || !(*sub & kSubdirectory)) return false;
  *sub &= ~kSubdirectory;
  return true;
}

// The language entry: the preferred languages in order, else the first entry.
bool find_language(Reader& r, uint32_t root, uint32_t dir, bool localised, uint32_t* leaf) {
  static const uint16_t kPlain[] = {kEnglishUs};
  static const uint16_t kLocalised[] = {kNeutral, kEnglishUs, kEnglish};
  const uint16_t* list = localised ? kLocalised : kPlain;
  const unsigned n = localised ? 3 : 1;
  for (unsigned i = 0; i < n; ++i)
    if (find_entry(r, root, dir, list[i], false, leaf)) return !(*leaf & kSubdirectory);
  return find_entry(r, root, dir, 0, true, leaf) && !(*leaf & kSubdirectory);
}

// The resource root's file offset and the section table of a PE file.
bool read_headers(Reader& r, uint32_t* root, Sections* sections) {
  uint16_t mz = 0, magic = 0, section_count = 0, optional_size = 0;
  uint32_t pe = 0, signature = 0, dir_count = 0, rva = 0;
  if (!r.u16(0, &mz) || mz != 0x5A4D || !r.u32(0x3C, &pe)) return false;
  if (!r.u32(pe, &signature) || signature != 0x4550) return false;
  if (!r.u16(pe + 6, &section_count) || !r.u16(pe + 20, &optional_size) || !r.u16(pe + 24, &magic)) return false;
  const uint32_t dirs = magic == 0x10B ? 96 : magic == 0x20B ? 112 : 0;
  if (!dirs || optional_size < dirs + 24) return false;
  if (!r.u32(pe + 24 + dirs - 4, &dir_count) || dir_count < 3 || !r.u32(pe + 24 + dirs + 16, &rva) || !rva)
    return false;
  *sections = Sections{pe + 24 + optional_size, section_count};
  return sections->offset_of(r, rva, root);
}

bool locate(Reader& r, bool localised, VersionResource* out) {
  uint32_t root = 0, type = 0, name = 0, leaf = 0;
  Sections sections{};
  if (!read_headers(r, &root, &sections)) return false;
  if (!find_subdirectory(r, root, 0, kVersionType, &type)) return false;
  if (!find_subdirectory(r, root, type, kVersionId, &name)) return false;
  if (!find_language(r, root, name, localised, &leaf)) return false;
  uint32_t data[2];  // address and size of the data
  if (!r.read(root + leaf, data, sizeof data)) return false;
  out->size = data[1];
  if (out->size > 0x7FFFFFFBu) return false;  // twice it and the mark would not fit the answer
  return sections.offset_of(r, data[0], &out->offset);
}
}  // namespace

DWORD find_version_resource(const char* path, bool localised, VersionResource* out) {
  HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == invalid_handle_value()) return GetLastError();
  out->file = file;
  Reader reader(file);
  if (locate(reader, localised, out)) return 0;
  CloseHandle(file);
  return kErrorResourceDataNotFound;
}

bool read_version_resource(const VersionResource& res, void* buffer, uint32_t count, uint32_t* read) {
  *read = 0;
  if (SetFilePointer(res.file, static_cast<LONG>(res.offset), nullptr, FILE_BEGIN) != res.offset) return true;
  uint8_t window[512];
  while (*read < count) {
    const uint32_t want = count - *read < sizeof window ? count - *read : sizeof window;
    DWORD done = 0;
    if (!ReadFile(res.file, window, want, &done, nullptr) || done == 0) return true;
    if (!copy_bytes_guarded(static_cast<uint8_t*>(buffer) + *read, window, done)) return false;
    *read += done;
    if (done < want) return true;
  }
  return true;
}

void close_version_resource(const VersionResource& res) { CloseHandle(res.file); }
