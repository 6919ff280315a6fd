// check.cpp -- resolve every import against the kit's export tables, recursing into kit modules.
#include "check.h"
#include <algorithm>
#include <cstdio>
#include <deque>
#include <filesystem>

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

// The modules a report binds to: the kit's, and those found beside the program (each read once;
// a file that cannot be read is looked at again by each module that imports it).
struct Modules {
  const Kit& kit;
  std::string program_dir;
  std::deque<Kit::Module> beside;   // stable addresses: reports keep pointers to them

  // The module for `dll`, or null with `why` set to the reason an existing file could not be read
  // (left empty when there is no such file at all).
  const Kit::Module* find(const std::string& dll, std::string& why) {
    if (const Kit::Module* km = kit.find(dll)) return km;
    std::string key = file_key(dll);
    for (const Kit::Module& m : beside)
      if (lower(m.file) == key) return &m;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(program_dir.empty() ? "." : program_dir, ec)) {
      if (lower(e.path().filename().string()) != key || !e.is_regular_file(ec)) continue;
      PeResult r = load_pe(e.path().string());
      if (r.error != PeError::none) {
        why = e.path().string() + ": " + r.message;
        return nullptr;
      }
      beside.push_back({e.path().filename().string(), e.path().string(), r.image});
      return &beside.back();
    }
    return nullptr;
  }
  bool is_kit(const Kit::Module* m) const { return kit.find(m->file) == m; }
};

// One imported function against the module it binds to. An import by ordinal from the kit is
// warned about (the kit's ordinals are not the system modules'); one from a module beside the
// program was built against that very module.
void report_function(const ImportedModule& m, const ImportedFunction& f, const Kit::Module& km, bool kit,
                     const std::string& indent, std::ostream& out, Verdict& v) {
  if (f.by_ordinal) {
    std::string label = "ordinal " + std::to_string(f.ordinal);
    auto it = km.image.exports.find(f.ordinal);
    if (it == km.image.exports.end()) {
      out << indent << "  " << pad(label, 28) << "MISSING: " << (kit ? "the kit" : km.file)
          << " exports nothing at this ordinal\n";
      v.missing.push_back(m.dll + "!" + label);
      return;
    }
    out << indent << "  " << pad(label, 28) << "binds to " << (it->second.empty() ? "(unnamed)" : it->second)
        << " @" << f.ordinal;
    if (kit) {
      ++v.ordinal_warnings;
      out << "; WARNING: imported by ordinal, and the kit's ordinals are not the system"
          << " module's: probably not the function the program means";
    }
    out << "\n";
    return;
  }
  for (const auto& e : km.image.exports)
    if (e.second == f.name) {
      out << indent << "  " << pad(f.name, 28) << "provided, @" << e.first << "\n";
      return;
    }
  out << indent << "  " << pad(f.name, 28) << "MISSING\n";
  v.missing.push_back(m.dll + "!" + f.name);
}

void report_module(const ImportedModule& m, Modules& mods, const std::string& indent, std::ostream& out,
                   Verdict& v, std::vector<const Kit::Module*>& used) {
  if (is_extender(m.dll)) {
    out << indent << m.dll << ": provided by the extender (" << count(m.functions.size(), "function") << ")\n";
    return;
  }
  std::string why;
  const Kit::Module* km = mods.find(m.dll, why);
  if (!km && !why.empty()) {
    out << indent << m.dll << ": MISSING: beside the program but unreadable (" << why << ")\n";
    v.missing.push_back(m.dll + " (module: unreadable)");
    return;
  }
  if (!km) {
    out << indent << m.dll << ": MISSING: the kit has no such module and none lies beside the program ("
        << count(m.functions.size(), "function") << " imported)\n";
    v.missing.push_back(m.dll + " (module)");
    return;
  }
  if (std::find(used.begin(), used.end(), km) == used.end()) used.push_back(km);
  out << indent << m.dll << ": " << (mods.is_kit(km) ? "the kit's " + km->file : "beside the program") << " ("
      << km->path << ")\n";
  for (const ImportedFunction& f : m.functions) report_function(m, f, *km, mods.is_kit(km), indent, out, v);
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
    std::string path = dir + "/" + file;
    PeResult r = load_pe(path);
    if (r.error == PeError::none) kit.modules.push_back({file, path, r.image});
  }
  if (kit.modules.empty()) {
    error = "no kit module found in " + dir + " (set --kit DIR or KITCHECK_KIT to the folder of the kit's DLLs)";
    return false;
  }
  return true;
}

int report(const std::string& name, const PeImage& image, const Kit& kit, const std::string& program_dir,
           std::ostream& out) {
  out << name << ": 32-bit " << (image.is_dll ? "library" : "program") << ", imports "
      << count(image.imports.size(), "module") << "\n";
  Verdict v;
  Modules mods{kit, program_dir, {}};
  std::vector<const Kit::Module*> used;
  for (const ImportedModule& m : image.imports) report_module(m, mods, "  ", out, v, used);
  // The modules the program binds to must load too: follow their imports, each module once.
  for (size_t i = 0; i < used.size(); ++i) {
    const Kit::Module* km = used[i];
    if (km->image.imports.empty()) continue;
    out << "  " << (mods.is_kit(km) ? "the kit's " + km->file : km->file + " (beside the program)") << " imports:\n";
    for (const ImportedModule& m : km->image.imports) report_module(m, mods, "    ", out, v, used);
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
