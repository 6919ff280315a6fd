// pe.h -- the parts of a 32-bit PE file that decide whether it loads: its import and export tables.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace kitcheck {

struct ImportedFunction {
  bool by_ordinal = false;
  uint16_t ordinal = 0;   // when by_ordinal
  std::string name;       // when imported by name
};

struct ImportedModule {
  std::string dll;                          // as the file names it, e.g. "USER32.dll"
  std::vector<ImportedFunction> functions;  // in table order
};

struct PeImage {
  bool is_dll = false;
  std::string export_name;                  // module name in the export directory, may be empty
  std::vector<ImportedModule> imports;
  // ordinal -> name, one entry per name (two names may share an ordinal), "" for an export without
  // a name
  std::multimap<uint32_t, std::string> exports;
};

enum class PeError { none, unreadable, not_pe, truncated, not_32bit };

struct PeResult {
  PeError error = PeError::none;
  std::string message;   // what is wrong, for the user, when error != none
  PeImage image;
};

// Reads the image from memory. Every offset is checked against the data, so a damaged file gives
// an error, never a read outside it.
PeResult parse_pe(const std::vector<uint8_t>& data);

// Reads the file and parses it; directories and unreadable files give PeError::unreadable.
PeResult load_pe(const std::string& path);

}  // namespace kitcheck
