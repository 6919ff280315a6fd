// kitcheck_test.cpp -- kitcheck as a process on programs built for each case, on damaged files, and
// on programs nobody here wrote; --run on a program that uses the extender's services.
#include "pe.h"
#include <gtest/gtest.h>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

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
  ~Scratch() { std::filesystem::remove_all(dir); }
};

const std::string& scratch() {
  static const Scratch s;
  return s.dir;
}

ToolRun kitcheck(const std::string& args) {
  std::string out = scratch() + "kc_out", err = scratch() + "kc_err";
  std::string cmd = std::string(KITCHECK_EXE) + " --kit " KIT_CROSS_BIN " " + args + " >" + out + " 2>" + err + " </dev/null";
  int status = std::system(cmd.c_str());
  return {slurp(out), slurp(err), WIFEXITED(status) ? WEXITSTATUS(status) : -1};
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

struct Case {
  const char* file;
  int code;
  std::vector<const char*> lines;   // each must appear in the report
};

TEST(Kitcheck, VerdictPerProgram) {
  const Case cases[] = {
      {"kc_good.exe", 0,
       {"kc_good.exe: 32-bit program, imports 3 modules", "KERNEL32.dll: provided by the extender (1 function)",
        "ADVAPI32.dll: the kit's advapi32.dll", "RegOpenKeyExA               provided, @1",
        "RegCloseKey                 provided, @4", "USER32.dll: the kit's user32.dll", "MessageBoxA",
        "verdict: loads under the kit\n"}},
      {"kc_missing_function.exe", 1,
       {"GetWindowTextA              MISSING\n", "verdict: does not load under the kit; missing:\n  USER32.dll!GetWindowTextA\n"}},
      {"kc_missing_module.exe", 1,
       {"VERSION.dll: MISSING: the kit has no such module and none lies beside the program (1 function imported)",
        "missing:\n  VERSION.dll (module)\n"}},
      {"kc_ordinal.exe", 0,
       {"OleAut32.dll: the kit's OleAut32.dll", "ordinal 2                   binds to SafeArrayPtrOfIndex @2; WARNING",
        "the kit's OleAut32.dll imports:\n    cellar.dll: the kit's cellar.dll",
        "verdict: loads under the kit (1 import by ordinal: check the warnings above)"}},
      {"kc_two_spellings.exe", 0,
       {"SafeArrayGetElemSize        provided, @1\n", "SafeArrayGetElemsize        provided, @1\n",
        "verdict: loads under the kit\n"}},
      {"OleAut32.dll", 0, {"OleAut32.dll: 32-bit library", "cellar.dll: the kit's cellar.dll", "kiv_malloc"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    if (!exists(bin(c.file))) GTEST_SKIP() << "cross build missing: " << bin(c.file);
    ToolRun r = kitcheck(bin(c.file));
    EXPECT_EQ(r.code, c.code) << r.out << r.err;
    for (const char* line : c.lines) EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n---\n" << r.out;
    EXPECT_EQ(r.err, "");
  }
}

// A folder holding a program and the files beside it, each copied from the build (or written).
struct Placed {
  const char* name;     // the file's name in the folder
  const char* source;   // a built file to copy, or null to write `text`
  const char* text;
};

std::string place(const std::string& folder, const std::vector<Placed>& files) {
  std::string dir = scratch() + folder + "/";
  std::filesystem::create_directories(dir);
  for (const Placed& f : files) {
    std::string to = dir + f.name;
    if (f.source)
      std::filesystem::copy_file(bin(f.source), to, std::filesystem::copy_options::overwrite_existing);
    else
      std::ofstream(to, std::ios::binary) << f.text;
  }
  return dir;
}

struct BesideCase {
  const char* folder;
  std::vector<Placed> files;   // the first is the program
  int code;
  std::vector<std::string> lines;   // each must appear in the report ("DIR/" stands for the folder)
  std::vector<std::string> absent;  // none may appear
};

// A module the kit lacks but the program's folder holds is followed like the kit's: where it was
// found, its exports, its own imports, all counted in the verdict.
TEST(Kitcheck, ModulesBesideTheProgramAreFollowed) {
  const Placed program{"app.exe", "kc_uses_beside_by_name.exe", nullptr};
  const Placed by_ordinal{"app.exe", "kc_uses_beside_by_ordinal.exe", nullptr};
  const Placed lib{"kc_beside_lib.dll", "kc_beside_lib.dll", nullptr};
  const BesideCase cases[] = {
      {"ok", {program, lib}, 0,
       {"  kc_beside_lib.dll: beside the program (DIR/kc_beside_lib.dll)\n    helper_value                provided, @1\n",
        "  kc_beside_lib.dll (beside the program) imports:\n    USER32.dll: the kit's user32.dll (" KIT_CROSS_BIN
        "/user32.dll)\n      MessageBoxA                 provided, @16\n",
        "verdict: loads under the kit\n"},
       {"MISSING"}},
      {"absent", {program}, 1,
       {"kc_beside_lib.dll: MISSING: the kit has no such module and none lies beside the program (1 function imported)",
        "missing:\n  kc_beside_lib.dll (module)\n"},
       {}},
      {"case", {program, {"KC_Beside_Lib.DLL", "kc_beside_lib.dll", nullptr}}, 0,
       {"kc_beside_lib.dll: beside the program (DIR/KC_Beside_Lib.DLL)", "verdict: loads under the kit\n"}, {}},
      {"bad", {program, {"kc_beside_lib.dll", "kc_beside_bad.dll", nullptr}}, 1,
       {"    USER32.dll: the kit's user32.dll", "      GetWindowTextA              MISSING\n",
        "verdict: does not load under the kit; missing:\n  USER32.dll!GetWindowTextA\n"},
       {}},
      {"unreadable", {program, {"kc_beside_lib.dll", nullptr, "not a library"}}, 1,
       {"kc_beside_lib.dll: MISSING: beside the program but unreadable (DIR/kc_beside_lib.dll: not a PE file",
        "missing:\n  kc_beside_lib.dll (module: unreadable)\n"},
       {}},
      // Built against the library beside it, an import by ordinal means that very export.
      {"ordinal", {by_ordinal, lib}, 0,
       {"    ordinal 1                   binds to helper_value @1\n", "verdict: loads under the kit\n"},
       {"WARNING"}},
      // A library that takes a kit module's name is not looked at: the kit's module is.
      {"shadow", {{"app.exe", "kc_good.exe", nullptr}, {"user32.dll", "kc_beside_bad.dll", nullptr}}, 0,
       {"USER32.dll: the kit's user32.dll (" KIT_CROSS_BIN "/user32.dll)", "verdict: loads under the kit\n"},
       {"beside the program", "GetWindowTextA"}},
  };
  for (const BesideCase& c : cases) {
    SCOPED_TRACE(c.folder);
    if (!exists(bin("kc_beside_bad.dll"))) GTEST_SKIP() << "cross build missing";
    std::string dir = place(c.folder, c.files);
    ToolRun r = kitcheck(dir + "app.exe");
    EXPECT_EQ(r.code, c.code) << r.out << r.err;
    for (std::string line : c.lines) {
      for (size_t at; (at = line.find("DIR/")) != std::string::npos;) line.replace(at, 4, dir);
      EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n---\n" << r.out;
    }
    for (const std::string& text : c.absent) EXPECT_EQ(r.out.find(text), std::string::npos) << text << "\n---\n" << r.out;
    EXPECT_EQ(r.err, "");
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
  EXPECT_EQ(kitcheck("").code, 2);
}

TEST(Kitcheck, RunBindsToTheKitAndEmulatesTheExtender) {
  if (!exists(bin("extender_debugger.exe"))) GTEST_SKIP() << "cross build missing";
  setenv("WINEPREFIX", KIT_CROSS_BIN "/../wineprefix", 1);
  ToolRun r = kitcheck("--run " + bin("kc_emulated.exe"));
  // The kit's advapi32 answers -1 (Wine's own would say 6, an invalid handle).
  EXPECT_EQ(r.out, "dos output\r\nvideo mode 3, vector 08h read, registry -1\n");
  EXPECT_EQ(r.code, 3);
  EXPECT_EQ(kitcheck("--run " + scratch() + "absent.exe").code, 125);
  // The library beside the program comes along, and its message box is the kit's console one.
  std::string dir = place("run", {{"app.exe", "kc_uses_beside_by_name.exe", nullptr},
                                  {"kc_beside_lib.dll", "kc_beside_lib.dll", nullptr}});
  r = kitcheck("--run " + dir + "app.exe");
  EXPECT_EQ(r.out, "helper\r\nfrom the library\r\n");
  EXPECT_EQ(r.code, 42);
}

// Programs nobody here wrote: Wine's own hostname.exe (Debian's wine32 package, always present where
// the tests run) and 7za.exe from the npm package 7zip-bin (fetched by the test set-up when the
// registry can be reached; skipped otherwise).
TEST(Kitcheck, ForeignPrograms) {
  const std::string hostname = "/usr/lib/i386-linux-gnu/wine/i386-windows/hostname.exe";
  if (exists(hostname)) {
    // Alone in a folder: in Wine's own folder its C run-time lies beside it and would be followed.
    std::string alone = scratch() + "hostname/";
    std::filesystem::create_directories(alone);
    std::filesystem::copy_file(hostname, alone + "hostname.exe", std::filesystem::copy_options::overwrite_existing);
    ToolRun r = kitcheck(alone + "hostname.exe");
    EXPECT_EQ(r.code, 1) << r.out;
    EXPECT_NE(r.out.find("verdict: does not load under the kit; missing:\n  ucrtbase.dll (module)\n"),
              std::string::npos) << r.out;
  }
  std::string sevenza = std::string(FOREIGN_DIR) + "/package/win/ia32/7za.exe";
  if (!exists(sevenza)) {
    std::string cmd = "mkdir -p " FOREIGN_DIR " && cd " FOREIGN_DIR
                      " && timeout 120 npm pack --silent 7zip-bin@5.2.0 >/dev/null 2>&1"
                      " && tar xzf 7zip-bin-5.2.0.tgz package/win/ia32/7za.exe";
    if (std::system(cmd.c_str()) != 0 || !exists(sevenza)) GTEST_SKIP() << "7zip-bin could not be fetched with npm";
  }
  ToolRun r = kitcheck(sevenza);
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.out.find("OLEAUT32.dll: the kit's OleAut32.dll"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("MSVCRT.dll: MISSING: the kit has no such module"), std::string::npos);
  EXPECT_NE(r.out.find("WARNING: imported by ordinal"), std::string::npos);
  std::ofstream(std::string(FOREIGN_DIR) + "/7za.report") << r.out;
}

}  // namespace
