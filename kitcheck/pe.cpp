// pe.cpp -- bounds-checked reader of PE32 headers, imports and exports.
//
// Layout used: the DOS header's e_lfanew (offset 0x3C) locates "PE\0\0"; then the 20-byte file
// header (machine 0x14C for i386, section count, optional-header size, characteristics with 0x2000
// for a DLL); the optional header (magic 0x10B for PE32, 0x20B for PE32+) whose data directories
// start at offset 96 (export 0, import 1); the 40-byte section headers map RVAs to file offsets.
// An import descriptor is 20 bytes (lookup table RVA, time stamp, forwarder chain, name RVA, address
// table RVA) and ends with an all-zero one; a lookup entry with bit 31 set imports by ordinal,
// otherwise it is the RVA of a hint word and a name. The export directory holds the name RVA (12),
// the ordinal base (16), the function and name counts (20, 24) and the three table RVAs (28, 32, 36).
#include "pe.h"
#include <fstream>
#include <iterator>
#include <sys/stat.h>

namespace kitcheck {
namespace {

struct Section {
  uint32_t rva, size, raw, raw_size;
};

class Reader {
 public:
  explicit Reader(const std::vector<uint8_t>& d) : d_(d) {}
  bool has(uint64_t off, uint64_t n) const { return off + n <= d_.size(); }
  uint16_t u16(uint64_t off) const { return has(off, 2) ? d_[off] | d_[off + 1] << 8 : 0; }
  uint32_t u32(uint64_t off) const {
    return has(off, 4) ? uint32_t(d_[off]) | uint32_t(d_[off + 1]) << 8 | uint32_t(d_[off + 2]) << 16 |
                             uint32_t(d_[off + 3]) << 24
                       : 0;
  }
  // A NUL-terminated string at `off`; false when it runs off the end of the file.
  bool str(uint64_t off, std::string& out) const {
    out.clear();
    for (uint64_t i = off; i < d_.size(); ++i) {
      if (d_[i] == 0) return true;
      if (out.size() > 4096) return false;
      out.push_back(static_cast<char>(d_[i]));
    }
    return false;
  }

 private:
  const std::vector<uint8_t>& d_;
};

PeResult fail(PeError e, const std::string& m) {
  PeResult r;
  r.error = e;
  r.message = m;
  return r;
}

class Image {
 public:
  Image(const Reader& r, std::vector<Section> s) : r_(r), sections_(std::move(s)) {}
  // File offset of an RVA, or UINT64_MAX when no section holds it.
  uint64_t off(uint32_t rva) const {
    for (const Section& s : sections_)
      if (rva >= s.rva && rva - s.rva < s.raw_size)  // bytes beyond the raw data are not in the file
        return uint64_t(s.raw) + (rva - s.rva);
    return UINT64_MAX;
  }
  bool u32(uint32_t rva, uint32_t& v) const {
    uint64_t o = off(rva);
    if (o == UINT64_MAX || !r_.has(o, 4)) return false;
    v = r_.u32(o);
    return true;
  }
  bool u16(uint32_t rva, uint16_t& v) const {
    uint64_t o = off(rva);
    if (o == UINT64_MAX || !r_.has(o, 2)) return false;
    v = r_.u16(o);
    return true;
  }
  bool str(uint32_t rva, std::string& s) const {
    uint64_t o = off(rva);
    return o != UINT64_MAX && r_.str(o, s);
  }

 private:
  const Reader& r_;
  std::vector<Section> sections_;
};

bool read_imports(const Image& img, uint32_t rva, std::vector<ImportedModule>& out) {
  for (uint32_t d = rva;; d += 20) {
    uint32_t lookup, name, iat, stamp, chain;
    if (!img.u32(d, lookup) || !img.u32(d + 4, stamp) || !img.u32(d + 8, chain) || !img.u32(d + 12, name) ||
        !img.u32(d + 16, iat))
      return false;
    if (lookup == 0 && name == 0 && iat == 0) return true;
    ImportedModule m;
    if (!img.str(name, m.dll)) return false;
    uint32_t table = lookup ? lookup : iat;
    for (uint32_t e = table;; e += 4) {
      uint32_t v;
      if (!img.u32(e, v)) return false;
      if (v == 0) break;
      ImportedFunction f;
      if (v & 0x80000000u) {
        f.by_ordinal = true;
        f.ordinal = v & 0xFFFF;
      } else if (!img.str(v + 2, f.name)) {
        return false;
      }
      m.functions.push_back(f);
      if (m.functions.size() > 65536) return false;
    }
    out.push_back(std::move(m));
    if (out.size() > 4096) return false;
  }
}

bool read_exports(const Image& img, uint32_t rva, PeImage& pe) {
  uint32_t name, base, nfunc, nnames, funcs, names, ords;
  if (!img.u32(rva + 12, name) || !img.u32(rva + 16, base) || !img.u32(rva + 20, nfunc) ||
      !img.u32(rva + 24, nnames) || !img.u32(rva + 28, funcs) || !img.u32(rva + 32, names) ||
      !img.u32(rva + 36, ords))
    return false;
  if (nfunc > 65536 || nnames > 65536) return false;
  if (name && !img.str(name, pe.export_name)) return false;
  std::vector<bool> present(nfunc), named(nfunc);  // an address; a name (one or more)
  for (uint32_t i = 0; i < nfunc; ++i) {
    uint32_t addr;
    if (!img.u32(funcs + 4 * i, addr)) return false;
    present[i] = addr != 0;
  }
  for (uint32_t i = 0; i < nnames; ++i) {
    uint32_t nrva;
    uint16_t idx;
    std::string s;
    if (!img.u32(names + 4 * i, nrva) || !img.u16(ords + 2 * i, idx) || !img.str(nrva, s)) return false;
    if (idx < nfunc) {
      pe.exports.emplace(base + idx, s);
      named[idx] = true;
    }
  }
  for (uint32_t i = 0; i < nfunc; ++i)
    if (present[i] && !named[i]) pe.exports.emplace(base + i, "");
  return true;
}

}  // namespace

PeResult parse_pe(const std::vector<uint8_t>& data) {
  Reader r(data);
  if (!r.has(0, 64) || data[0] != 'M' || data[1] != 'Z') {
    if (data.size() >= 2 && data[0] == 'M' && data[1] == 'Z') return fail(PeError::truncated, "truncated DOS header");
    return fail(PeError::not_pe, "not a PE file (no MZ header)");
  }
  uint32_t pe = r.u32(0x3C);
  if (!r.has(pe, 24)) return fail(PeError::truncated, "truncated before the PE header");
  if (r.u32(pe) != 0x00004550) return fail(PeError::not_pe, "not a PE file (no PE signature; a DOS program?)");
  uint16_t machine = r.u16(pe + 4), nsect = r.u16(pe + 6), optsize = r.u16(pe + 20), chars = r.u16(pe + 22);
  uint64_t opt = uint64_t(pe) + 24;
  if (!r.has(opt, 2)) return fail(PeError::truncated, "truncated optional header");
  uint16_t magic = r.u16(opt);
  if (magic == 0x20B) return fail(PeError::not_32bit, "a 64-bit image (PE32+), not a 32-bit program");
  if (magic != 0x10B) return fail(PeError::not_pe, "unknown optional-header magic");
  if (machine != 0x14C) return fail(PeError::not_32bit, "not an i386 image");
  if (optsize < 96 + 16 || !r.has(opt, optsize)) return fail(PeError::truncated, "truncated optional header");
  uint32_t ndirs = r.u32(opt + 92);
  auto dir = [&](unsigned i, uint32_t& rva, uint32_t& size) {
    rva = size = 0;
    if (i < ndirs && 96 + 8 * (i + 1) <= optsize) {
      rva = r.u32(opt + 96 + 8 * i);
      size = r.u32(opt + 100 + 8 * i);
    }
  };
  std::vector<Section> sections;
  uint64_t sh = opt + optsize;
  if (!r.has(sh, uint64_t(nsect) * 40)) return fail(PeError::truncated, "truncated section table");
  for (unsigned i = 0; i < nsect; ++i, sh += 40) {
    Section s{r.u32(sh + 12), r.u32(sh + 8), r.u32(sh + 20), r.u32(sh + 16)};
    if (s.raw_size > 0 && !r.has(s.raw, s.raw_size)) s.raw_size = data.size() > s.raw ? data.size() - s.raw : 0;
    sections.push_back(s);
  }
  Image img(r, sections);
  PeResult res;
  res.image.is_dll = chars & 0x2000;
  uint32_t rva, size;
  dir(1, rva, size);
  if (rva && !read_imports(img, rva, res.image.imports)) return fail(PeError::truncated, "damaged or truncated import table");
  dir(0, rva, size);
  if (rva && !read_exports(img, rva, res.image)) return fail(PeError::truncated, "damaged or truncated export table");
  return res;
}

PeResult load_pe(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return fail(PeError::unreadable, "cannot open the file");
  if (S_ISDIR(st.st_mode)) return fail(PeError::unreadable, "a directory, not a file");
  std::ifstream f(path, std::ios::binary);
  if (!f) return fail(PeError::unreadable, "cannot open the file");
  std::vector<uint8_t> data((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  return parse_pe(data);
}

}  // namespace kitcheck
