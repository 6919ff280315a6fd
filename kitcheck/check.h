// check.h -- does a program's import table bind under the kit: the verdict and its report.
#pragma once
#include "pe.h"
#include <ostream>
#include <string>
#include <vector>

namespace kitcheck {

// What a caller gets from a kit export: its work, a fixed answer, or a failure.
enum class Answer { works, fixed, fails };

// One export of a kit module, as its .def file lists it (kit_table.inc, generated from them).
struct KitExport {
  const char* module;   // the module's file name, e.g. "OleAut32.dll"
  const char* name;
  unsigned ordinal;
  Answer answer;
  const char* text;     // what the answer is, for fixed and fails
};

// The kit's module files, in the order of their .def files; a new module is one .def in the list
// of kitcheck/CMakeLists.txt.
const std::vector<std::string>& kit_module_files();

// The table's row for `name` in the kit module `module` (case-blind file name), or null.
const KitExport* find_kit_export(const std::string& module, const std::string& name);

// True when `dll` (as an import names it: "USER32", "user32.dll") is one of the kit's modules.
bool is_kit_module(const std::string& dll);

// Case-blind file key of a module name: lower case, ".dll" added when the name has no extension.
std::string module_key(const std::string& dll);

// A module file that was read.
struct Module {
  std::string file;   // e.g. "OleAut32.dll"
  std::string path;   // where it was read
  PeImage image;
};

// The kit's modules, read from the folder that holds the built DLLs.
struct Kit {
  std::vector<Module> modules;
  const Module* find(const std::string& dll) const;   // case-blind, by file name
};

// Loads the kit from `dir`; returns false with a message when no module could be read at all.
bool load_kit(const std::string& dir, Kit& kit, std::string& error);

struct CheckOptions {
  bool deployed = false;          // only kernel32 and what lies beside the program: no kit folder
  bool accept_ordinals = false;   // imports by ordinal that bind to other functions pass
  bool kernel32_given = false;    // the extender's kernel32 list was given
  std::vector<std::string> kernel32;   // its function names, when given
  std::string system_dir;         // the system's own modules (Wine's), for their names of ordinals
};

// Reads the extender's kernel32 list: a 32-bit module (its export names) or a text file with one
// name a line ('#' starts a comment). False with a message when it cannot be read.
bool load_kernel32_list(const std::string& path, std::vector<std::string>& names, std::string& error);

enum class Source { extender, kit, beside, missing, unreadable };

enum class Binding {
  provided,          // by name, or by ordinal where the ordinal means this export
  missing,           // no such name or ordinal
  other_function,    // by ordinal from the kit: the system module's ordinal means another function
  unchecked,         // kernel32 without the extender's list
};

struct FunctionRow {
  bool by_ordinal = false;
  unsigned ordinal = 0;       // the imported ordinal, or the ordinal the name is provided at
  std::string name;           // the imported name, or by ordinal the export it binds to
  Binding binding = Binding::provided;
  std::string meant;          // other_function: the system module's name for the ordinal, if known
  Answer answer = Answer::works;
  std::string answer_text;
};

struct ModuleRow {
  std::string dll;            // as the importer names it
  std::string importer;       // the file that imports it
  bool followed = false;      // imported by a module the file binds to, not by the file itself
  Source source = Source::missing;
  std::string file, path, why;   // the module bound to; why: a reason it is unreadable
  std::vector<FunctionRow> functions;
};

// One file's imports, followed through every module they bind to.
struct FileReport {
  std::string name, path;
  bool is_dll = false;
  std::vector<ModuleRow> modules;
  std::vector<std::string> missing;   // "X.dll (module)", "X.dll!Name", ...
  std::vector<std::string> other;     // "OleAut32.dll ordinal 2: means SysAllocString, gets ..."
  std::string error;                  // the file itself cannot be read (a library beside)
  bool loads() const { return error.empty() && missing.empty(); }
  bool passes() const { return loads() && other.empty(); }   // it loads and calls what it means
};

struct Report {
  FileReport file;
  std::vector<FileReport> beside;     // the other libraries in the file's folder
  bool deployed = false, kernel32_checked = false, accept_ordinals = false;
  std::string kit_dir;
  int exit_code() const;              // 0 when the file and every library beside it pass, else 1
};

// Checks `image` (named `name`, read from `path`) against the kit (empty in a deployment check),
// what lies in the file's folder and the extender's kernel32. A module the kit lacks is looked for
// beside the file (case-blind), as the extender's loader does, and followed like the kit's; outside
// a deployment check the kit's module names always resolve to the kit.
Report check(const std::string& name, const std::string& path, const PeImage& image, const Kit& kit,
             const std::string& kit_dir, const CheckOptions& options);

void print_text(const Report& report, std::ostream& out);
void print_json(const Report& report, std::ostream& out);
// The verdict alone, for kitcheck --run when it does not start the program.
void print_verdict(const Report& report, std::ostream& out);

}  // namespace kitcheck
