// check.h -- does a program's import table bind under the kit: the verdict and its report.
#pragma once
#include "pe.h"
#include <ostream>
#include <string>
#include <vector>

namespace kitcheck {

// The kit's modules, read from the folder that holds the built DLLs.
struct Kit {
  struct Module {
    std::string file;   // e.g. "OleAut32.dll"
    PeImage image;
  };
  std::vector<Module> modules;
  const Module* find(const std::string& dll) const;   // case-blind, by file name
};

// The module files the kit ships; a missing one is left out of the kit (and reported as missing
// where a program imports it).
extern const char* const kKitModuleFiles[6];

// Loads the kit from `dir`; returns false with a message when no module could be read at all.
bool load_kit(const std::string& dir, Kit& kit, std::string& error);

// Writes the report for `image` (named `name`) and returns the exit code: 0 when every import is
// provided, 1 when a module or function is missing.
int report(const std::string& name, const PeImage& image, const Kit& kit, std::ostream& out);

}  // namespace kitcheck
