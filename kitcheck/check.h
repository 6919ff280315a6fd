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
    std::string path;   // where it was read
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

// Writes the report for `image` (named `name`, read from the folder `program_dir`) and returns the
// exit code: 0 when every import is provided, 1 when a module or function is missing. A module the
// kit lacks is looked for in `program_dir` (case-blind), as the extender's loader does, and is
// followed like the kit's modules; the kit's module names always resolve to the kit.
int report(const std::string& name, const PeImage& image, const Kit& kit, const std::string& program_dir,
           std::ostream& out);

}  // namespace kitcheck
