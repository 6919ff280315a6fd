// hostile_test.cpp -- the tools under Wine on inputs nobody checked: huge and deeply nested scripts,
// binary and NUL bytes, damaged list files, damaged archives and archives whose entry names point
// outside the destination, and a child program that never reads its input. Every row ends with a
// clear message or the documented result in bounded time, and no file appears outside the folder
// the tool was told to work in.
#include <gtest/gtest.h>

#include <windows.h>

#include <random>
#include <string>
#include <vector>

#include "process.h"
#include "tempdir.h"

namespace {

const char kBanner[] = "zekmake  v0.4  by the dosxkit developers\n";

std::string lf(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i)
    if (!(s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n')) out += s[i];
  return out;
}

std::string repeat(const std::string& s, int n) {
  std::string r;
  while (n-- > 0) r += s;
  return r;
}

std::string numbered(const char* format, int first, int last) {
  std::string r;
  char line[128];
  for (int i = first; i <= last; ++i) r += std::string(line, (size_t)snprintf(line, sizeof line, format, i, i + 1));
  return r;
}

// Runs zekmake.exe on the script's exact bytes in folder; out without the banner, CR LF as LF.
ProcessResult zekmake(const TempDir& folder, const std::string& script, const std::string& input = "") {
  write_file(folder / "script.zek", script);
  ProcessOptions o;
  o.cwd = folder.path();
  o.input = input;
  o.no_input = input.empty();
  o.timeout_ms = 30000;
  ProcessResult r = run_process(quote_arg(bin_dir() + "zekmake.exe") + " script.zek", o);
  r.out = lf(r.out);
  r.err = lf(r.err);
  // The rows give the diagnostics alone: the location line after each ("  at script.zek:N: ...")
  // is checked by zekmake's own tests.
  std::string diagnostics;
  for (size_t start = 0, end; start < r.err.size(); start = end + 1) {
    end = r.err.find('\n', start);
    if (end == std::string::npos) end = r.err.size();
    if (r.err.compare(start, 5, "  at ") != 0) diagnostics += r.err.substr(start, end + 1 - start);
  }
  r.err = diagnostics;
  if (r.out.compare(0, sizeof kBanner - 1, kBanner) == 0) r.out.erase(0, sizeof kBanner - 1);
  return r;
}

// Names in a folder (without "." and ".."), sorted by the system.
std::vector<std::string> names_in(const std::string& folder) {
  std::vector<std::string> names;
  WIN32_FIND_DATAA d;
  HANDLE h = FindFirstFileA((folder + "\\*").c_str(), &d);
  if (h == INVALID_HANDLE_VALUE) return names;
  do {
    std::string n = d.cFileName;
    if (n != "." && n != "..") names.push_back(n);
  } while (FindNextFileA(h, &d));
  FindClose(h);
  return names;
}

struct ScriptRow {
  const char* what;
  std::string script;
  std::string out, err;
  int code;
};

TEST(HostileScripts, SizesDepthsAndLimits) {
  const ScriptRow rows[] = {
      {"a 1 MB line: the string is cut at 511 characters",
       "writeln('" + std::string(1 << 20, 'x') + "')\nwriteln('after')\n", std::string(511, 'x') + "\nafter\n",
       "", 0},
      {"100,000 lines", "defint n\n" + repeat("n = n + 1\n", 100000) + "writeln(n)\n", "100000\n", "", 0},
      {"10,000 nested parentheses",
       "writeln(" + std::string(10000, '(') + "1" + std::string(10000, ')') + ")\nwriteln('after')\n", "1\nafter\n",
       "", 0},
      {"10,000 labels, a jump back among them",
       "defint n\n" + numbered(":l%d\n", 1, 10000) + "n = n + 1\nif (n < 2) goto l9999\nwriteln(n)\n", "2\n", "", 0},
      {"40 arguments to a call",
       "writeln(" + numbered("%d,", 1, 39) + "40)\nwriteln('not reached')\n", "",
       "eval() failed: too many arguments (more than 31)\n", 1},
      {"40 nested calls",
       "call('s1')\nwriteln('back')\nexit()\n" + numbered(":s%d\ncall('s%d')\nret()\n", 1, 39) +
           ":s40\nwriteln('deepest')\nret()\n",
       "", "call(): too many nested calls (more than 32) at line 98\neval() failed: function call failed\n", 1},
      {"a NUL byte inside a line cuts it there", std::string("writeln('c')\nwriteln('ab\0')\nwriteln('d')\n", 37),
       "c\n", "eval() failed: too many or too few ' characters\n", 1},
      {"a line of NUL bytes is an empty line", std::string("writeln('c')\n\0\0\nwriteln('d')\n", 29), "c\nd\n", "", 0},
      {"bytes above 127 pass through strings", "writeln('\xE9\xFF\x80')\n", "\xE9\xFF\x80\n", "", 0},
  };
  for (const ScriptRow& row : rows) {
    TempDir dir;
    ProcessResult r = zekmake(dir, row.script);
    EXPECT_EQ(r.out, row.out) << row.what;
    EXPECT_EQ(r.err, row.err) << row.what;
    EXPECT_EQ(r.code, row.code) << row.what;
  }
}

// Random bytes as scripts: each run ends (0, or 1 after one line of message), and writes nothing
// into its folder but the script (file and process built-ins may not be reached by chance: the
// random text would have to spell a call exactly).
TEST(HostileScripts, BinaryBytes) {
  std::mt19937 rng(20261222);
  for (int i = 0; i < 12; ++i) {
    std::string script(64 + rng() % 4000, '\0');
    for (char& c : script) c = static_cast<char>(rng() % 2 ? rng() % 256 : "writeln('#:)\n ,+"[rng() % 17]);
    TempDir dir;
    ProcessResult r = zekmake(dir, script);
    ASSERT_TRUE(r.code == 0 || r.code == 1) << "run " << i << " exit " << r.code;
    if (r.code == 1) {
      EXPECT_TRUE(!r.err.empty() && r.err.back() == '\n') << "run " << i;
    }
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"script.zek"}) << "run " << i;
  }
}

// A child that never reads its standard input: exec waits for it to end and goes on.
TEST(HostileScripts, ChildThatNeverReadsItsInput) {
  TempDir dir;
  ProcessResult r = zekmake(dir, "exec(-1, '" + bin_dir() + "zmchild.exe 0')\nwriteln('after')\n",
                            std::string(1 << 16, 'y'));  // more input than a pipe holds
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.out.find("after\n"), std::string::npos) << r.out;
}

// ---- Archives -------------------------------------------------------------------------------------
// A stored (uncompressed) zip archive written here byte by byte, so entry names can be anything.

uint32_t crc32(const std::string& data) {
  uint32_t c = 0xFFFFFFFFu;
  for (unsigned char b : data) {
    c ^= b;
    for (int k = 0; k < 8; ++k) c = c >> 1 ^ (0xEDB88320u & (0u - (c & 1)));
  }
  return ~c;
}

void put16(std::string& s, uint32_t v) { s += (char)(v & 0xFF), s += (char)(v >> 8 & 0xFF); }
void put32(std::string& s, uint32_t v) { put16(s, v & 0xFFFF), put16(s, v >> 16); }

std::string stored_zip(const std::vector<std::pair<std::string, std::string>>& entries) {
  std::string out, dir;
  for (const auto& e : entries) {
    uint32_t offset = (uint32_t)out.size(), crc = crc32(e.second), n = (uint32_t)e.second.size();
    std::string common;
    put16(common, 20), put16(common, 0), put16(common, 0), put16(common, 0), put16(common, 0x21);
    put32(common, crc), put32(common, n), put32(common, n), put16(common, (uint32_t)e.first.size()), put16(common, 0);
    put32(out, 0x04034b50), out += common, out += e.first, out += e.second;
    put32(dir, 0x02014b50), put16(dir, 20), dir += common;
    put16(dir, 0), put16(dir, 0), put16(dir, 0), put32(dir, 0), put32(dir, offset), dir += e.first;
  }
  uint32_t at = (uint32_t)out.size();
  out += dir;
  put32(out, 0x06054b50), put16(out, 0), put16(out, 0), put16(out, (uint32_t)entries.size());
  put16(out, (uint32_t)entries.size()), put32(out, (uint32_t)dir.size()), put32(out, at), put16(out, 0);
  return out;
}

// Unzips archive bytes into box\dest from a script in box; the names left in box and the run.
struct Unpacked {
  ProcessResult run;
  std::vector<std::string> box;
  std::string dest;
};

Unpacked unpack(const TempDir& box, const std::string& archive) {
  write_file(box / "a.zip", archive);
  Unpacked u;
  u.run = zekmake(box, "writeln(unzip('a.zip', 'dest'))\nwriteln('after')\n");
  u.box = names_in(box.path());
  u.dest = box / "dest";
  return u;
}

TEST(HostileArchives, EntryNamesOutsideTheDestinationWriteNothingThere) {
  TempDir box;
  Unpacked u = unpack(box, stored_zip({{"../up.txt", "x"}, {"..\\up2.txt", "x"}, {"sub/../../up3.txt", "x"},
                                       {".. /up4.txt", "x"}, {"../updir/", ""}, {"/root.txt", "r"},
                                       {"C:/drive.txt", "d"}, {"\\\\host\\share.txt", "s"}, {"ok/in.txt", "fine"}}));
  EXPECT_EQ(u.run.code, 0) << u.run.err;
  EXPECT_EQ(u.run.out.substr(u.run.out.size() - 8), "1\nafter\n") << u.run.out;
  EXPECT_EQ(u.box, (std::vector<std::string>{"a.zip", "dest", "script.zek"}));
  EXPECT_EQ(read_file(u.dest + "\\ok\\in.txt"), "fine");
  // Absolute names land below the destination.
  EXPECT_EQ(read_file(u.dest + "\\root.txt"), "r");
  EXPECT_EQ(read_file(u.dest + "\\drive.txt"), "d");
  EXPECT_EQ(names_in(u.dest), (std::vector<std::string>{"drive.txt", "host", "ok", "root.txt"}));
}

// Prefixes of an archive and the archive with single bytes' low bit flipped, all unpacked by one
// script, each into a folder of its own: unzip reports or unpacks, the script goes on to the next,
// nothing lands outside the folders, and what an entry unpacks is its data.
TEST(HostileArchives, TruncatedAndBitFlipped) {
  std::string archive = stored_zip({{"a.txt", "first file"}, {"dir/b.txt", std::string(300, 'b')}});
  std::vector<std::string> damaged;
  for (size_t n = 1; n < archive.size(); n += 11) damaged.push_back(archive.substr(0, n));
  for (size_t i = 0; i < archive.size(); i += 5) {
    damaged.push_back(archive);
    damaged.back()[i] ^= 1;
  }
  TempDir box;
  std::string script, want;
  for (size_t i = 0; i < damaged.size(); ++i) {
    std::string n = std::to_string(i);
    write_file(box / ("a" + n + ".zip"), damaged[i]);
    script += "writeln('" + n + " ', unzip('a" + n + ".zip', 'd" + n + "'))\n";
  }
  ProcessResult r = zekmake(box, script + "writeln('after')\n");
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out.substr(r.out.size() - 6), "after\n");
  EXPECT_FALSE(r.err.empty());
  for (size_t i = 0; i < damaged.size(); ++i) {
    std::string n = std::to_string(i);
    EXPECT_NE(("\n" + r.out).find("\n" + n + " "), std::string::npos) << "case " << n << " did not finish";
    std::string unpacked = box / ("d" + n + "\\a.txt");
    if (file_exists(unpacked)) {
      EXPECT_EQ(read_file(unpacked), "first file") << n;
    }
  }
  for (const std::string& name : names_in(box.path()))
    EXPECT_TRUE(name == "script.zek" || name[0] == 'a' || name[0] == 'd') << name;
}

// ---- zekpatch list files -------------------------------------------------------------------------

ProcessResult zekpatch(const TempDir& folder, const std::string& list) {
  write_file(folder / "zekpatch.in", list);
  ProcessOptions o;
  o.cwd = folder.path();
  o.no_input = true;
  o.timeout_ms = 30000;
  return run_process(quote_arg(bin_dir() + "zekpatch.exe"), o);
}

TEST(HostileListFiles, BinaryContentAndNoLastLineEnd) {
  // The last group's diff line has no line end: the group is complete and runs.
  TempDir dir;
  write_file(dir / "o.bin", "ORIGINAL");
  write_file(dir / "d.bin", "+DIFF");
  ProcessResult r = zekpatch(dir, "deltatool\r\n" + dir.path() + "\r\no.bin\r\nr.bin\r\nd.bin");
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_EQ(read_file(dir / "r.bin"), "ORIGINAL+DIFF");

  std::mt19937 rng(7);
  for (int i = 0; i < 8; ++i) {
    TempDir box;
    std::string list(50 + rng() % 3000, '\0');
    for (char& c : list) c = static_cast<char>(rng() % 8 ? rng() % 256 : '\n');
    ProcessResult b = zekpatch(box, list);
    EXPECT_TRUE(b.code == 0 || b.code == 2) << "list " << i << " exit " << b.code << "\n" << b.out;
    for (const std::string& n : names_in(box.path())) EXPECT_EQ(n, "zekpatch.in") << "list " << i;
  }
}

}  // namespace
