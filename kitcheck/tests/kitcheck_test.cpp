// kitcheck_test.cpp -- kitcheck as a process on programs built for each case, on damaged files, and
// on programs nobody here wrote; --run on programs that use the extender's services, need modules
// the kit lacks, load modules at run time, crash, or lie in a deployment folder.
#include "pe.h"
#include <gtest/gtest.h>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

const std::string kLoads = "verdict: loads under the kit (kernel32 not checked: no --kernel32 list of the extender's)\n";
const std::string kNotLoads = "verdict: does not load under the kit (kernel32 not checked: no --kernel32 list of the extender's)";

struct ToolRun {
  std::string out, err;
  int code;
};

std::string slurp(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

// A folder of this test process's own: other test runs may share the system's temporary folder.
struct Scratch {
  std::string dir;
  Scratch() {
    char tmpl[] = "/tmp/kitcheck_test.XXXXXX";
    dir = std::string(mkdtemp(tmpl)) + "/";
  }
  ~Scratch() { fs::remove_all(dir); }
};

const std::string& scratch() {
  static const Scratch s;
  return s.dir;
}

std::string quoted(const std::string& s) { return "'" + s + "'"; }

// kitcheck ARGS (with the build's kit unless `kit` is false), from the folder `cwd` when given.
ToolRun kitcheck(const std::string& args, bool kit = true, const std::string& cwd = "") {
  std::string out = scratch() + "kc_out", err = scratch() + "kc_err";
  std::string cmd = (cwd.empty() ? "" : "cd " + quoted(cwd) + " && ") + std::string(KITCHECK_EXE) +
                    (kit ? " --kit " KIT_CROSS_BIN " " : " ") + args + " >" + out + " 2>" + err + " </dev/null";
  int status = std::system(cmd.c_str());
  std::string o = slurp(out), e = slurp(err);
  for (std::string* s : {&o, &e})
    for (size_t at; (at = s->find("\r\n")) != std::string::npos;) s->erase(at, 1);
  return {o, e, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

bool exists(const std::string& p) {
  struct stat st;
  return stat(p.c_str(), &st) == 0;
}

std::string bin(const std::string& f) { return std::string(KIT_CROSS_BIN) + "/" + f; }

std::string write_temp(const std::string& name, const std::string& bytes) {
  std::string p = scratch() + name;
  std::ofstream(p, std::ios::binary) << bytes;
  return p;
}

// A folder holding a program and the files beside it, each copied from the build (or written).
struct Placed {
  const char* name;     // the file's name in the folder
  const char* source;   // a built file to copy, or null to write `text`
  const char* text;
};

std::string place(const std::string& folder, const std::vector<Placed>& files) {
  std::string dir = scratch() + folder + "/";
  fs::remove_all(dir);
  fs::create_directories(dir);
  for (const Placed& f : files) {
    std::string to = dir + f.name;
    if (f.source)
      fs::copy_file(bin(f.source), to, fs::copy_options::overwrite_existing);
    else
      std::ofstream(to, std::ios::binary) << f.text;
  }
  return dir;
}

// Where Wine keeps its own modules (Debian's wine32 package).
const std::string kWineModules = "/usr/lib/i386-linux-gnu/wine/i386-windows";

// Replaces DIR/ by `dir` and KIT by the kit's folder, and WDIR\, WKIT and WINE\ by the Windows
// forms of those and of Wine's folder.
std::string expand(std::string s, const std::string& dir) {
  auto windows = [](std::string p) {
    p = "Z:" + p;
    for (char& c : p)
      if (c == '/') c = '\\';
    return p;
  };
  const std::pair<std::string, std::string> kNames[] = {
      {"WDIR\\", windows(dir)}, {"WKIT", windows(KIT_CROSS_BIN)}, {"WINE\\", windows(kWineModules) + "\\"},
      {"DIR/", dir}, {"KIT", KIT_CROSS_BIN}};
  for (const auto& n : kNames)
    for (size_t at; (at = s.find(n.first)) != std::string::npos;) s.replace(at, n.first.size(), n.second);
  return s;
}

bool built(const char* file) { return exists(bin(file)); }

// --- the check ------------------------------------------------------------------------------

struct Case {
  const char* file;
  const char* options;
  int code;
  std::vector<const char*> lines;   // each must appear in the report ("DIR/" stands for its folder)
};

// Each program alone in a folder, so that nothing else lies beside it.
TEST(Kitcheck, VerdictPerProgram) {
  const Case kCases[] = {
      {"kc_missing_function.exe", "", 1,
       {"GetWindowTextA              MISSING\n", "; missing:\n  USER32.dll!GetWindowTextA\n"}},
      {"kc_missing_module.exe", "", 1,
       {"WINMM.DLL: MISSING: the kit has no such module and none lies beside the program (1 function imported)",
        "missing:\n  WINMM.DLL (module)\n"}},
      // The system module's ordinal 2 is SysAllocString; the kit's is a safe-array function.
      {"kc_ordinal.exe", "", 1,
       {"    ordinal 2                   binds to SafeArrayPtrOfIndex @2; OTHER FUNCTION: the program means "
        "SysAllocString (the system module's ordinal 2)\n",
        "verdict: loads under the kit but calls other functions than it means (kernel32 not checked: no --kernel32 "
        "list of the extender's); by ordinal:\n  OleAut32.dll ordinal 2: means SysAllocString, gets "
        "SafeArrayPtrOfIndex\n  (--accept-ordinals accepts them)\n"}},
      {"kc_ordinal.exe", "--accept-ordinals", 0,
       {"verdict: loads under the kit (kernel32 not checked: no --kernel32 list of the extender's; 1 import by "
        "ordinal accepted as bound)\n"}},
      {"kc_two_spellings.exe", "", 0,
       {"SafeArrayGetElemSize        provided, @1\n", "SafeArrayGetElemsize        provided, @1\n", kLoads.c_str()}},
      {"OleAut32.dll", "", 0,
       {"OleAut32.dll: 32-bit library", "cellar.dll: the kit's cellar.dll", "kiv_malloc",
        kLoads.c_str()}},
      {"kc_msvcrt.exe", "", 1, {"msvcrt.dll: MISSING: the kit has no such module", "; missing:\n  msvcrt.dll (module)\n"}},
      // The system has no cellar.dll: its ordinals are the kit's own.
      {"kc_cellar_ordinal.exe", "", 0, {"    ordinal 1                   binds to kiv_malloc @1\n", kLoads.c_str()}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.file) + " " + c.options);
    if (!built(c.file)) GTEST_SKIP() << "cross build missing: " << bin(c.file);
    std::string dir = place("alone", {{c.file, c.file, nullptr}});
    ToolRun r = kitcheck(std::string(c.options) + " " + dir + c.file);
    EXPECT_EQ(r.code, c.code) << r.out << r.err;
    for (const char* line : c.lines) EXPECT_NE(r.out.find(expand(line, dir)), std::string::npos) << line << "\n---\n" << r.out;
    EXPECT_EQ(r.err, "");
  }
  // Without the system's modules at hand, what an ordinal means is not known: it fails all the same.
  std::string dir = place("alone", {{"kc_ordinal.exe", "kc_ordinal.exe", nullptr}});
  setenv("KITCHECK_SYSTEM_DIR", (scratch() + "no-system").c_str(), 1);
  ToolRun r = kitcheck(dir + "kc_ordinal.exe");
  unsetenv("KITCHECK_SYSTEM_DIR");
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.out.find("binds to SafeArrayPtrOfIndex @2; OTHER FUNCTION: the system module's name for this ordinal is not "
                       "known here, and the kit's ordinals are not the system module's\n"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("  OleAut32.dll ordinal 2: means (not known), gets SafeArrayPtrOfIndex\n"), std::string::npos);
}

// The whole report of a program that binds to the kit's answers with fixed values.
TEST(Kitcheck, ReportSaysWhatEachImportGets) {
  if (!built("kc_good.exe")) GTEST_SKIP() << "cross build missing";
  std::string dir = place("good", {{"kc_good.exe", "kc_good.exe", nullptr}});
  ToolRun r = kitcheck(dir + "kc_good.exe");
  EXPECT_EQ(r.out, expand("DIR/kc_good.exe: 32-bit program, imports 3 modules\n"
                          "  ADVAPI32.dll: the kit's advapi32.dll (KIT/advapi32.dll)\n"
                          "    RegCloseKey                 provided, @4\n"
                          "    RegOpenKeyExA               provided, @1; fixed: every key opens, and is empty\n"
                          "  KERNEL32.dll: provided by the extender (1 function; not checked without --kernel32)\n"
                          "  USER32.dll: the kit's user32.dll (KIT/user32.dll)\n"
                          "    MessageBoxA                 provided, @16; fixed: prints caption and text through DOS "
                          "and answers IDOK\n"
                          "  the kit's advapi32.dll imports:\n"
                          "    KERNEL32.dll: provided by the extender (1 function; not checked without --kernel32)\n"
                          "  the kit's user32.dll imports:\n"
                          "    KERNEL32.dll: provided by the extender (5 functions; not checked without --kernel32)\n" +
                              kLoads,
                          dir));
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.err, "");
}

// The extender's kernel32, as a list of names or as a module: what it lacks is missing.
TEST(Kitcheck, Kernel32IsCheckedAgainstTheExtendersList) {
  if (!built("kc_good.exe")) GTEST_SKIP() << "cross build missing";
  std::string dir = place("kernel32", {{"kc_good.exe", "kc_good.exe", nullptr},
                                       {"full.txt", nullptr, "# the extender's kernel32\nExitProcess\nGetOEMCP \n"
                                                             "FindResourceA\nWaitForMultipleObjects\nSleep\nSetLastError\n"},
                                       {"short.txt", nullptr, "ExitProcess\nFindResourceA\nSetLastError\nSleep\nWaitForMultipleObjects\n"}});
  ToolRun r = kitcheck("--kernel32 " + dir + "full.txt " + dir + "kc_good.exe");
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_NE(r.out.find("  KERNEL32.dll: provided by the extender (1 function, checked against its list)\n"), std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("\nverdict: loads under the kit\n"), std::string::npos) << r.out;
  r = kitcheck("--kernel32 " + dir + "short.txt " + dir + "kc_good.exe");
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.out.find("    KERNEL32.dll: provided by the extender (5 functions, checked against its list)\n"
                       "      GetOEMCP                    MISSING\n"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("verdict: does not load under the kit; missing:\n  KERNEL32.dll!GetOEMCP\n"), std::string::npos);
  const std::string wine_kernel32 = kWineModules + "/kernel32.dll";
  if (exists(wine_kernel32)) {
    EXPECT_EQ(kitcheck("--kernel32 " + wine_kernel32 + " " + dir + "kc_good.exe").code, 0);
  }
  r = kitcheck("--kernel32 " + dir + "absent.txt " + dir + "kc_good.exe");
  EXPECT_EQ(r.code, 2);
  EXPECT_EQ(r.err, "kitcheck: " + dir + "absent.txt: cannot open the extender's kernel32 list\n");
}

struct BesideCase {
  const char* folder;
  const char* options;
  std::vector<Placed> files;   // the first is the program
  int code;
  std::vector<std::string> lines;   // each must appear in the report ("DIR/" stands for the folder)
  std::vector<std::string> absent;  // none may appear
};

// A module the kit lacks but the program's folder holds is followed like the kit's: where it was
// found, its exports, its own imports, all counted in the verdict. Every other library in the
// folder is checked too, listed apart.
TEST(Kitcheck, ModulesBesideTheProgramAreFollowed) {
  const Placed program{"app.exe", "kc_uses_beside_by_name.exe", nullptr};
  const Placed by_ordinal{"app.exe", "kc_uses_beside_by_ordinal.exe", nullptr};
  const Placed lib{"kc_beside_lib.dll", "kc_beside_lib.dll", nullptr};
  const Placed good{"app.exe", "kc_good.exe", nullptr};
  const BesideCase kCases[] = {
      {"ok", "", {program, lib}, 0,
       {"  kc_beside_lib.dll: beside the program (DIR/kc_beside_lib.dll)\n    helper_value                provided, @1\n",
        "  kc_beside_lib.dll (beside the program) imports:\n    USER32.dll: the kit's user32.dll (KIT/user32.dll)\n"
        "      MessageBoxA                 provided, @16; fixed: prints caption and text through DOS and answers IDOK\n",
        kLoads},
       {"MISSING", "libraries beside it"}},
      {"absent", "", {program}, 1,
       {"kc_beside_lib.dll: MISSING: the kit has no such module and none lies beside the program (1 function imported)",
        "missing:\n  kc_beside_lib.dll (module)\n"},
       {}},
      {"case", "", {program, {"KC_Beside_Lib.DLL", "kc_beside_lib.dll", nullptr}}, 0,
       {"kc_beside_lib.dll: beside the program (DIR/KC_Beside_Lib.DLL)", kLoads}, {}},
      {"bad", "", {program, {"kc_beside_lib.dll", "kc_beside_bad.dll", nullptr}}, 1,
       {"    USER32.dll: the kit's user32.dll", "      GetWindowTextA              MISSING\n",
        kNotLoads + "; missing:\n  USER32.dll!GetWindowTextA\n"},
       {}},
      {"unreadable", "", {program, {"kc_beside_lib.dll", nullptr, "not a library"}}, 1,
       {"kc_beside_lib.dll: MISSING: beside the program but unreadable (DIR/kc_beside_lib.dll: not a PE file",
        "missing:\n  kc_beside_lib.dll (module: unreadable)\n"},
       {}},
      // Built against the library beside it, an import by ordinal means that very export.
      {"ordinal", "", {by_ordinal, lib}, 0,
       {"    ordinal 1                   binds to helper_value @1\n", kLoads}, {"OTHER FUNCTION"}},
      // A library that takes a kit module's name is not looked at: the kit's module is.
      {"shadow", "", {good, {"user32.dll", "kc_beside_bad.dll", nullptr}}, 0,
       {"USER32.dll: the kit's user32.dll (KIT/user32.dll)", kLoads}, {"beside the program", "GetWindowTextA"}},
      // As deployed, the file beside the program is what loads: here not the kit's user32.
      {"shadow_deployed", "--deployed", {good, {"user32.dll", "kc_beside_bad.dll", nullptr}}, 1,
       {"USER32.dll: beside the program (DIR/user32.dll)\n    MessageBoxA                 MISSING\n",
        "ADVAPI32.dll: MISSING: no such module lies beside the program (2 functions imported)\n",
        "; missing:\n  ADVAPI32.dll (module)\n  USER32.dll!MessageBoxA\n"},
       {}},
      // Libraries nobody imports at load: checked and listed apart, and counted.
      {"plugins", "", {good, {"plugin.dll", "kc_beside_bad.dll", nullptr}, {"fine.dll", "kc_beside_lib.dll", nullptr},
                       {"notes.dll", nullptr, "text"}}, 1,
       {kLoads + "verdict for the libraries beside it: 2 of 3 would not load under the kit\n"
                 "libraries beside it, not imported at load (a program may load them at run time):\n"
                 "  fine.dll: loads under the kit\n"
                 "  notes.dll: not a 32-bit library (not a PE file (no MZ header))\n"
                 "  plugin.dll: does not load under the kit; missing: USER32.dll!GetWindowTextA\n"},
       {}},
  };
  for (const BesideCase& c : kCases) {
    SCOPED_TRACE(c.folder);
    if (!built("kc_beside_bad.dll")) GTEST_SKIP() << "cross build missing";
    std::string dir = place(c.folder, c.files);
    ToolRun r = kitcheck(std::string(c.options) + " " + dir + "app.exe", !*c.options);
    EXPECT_EQ(r.code, c.code) << r.out << r.err;
    for (const std::string& line : c.lines) EXPECT_NE(r.out.find(expand(line, dir)), std::string::npos) << line << "\n---\n" << r.out;
    for (const std::string& text : c.absent) EXPECT_EQ(r.out.find(text), std::string::npos) << text << "\n---\n" << r.out;
    EXPECT_EQ(r.err, "");
  }
}

// The JSON form, read back by a JSON parser: modules, functions with ordinal and answer class,
// verdict, warnings.
TEST(Kitcheck, JsonReport) {
  if (!built("kc_ordinal.exe") || std::system("python3 -c 1") != 0) GTEST_SKIP() << "cross build or python3 missing";
  std::string dir = place("json", {{"kc_ordinal.exe", "kc_ordinal.exe", nullptr}, {"kc_good.exe", "kc_good.exe", nullptr}});
  const char* summary =
      "import json, sys\n"
      "d = json.load(open(sys.argv[1]))\n"
      "p = d['program']\n"
      "print(d['verdict'], d['exit_code'], d['kernel32_checked'], len(d['warnings']), p['kind'], p['loads'])\n"
      "for m in p['modules']:\n"
      "    for f in m['functions']:\n"
      "        print(m['module'], m['source'], f['name'], f['ordinal'], f['by_ordinal'], f['status'], f['answer'],\n"
      "              f.get('answer_text', ''), f.get('means', ''))\n"
      "print(p['missing'], p['other_functions'], [b['file'] for b in d['beside']])\n";
  std::string script = write_temp("summary.py", summary);
  const struct {
    const char* file;
    int code;
    const char* expected;
  } kRows[] = {
      {"kc_ordinal.exe", 1,
       "calls other functions 1 False 1 program True\n"
       "KERNEL32.dll extender ExitProcess None False not checked works  \n"
       "OleAut32.dll kit SafeArrayPtrOfIndex 2 True other function works  SysAllocString\n"
       "cellar.dll kit kiv_free 2 False provided works  \n"
       "cellar.dll kit kiv_malloc 1 False provided works  \n"
       "cellar.dll kit kiv_realloc 3 False provided works  \n"},
      {"kc_good.exe", 0,
       "loads 0 False 1 program True\n"
       "ADVAPI32.dll kit RegCloseKey 4 False provided works  \n"
       "ADVAPI32.dll kit RegOpenKeyExA 1 False provided fixed every key opens, and is empty \n"
       "KERNEL32.dll extender ExitProcess None False not checked works  \n"
       "USER32.dll kit MessageBoxA 16 False provided fixed prints caption and text through DOS and answers IDOK \n"},
  };
  for (const auto& row : kRows) {
    SCOPED_TRACE(row.file);
    ToolRun r = kitcheck("--json " + dir + row.file);
    EXPECT_EQ(r.code, row.code);
    std::string json = write_temp("report.json", r.out);
    std::string out = scratch() + "summary.txt";
    ASSERT_EQ(std::system(("python3 " + script + " " + json + " >" + out).c_str()), 0) << r.out;
    std::string got = slurp(out);
    EXPECT_EQ(got.substr(0, std::string(row.expected).size()), row.expected) << got;
  }
}

TEST(Kitcheck, BadInputGivesAClearMessageAndExitCode2) {
  std::string good = slurp(bin("kc_good.exe"));
  ASSERT_GT(good.size(), 1024u);
  // A PE32+ header: the DOS stub pointing at "PE\0\0", machine x86-64, optional magic 0x20B.
  std::string pe64(512, '\0');
  pe64[0] = 'M', pe64[1] = 'Z', pe64[0x3C] = 0x40;
  pe64.replace(0x40, 4, std::string("PE\0\0", 4));
  pe64[0x44] = '\x64', pe64[0x45] = '\x86', pe64[0x54] = '\xF0', pe64[0x58] = '\x0B', pe64[0x59] = '\x02';
  std::string damaged = good;
  // Point the import directory far outside the file.
  uint32_t lfanew = uint8_t(good[0x3C]) | uint8_t(good[0x3D]) << 8;
  damaged.replace(lfanew + 24 + 104, 4, std::string("\xF0\xFF\xFF\x7F", 4));
  struct {
    std::string path;
    const char* message;
  } rows[] = {
      {scratch(), "a directory, not a file"},
      {write_temp("truncated.exe", good.substr(0, 200)), "truncated"},
      {write_temp("wide.exe", pe64), "a 64-bit image (PE32+), not a 32-bit program"},
      {write_temp("text.exe", "just some text\n"), "not a PE file (no MZ header)"},
      {write_temp("empty.exe", ""), "not a PE file"},
      {write_temp("damaged.exe", damaged), "damaged or truncated import table"},
      {scratch() + "no-such-file.exe", "cannot open the file"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.path);
    ToolRun r = kitcheck(row.path);
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(r.err.find(row.message), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
  }
}

TEST(Kitcheck, OptionsHelpAndVersion) {
  const std::string usage =
      "usage: kitcheck [OPTIONS] PROGRAM.exe|LIBRARY.dll\n"
      "       kitcheck [OPTIONS] --run [--anyway] PROGRAM.exe [ARGS...]\n";
  ToolRun r = kitcheck("--help", false);
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.out.substr(0, usage.size()), usage);
  EXPECT_NE(r.out.find("  --deployed "), std::string::npos);
  EXPECT_NE(r.out.find("124 it ended by an\nunhandled exception"), std::string::npos);
  EXPECT_EQ(r.err, "");
  r = kitcheck("--version", false);
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.out, "kitcheck 2.0\n");
  const struct {
    const char* args;
    const char* err;
  } kRows[] = {
      {"", ""},
      {"--frobnicate x.exe", "kitcheck: unknown option --frobnicate\n"},
      {"--anyway x.exe", ""},
      {"--json --run x.exe", ""},
      {"a.exe b.exe", ""},
  };
  for (const auto& row : kRows) {
    SCOPED_TRACE(row.args);
    r = kitcheck(row.args, false);
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, row.err + usage + "(kitcheck --help lists the options)\n");
  }
}

// --- runs under Wine -----------------------------------------------------------------------

bool can_run() {
  if (!built("extender_debugger.exe")) return false;
  setenv("WINEPREFIX", KIT_CROSS_BIN "/../wineprefix", 1);
  return true;
}

struct RunCase {
  const char* name;
  std::vector<Placed> files;   // the first is the program
  const char* options;         // before --run
  const char* args;            // the program's
  std::string out, err;        // exactly ("WDIR\" and "WKIT" stand for the folders' Windows forms)
  int code;
};

TEST(Kitcheck, RunStartsOnlyWhatLoads) {
  if (!can_run()) GTEST_SKIP() << "cross build missing";
  const Placed lib{"kc_beside_lib.dll", "kc_beside_lib.dll", nullptr};
  const std::string ordinal_verdict =
      "verdict: loads under the kit but calls other functions than it means (kernel32 not checked: no --kernel32 "
      "list of the extender's); by ordinal:\n  OleAut32.dll ordinal 2: means SysAllocString, gets SafeArrayPtrOfIndex\n"
      "  (--accept-ordinals accepts them)\n";
  const RunCase kCases[] = {
      // The kit's advapi32 answers -1 (Wine's own would say 6, an invalid handle).
      {"emulated", {{"kc_emulated.exe", "kc_emulated.exe", nullptr}}, "", "",
       "dos output\nvideo mode 3, vector 08h read, registry -1\n", "", 3},
      // The library beside the program comes along, and its message box is the kit's console one.
      {"beside", {{"app.exe", "kc_uses_beside_by_name.exe", nullptr}, lib}, "", "", "helper\nfrom the library\n", "", 42},
      {"msvcrt", {{"kc_msvcrt.exe", "kc_msvcrt.exe", nullptr}}, "", "", "",
       "kitcheck: DIR/kc_msvcrt.exe: not started (--anyway starts it regardless):\n" + kNotLoads +
           "; missing:\n  msvcrt.dll (module)\n",
       123},
      {"ordinal", {{"kc_ordinal.exe", "kc_ordinal.exe", nullptr}}, "", "", "",
       "kitcheck: DIR/kc_ordinal.exe: not started (--anyway starts it regardless):\n" + ordinal_verdict, 123},
      // Run-time loads: Wine's C run-time is refused as under the extender, the library beside the
      // program loads, and so does the kit's OleAut32 by its bare name, from the kit's folder.
      {"loads", {{"kc_loads.exe", "kc_loads.exe", nullptr}, lib}, "", "",
       "msvcrt.dll: refused\nkc_beside_lib.dll: loaded\nkc_nowhere.dll: refused\nOleAut32.dll: loaded\n"
       "kernel32.dll: loaded\nntdll.dll: loaded\n",
       "kitcheck: the program loads msvcrt.dll at run time: refused, as under the extender (neither kernel32, the "
       "kit's nor beside the program)\n"
       "kitcheck: the program loads kc_beside_lib.dll at run time: beside the program (WDIR\\kc_beside_lib.dll)\n"
       "kitcheck: the program loads kc_nowhere.dll at run time: refused, as under the extender (neither kernel32, "
       "the kit's nor beside the program)\n"
       "kitcheck: the program loads OleAut32.dll at run time: the kit's OleAut32.dll (WKIT\\OleAut32.dll)\n"
       "kitcheck: the program loads kernel32.dll at run time: the extender's (WINE\\kernel32.dll)\n"
       "kitcheck: the program loads ntdll.dll at run time: not faithful: Wine's own, which Wine needs beneath "
       "kernel32 and cannot refuse (WINE\\ntdll.dll)\n",
       4},
      // A deployment folder: the kit's OleAut32 needs cellar.dll beside it.
      {"deployed", {{"app.exe", "kc_two_spellings.exe", nullptr}, {"OleAut32.dll", "OleAut32.dll", nullptr}},
       "--deployed", "", "",
       "kitcheck: DIR/app.exe: not started (--anyway starts it regardless):\n" + kNotLoads +
           "; missing:\n  cellar.dll (module)\n",
       123},
      {"deployed_anyway", {{"app.exe", "kc_two_spellings.exe", nullptr}, {"OleAut32.dll", "OleAut32.dll", nullptr}},
       "--deployed --anyway", "", "",
       "kitcheck: DIR/app.exe does not load under the kit; started anyway, Wine supplies what the kit lacks\n"
       "kitcheck: the program did not load: a module it needs is refused, as under the extender (status C0000135)\n",
       123},
      {"deployed_cellar", {{"app.exe", "kc_two_spellings.exe", nullptr}, {"OleAut32.dll", "OleAut32.dll", nullptr},
                           {"cellar.dll", "cellar.dll", nullptr}},
       "--deployed", "", "", "", 0},
      {"deployed_user32", {{"app.exe", "kc_good.exe", nullptr}, {"user32.dll", "user32.dll", nullptr},
                           {"advapi32.dll", "advapi32.dll", nullptr}},
       "--deployed", "", "caption\ntext\n", "", 0},
      // A deployment folder given as the kit: --run still finds its Windows half, beside kitcheck or
      // in the build.
      {"kit_folder", {{"app.exe", "kc_good.exe", nullptr}, {"user32.dll", "user32.dll", nullptr},
                      {"advapi32.dll", "advapi32.dll", nullptr}},
       "--kit DIR/", "", "caption\ntext\n", "", 0},
  };
  for (const RunCase& c : kCases) {
    SCOPED_TRACE(c.name);
    std::string dir = place(std::string("run_") + c.name, c.files);
    ToolRun r = kitcheck(expand(c.options, dir) + " --run " + dir + c.files[0].name + " " + c.args, !*c.options);
    EXPECT_EQ(r.out, expand(c.out, dir));
    EXPECT_EQ(r.err, expand(c.err, dir));
    EXPECT_EQ(r.code, c.code);
  }
  EXPECT_EQ(kitcheck("--run " + scratch() + "absent.exe").err, "kitcheck: " + scratch() + "absent.exe: no such program\n");
  EXPECT_EQ(kitcheck("--run " + scratch() + "absent.exe").code, 125);
}

// With --anyway the program runs on Wine's modules, and each one Wine supplies is named.
TEST(Kitcheck, RunAnywaySaysWhatWineSupplies) {
  if (!can_run()) GTEST_SKIP() << "cross build missing";
  std::string dir = place("anyway", {{"kc_msvcrt.exe", "kc_msvcrt.exe", nullptr}});
  ToolRun r = kitcheck("--run --anyway " + dir + "kc_msvcrt.exe");
  EXPECT_EQ(r.out, "hello from msvcrt\n");
  EXPECT_EQ(r.code, 7);
  std::string first = "kitcheck: " + dir + "kc_msvcrt.exe does not load under the kit; started anyway, Wine supplies "
                      "what the kit lacks\nkitcheck: Wine supplies msvcrt.dll (";
  EXPECT_EQ(r.err.substr(0, first.size()), first) << r.err;
  EXPECT_NE(r.err.find("msvcrt.dll), which the extender does not have\n"), std::string::npos) << r.err;
}

// The program runs where it lies (its data beside it, its own path) in the caller's folder.
TEST(Kitcheck, RunKeepsTheProgramsFolderAndTheWorkingDirectory) {
  if (!can_run()) GTEST_SKIP() << "cross build missing";
  std::string dir = place("my folder", {{"where.exe", "kc_where.exe", nullptr}, {"data.txt", nullptr, "beside it"}});
  fs::create_directories(dir + "work");
  // Arguments reach it as given, through Wine and the debugger: blanks, quotes, a trailing
  // backslash (literal where the argument needs no quotes).
  ToolRun r = kitcheck("--run ../where.exe 'a b' 'say \"hi\"' 'end\\' plain", true, dir + "work");
  EXPECT_EQ(r.out, expand("program WDIR\\where.exe\nworking directory WDIR\\work\ndata.txt beside it\n"
                          "command line \"WDIR\\where.exe\" \"a b\" \"say \\\"hi\\\"\" end\\ plain\n",
                          dir));
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.code, 0);
  EXPECT_FALSE(exists(dir + "user32.dll"));   // nothing is placed beside it
  // The program's load order was set for the run alone.
  int status = std::system("WINEDEBUG=-all wine reg query 'HKCU\\Software\\Wine\\AppDefaults\\where.exe' >/dev/null 2>&1");
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
}

// An exception the program does not handle: its code and name, what it touched, module+offset,
// the registers and the exit code, and kitcheck's own exit code 124.
TEST(Kitcheck, RunReportsEveryCrash) {
  if (!can_run()) GTEST_SKIP() << "cross build missing";
  std::string dir = place("crash", {{"kc_crash.exe", "kc_crash.exe", nullptr}});
  const struct {
    const char* arg;
    const char* code;
    const char* what;
  } kRows[] = {
      {"null", "C0000005", "access violation\\), writing to 00000000"},
      {"divide", "C0000094", "integer division by zero\\)"},
      {"illegal", "C000001D", "illegal instruction\\)"},
      {"stack", "C00000FD", "stack overflow\\)"},
  };
  const std::string reg = "[0-9A-F]{8}", seg = "[0-9A-F]{4}";
  for (const auto& row : kRows) {
    SCOPED_TRACE(row.arg);
    ToolRun r = kitcheck("--run " + dir + "kc_crash.exe " + row.arg);
    std::regex expected(std::string("kitcheck: the program ended by an unhandled exception: ") + row.code + " \\(" + row.what +
                        "\n"
                        "kitcheck:   at kc_crash\\.exe\\+" + reg + " \\(" + reg + "\\)\n"
                        "kitcheck:   EAX=" + reg + " EBX=" + reg + " ECX=" + reg + " EDX=" + reg + " ESI=" + reg + " EDI=" + reg + "\n"
                        "kitcheck:   EBP=" + reg + " ESP=" + reg + " EIP=" + reg + " EFLAGS=" + reg + "\n"
                        "kitcheck:   CS=0023 SS=002B DS=002B ES=002B FS=" + seg + " GS=" + seg + "\n"
                        "kitcheck:   exit code " + row.code + "; kitcheck ends with 124 \\(ended by an unhandled exception\\)\n");
    EXPECT_TRUE(std::regex_match(r.err, expected)) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.code, 124);
  }
}

// Programs nobody here wrote: Wine's own hostname.exe (Debian's wine32 package, always present where
// the tests run) and 7za.exe from the npm package 7zip-bin (fetched by the test set-up when the
// registry can be reached; skipped otherwise).
TEST(Kitcheck, ForeignPrograms) {
  const std::string hostname = kWineModules + "/hostname.exe";
  if (exists(hostname)) {
    // Alone in a folder: in Wine's own folder its C run-time lies beside it and would be followed.
    std::string alone = scratch() + "hostname/";
    fs::create_directories(alone);
    fs::copy_file(hostname, alone + "hostname.exe", fs::copy_options::overwrite_existing);
    ToolRun r = kitcheck(alone + "hostname.exe");
    EXPECT_EQ(r.code, 1) << r.out;
    EXPECT_NE(r.out.find(kNotLoads + "; missing:\n  ucrtbase.dll (module)\n"), std::string::npos) << r.out;
  }
  std::string sevenza = std::string(FOREIGN_DIR) + "/package/win/ia32/7za.exe";
  if (!exists(sevenza)) {
    std::string cmd = "mkdir -p " FOREIGN_DIR " && cd " FOREIGN_DIR
                      " && timeout 120 npm pack --silent 7zip-bin@5.2.0 >/dev/null 2>&1"
                      " && tar xzf 7zip-bin-5.2.0.tgz package/win/ia32/7za.exe";
    if (std::system(cmd.c_str()) != 0 || !exists(sevenza)) GTEST_SKIP() << "7zip-bin could not be fetched with npm";
  }
  std::string alone = scratch() + "7za/";
  fs::create_directories(alone);
  fs::copy_file(sevenza, alone + "7za.exe", fs::copy_options::overwrite_existing);
  ToolRun r = kitcheck(alone + "7za.exe");
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.out.find("OLEAUT32.dll: the kit's OleAut32.dll"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("MSVCRT.dll: MISSING: the kit has no such module"), std::string::npos);
  // Its string functions by the system's ordinals would get the kit's safe-array functions.
  EXPECT_NE(r.out.find("ordinal 2                   binds to SafeArrayPtrOfIndex @2; OTHER FUNCTION: the program "
                       "means SysAllocString (the system module's ordinal 2)\n"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("  and by ordinal it would call other functions than it means:\n"), std::string::npos);
  std::ofstream(std::string(FOREIGN_DIR) + "/7za.report") << r.out;
}

}  // namespace
