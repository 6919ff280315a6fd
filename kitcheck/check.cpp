// check.cpp -- resolve every import against the kit's export tables, recursing into the modules it
// binds to, and write the report as text or JSON.
#include "check.h"
#include <algorithm>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>

namespace fs = std::filesystem;

namespace kitcheck {
namespace {

#include "kit_table.inc"

std::string lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return s;
}

bool is_extender(const std::string& dll) { return module_key(dll) == "kernel32.dll"; }

std::string count(size_t n, const char* noun) { return std::to_string(n) + " " + noun + (n == 1 ? "" : "s"); }

std::string pad(const std::string& s, size_t n) { return s.size() >= n ? s + " " : s + std::string(n - s.size(), ' '); }

const char* answer_name(Answer a) { return a == Answer::fixed ? "fixed" : a == Answer::fails ? "fails" : "works"; }

// The export name at `ordinal` in `image`, or "" when it has none.
std::string export_at(const PeImage& image, unsigned ordinal, bool& found) {
  auto it = image.exports.find(ordinal);
  found = it != image.exports.end();
  return found ? it->second : "";
}

bool exports_name(const PeImage& image, const std::string& name, unsigned& ordinal) {
  for (const auto& e : image.exports)
    if (e.second == name) {
      ordinal = e.first;
      return true;
    }
  return false;
}

// The modules a check binds to: the kit's, and those found beside the file (each read once), and
// the system's own modules for their names of ordinals.
struct Resolver {
  const Kit& kit;
  const CheckOptions& options;
  std::string dir;
  std::deque<Module> beside;   // stable addresses: rows keep pointers to them
  std::map<std::string, std::pair<bool, PeImage>> system;   // is there such a module; its image

  // The module for `dll`, or null with `why` set to the reason an existing file could not be read
  // (left empty when there is no such file at all).
  const Module* find(const std::string& dll, Source& source, std::string& why) {
    if (!options.deployed)
      if (const Module* km = kit.find(dll)) {
        source = Source::kit;
        return km;
      }
    std::string key = module_key(dll);
    source = Source::beside;
    for (const Module& m : beside)
      if (lower(m.file) == key) return &m;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir.empty() ? "." : dir, ec)) {
      if (lower(e.path().filename().string()) != key || !e.is_regular_file(ec)) continue;
      PeResult r = load_pe(e.path().string());
      if (r.error != PeError::none) {
        why = e.path().string() + ": " + r.message;
        source = Source::unreadable;
        return nullptr;
      }
      beside.push_back({e.path().filename().string(), e.path().string(), r.image});
      return &beside.back();
    }
    source = Source::missing;
    return nullptr;
  }

  // A module beside the file is the kit's when it has a kit module's name and every export the kit
  // lists for it.
  static bool is_kit_copy(const Module& m) {
    if (!is_kit_module(m.file)) return false;
    for (const KitExport& e : kKitExports) {
      unsigned ordinal;
      if (module_key(e.module) == module_key(m.file) && !exports_name(m.image, e.name, ordinal)) return false;
    }
    return true;
  }

  // The system module's name for `ordinal` of `dll` in `name`; false when the system has no module
  // of that name at all (one of the kit's own, such as cellar.dll: its ordinals are the kit's).
  // `name` stays empty where the name is not known (no such export, or no system folder here).
  bool system_name(const std::string& dll, unsigned ordinal, std::string& name) {
    std::string key = module_key(dll);
    auto it = system.find(key);
    if (it == system.end()) {
      PeResult r = load_pe(options.system_dir + "/" + key);
      std::error_code ec;
      bool absent = r.error == PeError::unreadable && fs::is_directory(options.system_dir, ec);
      it = system.emplace(key, std::make_pair(!absent, r.error == PeError::none ? r.image : PeImage{})).first;
    }
    bool found;
    name = export_at(it->second.second, ordinal, found);
    return it->second.first;
  }
};

void add_answer(FunctionRow& row, const Module& m, bool kit) {
  if (!kit) return;
  if (const KitExport* e = find_kit_export(m.file, row.name)) {
    row.answer = e->answer;
    row.answer_text = e->text;
  }
}

FunctionRow check_function(const ImportedModule& m, const ImportedFunction& f, const Module& target, bool kit,
                           Resolver& res, FileReport& report) {
  FunctionRow row;
  row.by_ordinal = f.by_ordinal;
  if (!f.by_ordinal) {
    row.name = f.name;
    if (!exports_name(target.image, f.name, row.ordinal)) {
      row.binding = Binding::missing;
      report.missing.push_back(m.dll + "!" + f.name);
      return row;
    }
    add_answer(row, target, kit);
    return row;
  }
  row.ordinal = f.ordinal;
  bool found;
  row.name = export_at(target.image, f.ordinal, found);
  if (!found) {
    row.binding = Binding::missing;
    report.missing.push_back(m.dll + "!ordinal " + std::to_string(f.ordinal));
    return row;
  }
  add_answer(row, target, kit);
  // Built against a library beside it, an import by ordinal means that very export; from the kit it
  // means what the system module of that name exports at that ordinal, where the system has one.
  if (!kit) return row;
  if (!res.system_name(m.dll, f.ordinal, row.meant)) return row;
  if (!row.meant.empty() && row.meant == row.name) return row;
  row.binding = Binding::other_function;
  if (!res.options.accept_ordinals)
    report.other.push_back(m.dll + " ordinal " + std::to_string(f.ordinal) + ": means " +
                           (row.meant.empty() ? "(not known)" : row.meant) + ", gets " +
                           (row.name.empty() ? "(unnamed)" : row.name));
  return row;
}

void check_module(const ImportedModule& m, const std::string& importer, bool followed, Resolver& res,
                  FileReport& report, std::vector<const Module*>& used) {
  ModuleRow row;
  row.dll = m.dll;
  row.importer = importer;
  row.followed = followed;
  // The import as it stands, for a module that is not read: the extender's, or a missing one.
  auto as_imported = [&](const ImportedFunction& f, Binding binding) {
    FunctionRow fr;
    fr.by_ordinal = f.by_ordinal;
    fr.ordinal = f.ordinal;
    fr.name = f.name;
    fr.binding = binding;
    row.functions.push_back(fr);
  };
  if (is_extender(m.dll)) {
    row.source = Source::extender;
    const auto& k = res.options.kernel32;
    for (const ImportedFunction& f : m.functions) {
      bool checked = res.options.kernel32_given && !f.by_ordinal;
      bool listed = std::find(k.begin(), k.end(), f.name) != k.end();
      as_imported(f, !checked ? Binding::unchecked : listed ? Binding::provided : Binding::missing);
      if (checked && !listed) report.missing.push_back(m.dll + "!" + f.name);
    }
    report.modules.push_back(row);
    return;
  }
  const Module* target = res.find(m.dll, row.source, row.why);
  if (!target) {
    report.missing.push_back(m.dll + (row.source == Source::unreadable ? " (module: unreadable)" : " (module)"));
    for (const ImportedFunction& f : m.functions) as_imported(f, Binding::missing);
    report.modules.push_back(row);
    return;
  }
  if (row.source == Source::beside && Resolver::is_kit_copy(*target)) row.source = Source::kit;
  row.file = target->file;
  row.path = target->path;
  if (std::find(used.begin(), used.end(), target) == used.end()) used.push_back(target);
  for (const ImportedFunction& f : m.functions)
    row.functions.push_back(check_function(m, f, *target, row.source == Source::kit, res, report));
  report.modules.push_back(row);
}

// The file's imports, then those of every module it binds to, each module once.
FileReport check_file(const std::string& name, const std::string& path, const PeImage& image, Resolver& res) {
  FileReport report;
  report.name = name;
  report.path = path;
  report.is_dll = image.is_dll;
  std::vector<const Module*> used;
  for (const ImportedModule& m : image.imports) check_module(m, name, false, res, report, used);
  for (size_t i = 0; i < used.size(); ++i)
    for (const ImportedModule& m : used[i]->image.imports) check_module(m, used[i]->file, true, res, report, used);
  return report;
}

bool has_dll_extension(const fs::path& p) { return lower(p.extension().string()) == ".dll"; }

// --- text -------------------------------------------------------------------------------------

std::string answer_suffix(const FunctionRow& f) {
  return f.answer == Answer::works ? "" : std::string("; ") + answer_name(f.answer) + ": " + f.answer_text;
}

void print_function(const ModuleRow& m, const FunctionRow& f, const std::string& indent, std::ostream& out) {
  std::string label = f.by_ordinal ? "ordinal " + std::to_string(f.ordinal) : f.name;
  out << indent << "  " << pad(label, 28);
  if (f.binding == Binding::missing) {
    out << "MISSING";
    if (f.by_ordinal) out << ": " << (m.source == Source::kit ? "the kit" : m.file) << " exports nothing at this ordinal";
  } else if (!f.by_ordinal) {
    out << "provided, @" << f.ordinal << answer_suffix(f);
  } else {
    std::string got = f.name.empty() ? "(unnamed)" : f.name;
    out << "binds to " << got << " @" << f.ordinal << answer_suffix(f);
    if (f.binding == Binding::other_function)
      out << "; OTHER FUNCTION: "
          << (f.meant.empty() ? "the system module's name for this ordinal is not known here, and the kit's ordinals "
                                "are not the system module's"
                              : "the program means " + f.meant + " (the system module's ordinal " +
                                    std::to_string(f.ordinal) + ")");
  }
  out << "\n";
}

void print_module(const ModuleRow& m, const Report& r, std::ostream& out) {
  std::string indent = m.followed ? "    " : "  ";
  size_t n = m.functions.size();
  switch (m.source) {
    case Source::extender:
      out << indent << m.dll << ": provided by the extender (" << count(n, "function");
      if (!r.kernel32_checked) {
        out << "; not checked without --kernel32)\n";
        return;
      }
      out << ", checked against its list)\n";
      for (const FunctionRow& f : m.functions)
        if (f.binding == Binding::missing) out << indent << "  " << pad(f.name, 28) << "MISSING\n";
      return;
    case Source::missing:
      out << indent << m.dll << ": MISSING: "
          << (r.deployed ? "no such module lies beside the program" : "the kit has no such module and none lies beside the program")
          << " (" << count(n, "function") << " imported)\n";
      return;
    case Source::unreadable:
      out << indent << m.dll << ": MISSING: beside the program but unreadable (" << m.why << ")\n";
      return;
    case Source::kit:
      out << indent << m.dll << ": the kit's " << m.file << (r.deployed ? ", beside the program" : "") << " (" << m.path << ")\n";
      break;
    case Source::beside:
      out << indent << m.dll << ": beside the program (" << m.path << ")\n";
      break;
  }
  for (const FunctionRow& f : m.functions) print_function(m, f, indent, out);
}

void print_modules(const FileReport& f, const Report& r, std::ostream& out) {
  std::string importer;
  for (const ModuleRow& m : f.modules) {
    if (m.followed && m.importer != importer) {
      importer = m.importer;
      bool kit = is_kit_module(importer) && !r.deployed;
      bool kit_copy = false;
      for (const ModuleRow& o : f.modules)
        if (o.file == importer && o.source == Source::kit) kit_copy = true;
      out << "  " << (kit || kit_copy ? "the kit's " + importer : importer + " (beside the program)") << " imports:\n";
    }
    print_module(m, r, out);
  }
}

std::string notes(const Report& r) {
  std::vector<std::string> n;
  if (!r.kernel32_checked) n.push_back("kernel32 not checked: no --kernel32 list of the extender's");
  size_t accepted = 0;
  for (const ModuleRow& m : r.file.modules)
    for (const FunctionRow& f : m.functions) accepted += f.binding == Binding::other_function;
  if (r.accept_ordinals && accepted) n.push_back(count(accepted, "import") + " by ordinal accepted as bound");
  std::string s;
  for (const std::string& x : n) s += (s.empty() ? " (" : "; ") + x;
  return s.empty() ? s : s + ")";
}

void print_list(const std::vector<std::string>& items, std::ostream& out) {
  for (const std::string& s : items) out << "  " << s << "\n";
}

std::string joined(const std::vector<std::string>& items) {
  std::string s;
  for (const std::string& x : items) s += (s.empty() ? "" : ", ") + x;
  return s;
}

// --- JSON -------------------------------------------------------------------------------------

std::string json(const std::string& s) {
  std::string q = "\"";
  for (unsigned char c : s) {
    if (c == '"' || c == '\\') {
      q += '\\';
      q += char(c);
    } else if (c < 0x20) {
      char b[8];
      snprintf(b, sizeof b, "\\u%04x", c);
      q += b;
    } else {
      q += char(c);
    }
  }
  return q + "\"";
}

const char* source_name(Source s) {
  switch (s) {
    case Source::extender: return "extender";
    case Source::kit: return "kit";
    case Source::beside: return "beside";
    case Source::missing: return "missing";
    case Source::unreadable: return "unreadable";
  }
  return "";
}

const char* binding_name(Binding b) {
  switch (b) {
    case Binding::provided: return "provided";
    case Binding::missing: return "missing";
    case Binding::other_function: return "other function";
    case Binding::unchecked: return "not checked";
  }
  return "";
}

void json_list(const std::vector<std::string>& items, std::ostream& out) {
  out << "[";
  for (size_t i = 0; i < items.size(); ++i) out << (i ? ", " : "") << json(items[i]);
  out << "]";
}

void json_file(const FileReport& f, std::ostream& out, const std::string& indent) {
  out << "{\"file\": " << json(f.name) << ", \"path\": " << json(f.path) << ", \"kind\": "
      << json(f.is_dll ? "library" : "program") << ", \"loads\": " << (f.loads() ? "true" : "false");
  if (!f.error.empty()) out << ", \"error\": " << json(f.error);
  out << ",\n" << indent << " \"missing\": ";
  json_list(f.missing, out);
  out << ", \"other_functions\": ";
  json_list(f.other, out);
  out << ",\n" << indent << " \"modules\": [";
  for (size_t i = 0; i < f.modules.size(); ++i) {
    const ModuleRow& m = f.modules[i];
    out << (i ? "," : "") << "\n" << indent << "  {\"module\": " << json(m.dll) << ", \"imported_by\": " << json(m.importer)
        << ", \"source\": " << json(source_name(m.source));
    if (!m.path.empty()) out << ", \"path\": " << json(m.path);
    if (!m.why.empty()) out << ", \"why\": " << json(m.why);
    out << ", \"functions\": [";
    for (size_t j = 0; j < m.functions.size(); ++j) {
      const FunctionRow& fn = m.functions[j];
      out << (j ? "," : "") << "\n" << indent << "    {\"name\": " << json(fn.name) << ", \"by_ordinal\": "
          << (fn.by_ordinal ? "true" : "false") << ", \"ordinal\": ";
      if (fn.ordinal || fn.by_ordinal) out << fn.ordinal; else out << "null";
      out << ", \"status\": " << json(binding_name(fn.binding)) << ", \"answer\": " << json(answer_name(fn.answer));
      if (!fn.answer_text.empty()) out << ", \"answer_text\": " << json(fn.answer_text);
      if (fn.binding == Binding::other_function) out << ", \"means\": " << json(fn.meant);
      out << "}";
    }
    out << "]}";
  }
  out << "]}";
}

}  // namespace

const std::vector<std::string>& kit_module_files() {
  static const std::vector<std::string> files(std::begin(kKitModuleFiles), std::end(kKitModuleFiles));
  return files;
}

std::string module_key(const std::string& dll) {
  std::string k = lower(fs::path(dll).filename().string());
  return k.find('.') == std::string::npos ? k + ".dll" : k;
}

bool is_kit_module(const std::string& dll) {
  for (const char* f : kKitModuleFiles)
    if (module_key(f) == module_key(dll)) return true;
  return false;
}

const KitExport* find_kit_export(const std::string& module, const std::string& name) {
  for (const KitExport& e : kKitExports)
    if (e.name == name && module_key(e.module) == module_key(module)) return &e;
  return nullptr;
}

const Module* Kit::find(const std::string& dll) const {
  std::string key = module_key(dll);
  for (const Module& m : modules)
    if (lower(m.file) == key) return &m;
  return nullptr;
}

bool load_kit(const std::string& dir, Kit& kit, std::string& error) {
  for (const std::string& file : kit_module_files()) {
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

bool load_kernel32_list(const std::string& path, std::vector<std::string>& names, std::string& error) {
  std::ifstream f(path, std::ios::binary);
  if (!f) {
    error = path + ": cannot open the extender's kernel32 list";
    return false;
  }
  char mz[2] = {};
  f.read(mz, 2);
  if (mz[0] == 'M' && mz[1] == 'Z') {
    PeResult r = load_pe(path);
    if (r.error != PeError::none) {
      error = path + ": " + r.message;
      return false;
    }
    for (const auto& e : r.image.exports)
      if (!e.second.empty()) names.push_back(e.second);
    return true;
  }
  f.clear();
  f.seekg(0);
  for (std::string line; std::getline(f, line);) {
    line = line.substr(0, line.find('#'));
    size_t b = line.find_first_not_of(" \t\r"), e = line.find_last_not_of(" \t\r");
    if (b != std::string::npos) names.push_back(line.substr(b, e - b + 1));
  }
  return true;
}

int Report::exit_code() const {
  if (!file.passes()) return 1;
  for (const FileReport& b : beside)
    if (!b.passes()) return 1;
  return 0;
}

Report check(const std::string& name, const std::string& path, const PeImage& image, const Kit& kit,
             const std::string& kit_dir, const CheckOptions& options) {
  Report r;
  r.deployed = options.deployed;
  r.kernel32_checked = options.kernel32_given;
  r.accept_ordinals = options.accept_ordinals;
  r.kit_dir = options.deployed ? "" : kit_dir;
  std::string dir = fs::path(path).parent_path().string();
  Resolver res{kit, options, dir, {}, {}};
  r.file = check_file(name, path, image, res);
  // Every other library in the folder, as a program may load it at run time.
  std::error_code ec;
  std::vector<fs::path> others;
  for (const auto& e : fs::directory_iterator(dir.empty() ? "." : dir, ec)) {
    if (!has_dll_extension(e.path()) || !e.is_regular_file(ec)) continue;
    if (fs::equivalent(e.path(), path, ec)) continue;
    if (!options.deployed && is_kit_module(e.path().filename().string())) continue;   // the kit's takes its place
    bool bound = false;
    for (const ModuleRow& m : r.file.modules) bound = bound || (!m.path.empty() && fs::equivalent(m.path, e.path(), ec));
    if (!bound) others.push_back(e.path());
  }
  std::sort(others.begin(), others.end());
  for (const fs::path& p : others) {
    PeResult pe = load_pe(p.string());
    if (pe.error != PeError::none) {
      FileReport f;
      f.name = p.filename().string();
      f.path = p.string();
      f.error = pe.message;
      r.beside.push_back(f);
      continue;
    }
    r.beside.push_back(check_file(p.filename().string(), p.string(), pe.image, res));
  }
  return r;
}

void print_verdict(const Report& r, std::ostream& out) {
  const FileReport& f = r.file;
  if (f.passes()) {
    out << "verdict: loads under the kit" << notes(r) << "\n";
  } else if (!f.missing.empty()) {
    out << "verdict: does not load under the kit" << notes(r) << "; missing:\n";
    print_list(f.missing, out);
    if (!f.other.empty()) {
      out << "  and by ordinal it would call other functions than it means:\n";
      print_list(f.other, out);
    }
  } else {
    out << "verdict: loads under the kit but calls other functions than it means" << notes(r) << "; by ordinal:\n";
    print_list(f.other, out);
    out << "  (--accept-ordinals accepts them)\n";
  }
  if (r.beside.empty()) return;
  size_t bad = 0;
  for (const FileReport& b : r.beside) bad += !b.passes();
  if (bad)
    out << "verdict for the libraries beside it: " << bad << " of " << r.beside.size() << " would not load under the kit\n";
}

void print_text(const Report& r, std::ostream& out) {
  const FileReport& f = r.file;
  size_t imported = 0;
  for (const ModuleRow& m : f.modules) imported += !m.followed;
  out << f.name << ": 32-bit " << (f.is_dll ? "library" : "program") << ", imports " << count(imported, "module")
      << (r.deployed ? ", checked as deployed (only kernel32 and what lies beside it)" : "") << "\n";
  print_modules(f, r, out);
  print_verdict(r, out);
  if (r.beside.empty()) return;
  out << "libraries beside it, not imported at load (a program may load them at run time):\n";
  for (const FileReport& b : r.beside) {
    out << "  " << b.name << ": ";
    if (!b.error.empty())
      out << "not a 32-bit library (" << b.error << ")\n";
    else if (!b.missing.empty())
      out << "does not load under the kit; missing: " << joined(b.missing) << "\n";
    else if (!b.other.empty())
      out << "loads under the kit but calls other functions than it means: " << joined(b.other) << "\n";
    else
      out << "loads under the kit\n";
  }
}

void print_json(const Report& r, std::ostream& out) {
  out << "{\"kit\": " << (r.deployed ? "null" : json(r.kit_dir)) << ", \"deployed\": " << (r.deployed ? "true" : "false")
      << ", \"kernel32_checked\": " << (r.kernel32_checked ? "true" : "false")
      << ", \"accept_ordinals\": " << (r.accept_ordinals ? "true" : "false") << ",\n \"verdict\": "
      << json(!r.file.loads() ? "does not load" : r.file.other.empty() ? "loads" : "calls other functions")
      << ", \"exit_code\": " << r.exit_code() << ",\n \"warnings\": ";
  std::vector<std::string> warnings;
  if (!r.kernel32_checked) warnings.push_back("kernel32 not checked: no --kernel32 list of the extender's");
  for (const ModuleRow& m : r.file.modules)
    for (const FunctionRow& fn : m.functions)
      if (fn.binding == Binding::other_function && r.accept_ordinals)
        warnings.push_back(m.dll + " ordinal " + std::to_string(fn.ordinal) + " accepted: binds to " + fn.name);
  json_list(warnings, out);
  out << ",\n \"program\": ";
  json_file(r.file, out, " ");
  out << ",\n \"beside\": [";
  for (size_t i = 0; i < r.beside.size(); ++i) {
    out << (i ? "," : "") << "\n  ";
    json_file(r.beside[i], out, "  ");
  }
  out << "]}\n";
}

}  // namespace kitcheck
