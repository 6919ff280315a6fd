// check.cpp -- resolve every import against the kit's export tables, recursing into kit modules.
#include "check.h"
#include <algorithm>
#include <cstdio>
#include <set>

namespace kitcheck {

const char* const kKitModuleFiles[6] = {"user32.dll", "advapi32.dll", "ole32.dll",
                                        "OleAut32.dll", "cellar.dll", "hwint.dll"};

namespace {

std::string lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return s;
}

// Import names may omit the extension ("KERNEL32"); the loader then appends ".dll".
std::string file_key(const std::string& dll) {
  std::string k = lower(dll);
  return k.find('.') == std::string::npos ? k + ".dll" : k;
}

bool is_extender(const std::string& dll) { return file_key(dll) == "kernel32.dll"; }

struct Verdict {
  std::vector<std::string> missing;   // "X.dll (module)" or "X.dll!Name"
  unsigned ordinal_warnings = 0;
};

std::string count(size_t n, const char* noun) { return std::to_string(n) + " " + noun + (n == 1 ? "" : "s"); }

std::string pad(const std::string& s, size_t n) { return s.size() >= n ? s + " " : s + std::string(n - s.size(), ' '); }

void report_module(const ImportedModule& m, const Kit& kit, const std::string& indent, std::ostream& out,
                   Verdict& v, std::vector<const Kit::Module*>& used) {
  if (is_extender(m.dll)) {
    out << indent << m.dll << ": provided by the extender (" << count(m.functions.size(), "function") << ")\n";
    return;
  }
  const Kit::Module* km = kit.find(m.dll);
  if (!km) {
    out << indent << m.dll << ": MISSING: the kit has no such module (" << count(m.functions.size(), "function")
        << " imported)\n";
    v.missing.push_back(m.dll + " (module)");
    return;
  }
  if (std::find(used.begin(), used.end(), km) == used.end()) used.push_back(km);
  out << indent << m.dll << ": the kit's " << km->file << "\n";
  for (const ImportedFunction& f : m.functions) {
    if (f.by_ordinal) {
      std::string label = "ordinal " + std::to_string(f.ordinal);
      auto it = km->image.exports.find(f.ordinal);
      if (it == km->image.exports.end()) {
        out << indent << "  " << pad(label, 28) << "MISSING: the kit exports nothing at this ordinal\n";
        v.missing.push_back(m.dll + "!" + label);
        continue;
      }
      ++v.ordinal_warnings;
      out << indent << "  " << pad(label, 28) << "binds to " << (it->second.empty() ? "(unnamed)" : it->second)
          << " @" << f.ordinal << "; WARNING: imported by ordinal, and the kit's ordinals are not the system"
          << " module's: probably not the function the program means\n";
      continue;
    }
    const std::string* found = nullptr;
    uint32_t ord = 0;
    for (const auto& e : km->image.exports)
      if (e.second == f.name) {
        found = &e.second;
        ord = e.first;
        break;
      }
    if (found) {
      out << indent << "  " << pad(f.name, 28) << "provided, @" << ord << "\n";
    } else {
      out << indent << "  " << pad(f.name, 28) << "MISSING\n";
      v.missing.push_back(m.dll + "!" + f.name);
    }
  }
}

}  // namespace

const Kit::Module* Kit::find(const std::string& dll) const {
  std::string key = file_key(dll);
  for (const Module& m : modules)
    if (lower(m.file) == key) return &m;
  return nullptr;
}

bool load_kit(const std::string& dir, Kit& kit, std::string& error) {
  for (const char* file : kKitModuleFiles) {
    PeResult r = load_pe(dir + "/" + file);
    if (r.error == PeError::none) kit.modules.push_back({file, r.image});
  }
  if (kit.modules.empty()) {
    error = "no kit module found in " + dir + " (set --kit DIR or KITCHECK_KIT to the folder of the kit's DLLs)";
    return false;
  }
  return true;
}

int report(const std::string& name, const PeImage& image, const Kit& kit, std::ostream& out) {
  out << name << ": 32-bit " << (image.is_dll ? "library" : "program") << ", imports "
      << count(image.imports.size(), "module") << "\n";
  Verdict v;
  std::vector<const Kit::Module*> used;
  for (const ImportedModule& m : image.imports) report_module(m, kit, "  ", out, v, used);
  // The kit modules the program binds to must load too: follow their imports, each module once.
  for (size_t i = 0; i < used.size(); ++i) {
    const Kit::Module* km = used[i];
    if (km->image.imports.empty()) continue;
    out << "  the kit's " << km->file << " imports:\n";
    for (const ImportedModule& m : km->image.imports) report_module(m, kit, "    ", out, v, used);
  }
  if (v.missing.empty()) {
    out << "verdict: loads under the kit";
    if (v.ordinal_warnings) out << " (" << count(v.ordinal_warnings, "import") << " by ordinal: check the warnings above)";
    out << "\n";
    return 0;
  }
  out << "verdict: does not load under the kit; missing:\n";
  for (const std::string& s : v.missing) out << "  " << s << "\n";
  return 1;
}

}  // namespace kitcheck
