// archive_test.cpp -- which entry names unzip writes, unzip of damaged archives and of names too
// long for its buffers (results, messages, and no damaged file left behind), and the entries zip
// writes; each on the in-memory path and, with its allocations made to fail, on the streaming
// path. Runs in both builds (natively under the sanitizers); the Python driver archive_interop.py
// covers the shipped program's interoperability with other zip tools.
#include "builtins/archive.h"
#include "test_context.h"

#include <gtest/gtest.h>
#include <errno.h>
#include <stdio.h>
#include <string.h>
#include <unzip.h>
#include <zip.h>
#include <zlib.h>
#ifndef _WIN32
#include <sys/stat.h>
#include <time.h>
#endif

#include <algorithm>
#include <string>
#include <vector>

#include "builtins/entrycodec.h"
#include "platform/arcfile.h"
#include "tree.h"

namespace {

// The file's last-write time as a DOS date and time, found by its path the system's way (not the
// way zip reads it): the oracle for the times zip stores.
uint32_t dos_time_by_path(const char* path) {
#ifdef _WIN32
  WIN32_FIND_DATAA found;
  HANDLE find = FindFirstFileA(path, &found);
  if (find == INVALID_HANDLE_VALUE) return 0;
  FindClose(find);
  FILETIME local;
  WORD date, time;
  if (!FileTimeToLocalFileTime(&found.ftLastWriteTime, &local) || !FileTimeToDosDateTime(&local, &date, &time)) return 0;
  return (uint32_t)date << 16 | time;
#else
  std::string p = path;
  std::replace(p.begin(), p.end(), '\\', '/');
  struct stat st;
  struct tm t;
  if (stat(p.c_str(), &st) != 0 || !localtime_r(&st.st_mtime, &t) || t.tm_year < 80) return 0;
  return ((uint32_t)(t.tm_year - 80) << 9 | (uint32_t)(t.tm_mon + 1) << 5 | (uint32_t)t.tm_mday) << 16 |
         (uint32_t)t.tm_hour << 11 | (uint32_t)t.tm_min << 5 | (uint32_t)t.tm_sec / 2;
#endif
}

struct NameRow {
  const char* name;
  const char* written;  // nullptr: nothing is written for the entry
};

const NameRow kNames[] = {
    {"a\\b.txt", "a\\b.txt"},        {"\\abs.txt", "abs.txt"},      {"\\\\host\\share\\x", "host\\share\\x"},
    {"C:\\x\\y", "x\\y"},            {"c:x", "x"},                  {"\\C:\\D:y", "y"},
    {"..\\x", nullptr},              {"a\\..\\..\\x", nullptr},     {"a\\..", nullptr},
    {"..", nullptr},                 {"a\\...\\x", nullptr},        {"a\\. .\\x", nullptr},
    {"a\\.. \\x", nullptr},          {"..a\\x", "..a\\x"},          {"a..\\x", "a..\\x"},
    {".\\x", ".\\x"},                {"a.\\x", "a.\\x"},            {"x\\", "x\\"},
    {"", ""},                        {"C:", ""},                    {"1:x", "1:x"},
    {"aux", nullptr},                {"d\\Con.txt", nullptr},       {"nul .log", nullptr},
    {"com1\\x", nullptr},            {"LPT9.a.b", nullptr},         {"conout$", nullptr},
    {"com10", "com10"},              {"auxiliary.txt", "auxiliary.txt"}, {"x.aux", "x.aux"},
    {"lpt", "lpt"},
};

TEST(ContainedName, Table) {
  for (const NameRow& r : kNames) {
    const char* why = nullptr;
    const char* got = contained_name(r.name, &why);
    EXPECT_EQ(got == nullptr, why != nullptr) << r.name;   // a skip always has its reason
    if (!r.written) EXPECT_EQ(got, nullptr) << r.name;
    else EXPECT_STREQ(got ? got : "(nothing)", r.written) << r.name;
  }
}

std::string slurp(const std::string& path) {
  std::string data;
  if (FILE* f = fopen(tree::native(path).c_str(), "rb")) {
    char block[4096];
    size_t n;
    while ((n = fread(block, 1, sizeof block, f)) > 0) data.append(block, n);
    fclose(f);
  }
  return data;
}

using tree::exists;
void spill(const std::string& path, const std::string& data) { tree::make_file(path, data); }

// The codec's allocator in the tests: the first g_allowed allocations succeed, later ones fail.
long g_allowed = -1;  // -1: all succeed
void* limited_allocate(size_t n) {
  if (g_allowed == 0) return nullptr;
  if (g_allowed > 0) g_allowed--;
  return malloc(n);
}

// How a run gets its memory: every allocation, none (the streaming path for every entry), or only
// the first few, so that each of the codec's allocations fails once (the compressor or
// decompressor, then each buffer).
struct MemoryRow {
  const char* what;
  long allowed;
};
const MemoryRow kMemory[] = {{"memory enough", -1}, {"no memory", 0}, {"one allocation", 1},
                             {"two allocations", 2}, {"three allocations", 3}};

// Runs body once per row of kMemory with the codec's allocations limited as the row says.
template <class Body>
void for_each_memory(Body body) {
  for (const MemoryRow& m : kMemory) {
    SCOPED_TRACE(m.what);
    g_allowed = m.allowed;
    codec_set_allocator(limited_allocate, free);
    body(m);
    codec_set_allocator(nullptr, nullptr);
    g_allowed = -1;
  }
}

// Each test runs inside a fresh directory; archives are written there by minizip directly.
class Unzip : public tree::TempTree {
 protected:
  // Writes an archive of deflated entries (name, data) with minizip.
  static void make_archive(const char* path, std::initializer_list<std::pair<std::string, std::string>> entries) {
    zipFile zf = zipOpen(path, 0);
    ASSERT_NE(zf, nullptr);
    for (const auto& e : entries) {
      zip_fileinfo info = {};
      ASSERT_EQ(zipOpenNewFileInZip(zf, e.first.c_str(), &info, NULL, 0, NULL, 0, NULL, Z_DEFLATED,
                                    Z_DEFAULT_COMPRESSION), ZIP_OK);
      ASSERT_EQ(zipWriteInFileInZip(zf, e.second.data(), (unsigned)e.second.size()), ZIP_OK);
      ASSERT_EQ(zipCloseFileInZip(zf), ZIP_OK);
    }
    ASSERT_EQ(zipClose(zf, NULL), ZIP_OK);
  }

  // Runs zip_unpack into "out"; returns its result and what it wrote to standard error.
  static int unpack(const char* archive, std::string* err) {
    TestContext cx;
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    int handled = -1;
    Status r = zip_unpack(cx, archive, "out", &handled);
    testing::internal::GetCapturedStdout();
    *err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(r, Status::done);
    return handled;
  }
};

// Data damaged in three ways: each ends the entry with result 0, a message, and no file for it,
// while the entry before it stays.
TEST_F(Unzip, DamagedDataLeavesNoFile) {
  std::string good(5000, 'g'), bad;
  for (int i = 0; i < 20000; i++) bad += (char)('a' + i * 7 % 26);
  struct Case {
    const char* what;
    void (*damage)(std::string& zip, size_t bad_data);
    const char* message;
  } cases[] = {
      {"inflate stream", [](std::string& z, size_t at) { z[at + 5] ^= 0x5a; }, "data error in out\\bad.txt\n"},
      {"crc", [](std::string& z, size_t) {
         size_t central = z.rfind("PK\x01\x02");
         z[central + 16] ^= 1;
         z[z.find("PK\x03\x04", 1) + 14] ^= 1;
       }, "data error in out\\bad.txt\n"},
      {"size", [](std::string& z, size_t) {  // claims a byte more than the stream holds
         size_t central = z.rfind("PK\x01\x02");
         z[central + 24] += 1;
         z[z.find("PK\x03\x04", 1) + 22] += 1;
       }, "data error in out\\bad.txt\n"},
  };
  for_each_memory([&](const MemoryRow&) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      remove(tree::native("out/good.txt").c_str());  // written again in each row
      make_archive("d.zip", {{"good.txt", good}, {"bad.txt", bad}});
      std::string zip = slurp("d.zip");
      size_t second = zip.find("PK\x03\x04", 1);
      c.damage(zip, second + 30 + 7);
      spill("d.zip", zip);
      tree::make_dir("out");
      spill("out/bad.txt", "an older file of that name");  // replaced, then removed
      std::string err;
      EXPECT_EQ(unpack("d.zip", &err), 0);
      EXPECT_EQ(err, c.message);
      EXPECT_EQ(slurp("out/good.txt"), good);
      EXPECT_FALSE(exists("out/bad.txt"));
    }
  });
}

// A target that cannot be created: a directory of that name, or a file where its directory should
// be. The platform's text for the path in perror's form (the run time's own, as its fopen gives
// it), result 0, and the entries after it are not reached.
TEST_F(Unzip, TargetThatCannotBeCreated) {
  struct Case {
    const char* what;
    const char* entry;
    const char* in_the_way;  // made below out: a directory, or a file when it ends in ".file"
    const char* target;      // the path that cannot be created
  } cases[] = {
      {"a directory of that name", "d.txt", "d.txt", "out/d.txt"},
      {"a file where its directory should be", "f.file/x.txt", "f.file", "out/f.file/x.txt"},
  };
  for_each_memory([&](const MemoryRow&) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      remove(tree::native("out/ok.txt").c_str());  // written again in each row
      make_archive("c.zip", {{"ok.txt", "fine"}, {c.entry, "data"}, {"after.txt", "a"}});
      tree::make_dir("out");
      std::string way = std::string("out/") + c.in_the_way;
      if (way.size() > 5 && way.compare(way.size() - 5, 5, ".file") == 0) spill(way, "a file");
      else tree::make_dir(way);
      errno = 0;
      FILE* probe = fopen(tree::native(c.target).c_str(), "wb");
      ASSERT_EQ(probe, nullptr);
      std::string text = strerror(errno), err, shown = tree::native(c.target);
      std::replace(shown.begin(), shown.end(), '/', '\\');
      EXPECT_EQ(unpack("c.zip", &err), 0);
      EXPECT_EQ(err, shown + ": " + text + "\n");
      EXPECT_EQ(slurp("out/ok.txt"), "fine");
      EXPECT_FALSE(exists("out/after.txt"));
    }
  });
}

#ifndef _WIN32
// A target that takes fewer bytes than given (here a link to a full device): the message, result
// 0, and the name removed again (the link, never what it points to).
TEST_F(Unzip, WriteErrorIsReported) {
  if (!exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  make_archive("w.zip", {{"full.txt", std::string(100000, 'f')}, {"after.txt", "a"}});
  tree::make_dir("out");
  for_each_memory([&](const MemoryRow&) {
    ASSERT_EQ(symlink("/dev/full", "out/full.txt"), 0);
    std::string err;
    EXPECT_EQ(unpack("w.zip", &err), 0);
    EXPECT_EQ(err, "write error in out\\full.txt\n");
    EXPECT_FALSE(exists("out/full.txt"));
    EXPECT_FALSE(exists("out/after.txt"));
    EXPECT_TRUE(exists("/dev/full"));
  });
}
#endif

// Archives cut short or with a damaged signature: the archive's message, result 0, and the entry
// before the damage written.
TEST_F(Unzip, TruncatedAndBrokenArchives) {
  for_each_memory([&](const MemoryRow&) {
    remove(tree::native("out/a.txt").c_str());  // written again in each row
    make_archive("t.zip", {{"a.txt", std::string(3000, 'a')}, {"b.txt", "bee"}});
    std::string zip = slurp("t.zip"), err;
    spill("cut.zip", zip.substr(0, zip.size() - 30));
    EXPECT_EQ(unpack("cut.zip", &err), 0);
    EXPECT_EQ(err, "cannot open file: cut.zip\n");

    std::string sig = zip;
    sig.replace(sig.find("PK\x03\x04", 1), 4, "XXXX");  // b.txt's local header
    spill("sig.zip", sig);
    EXPECT_EQ(unpack("sig.zip", &err), 0);
    EXPECT_EQ(err, "something is wrong with unzOpenCurrentFile\n");
    EXPECT_EQ(slurp("out/a.txt"), std::string(3000, 'a'));

    std::string dir = zip;
    dir.replace(dir.rfind("PK\x01\x02"), 4, "XXXX");  // the central record of b.txt
    spill("dir.zip", dir);
    EXPECT_EQ(unpack("dir.zip", &err), 0);
    EXPECT_EQ(err, "cannot open file: dir.zip\n");
  });
}

TEST_F(Unzip, NamesTooLongWriteNothing) {
  std::string err;
  make_archive("n.zip", {{std::string(1500, 'n'), "x"}});
  EXPECT_EQ(unpack("n.zip", &err), 0);
  EXPECT_NE(err.find(": "), std::string::npos) << err;  // the platform's text for the path
  make_archive("m.zip", {{"ok.txt", "fine"}, {std::string(1020, 'm'), "x"}});  // fits 1024, not 1023 with "out\"
  EXPECT_EQ(unpack("m.zip", &err), 0);
  EXPECT_EQ(err.compare(0, 4, "out\\"), 0) << err;
  EXPECT_EQ(slurp("out/ok.txt"), "fine");
}

// Packing and unpacking a flat folder, the way every build can: contents survive, a 4096-byte file
// included, and the destination is made.
TEST_F(Unzip, PackAndUnpack) {
  std::string block(4096, 'b'), text = "line\r\nline\n";
  spill("block.txt", block);
  spill("empty.txt", "");
  spill("text.txt", text);
  spill("other.dat", "not collected");
  testing::internal::CaptureStdout();
  {
    TestContext cx;
    int written = 0;
    EXPECT_EQ(zip_pack(cx, "p.zip", "*.txt", &written), Status::done);
    EXPECT_EQ(written, 1);
  }
  std::string listed = testing::internal::GetCapturedStdout();
  EXPECT_EQ(listed.compare(0, 36, "zip: archiving the following files:\n"), 0) << listed;
  std::string err;
  EXPECT_EQ(unpack("p.zip", &err), 1);
  EXPECT_EQ(err, "");
  EXPECT_EQ(slurp("out/block.txt"), block);
  EXPECT_EQ(slurp("out/text.txt"), text);
  EXPECT_TRUE(exists("out/empty.txt"));
  EXPECT_FALSE(exists("out/other.dat"));
#ifdef _WIN32
  // The entry's time becomes both the creation and the last-write time, to the DOS two seconds.
  FILETIME created, written, local;
  HANDLE h = CreateFileA("out\\text.txt", GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, 0, NULL);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  ASSERT_TRUE(GetFileTime(h, &created, NULL, &written));
  CloseHandle(h);
  EXPECT_EQ(CompareFileTime(&created, &written), 0);
  WORD date, time;
  ASSERT_TRUE(FileTimeToLocalFileTime(&written, &local) && FileTimeToDosDateTime(&local, &date, &time));
  EXPECT_EQ((uint32_t)date << 16 | time, dos_time_by_path("text.txt"));
#endif
}

// The central directory of a zip archive: after the entries' local records (signature "PK\3\4",
// the CRC-32 at offset 14 and the two sizes at 18), one record per entry (signature "PK\1\2";
// version made by and needed, flags, method, DOS time and date, CRC-32, compressed and uncompressed
// size, lengths of name, extra field and comment, disk, internal and external attributes, offset
// of the local record, then the name), then the end record ("PK\5\6": disk numbers, entry counts,
// the directory's size and offset, the comment's length).
struct CentralEntry {
  std::string name;
  unsigned flags, method, extra, comment, internal;
  uint32_t dos_time, crc, packed, size, external, local;
};

unsigned u16(const std::string& z, size_t at) { return (unsigned char)z[at] | (unsigned char)z[at + 1] << 8; }
uint32_t u32(const std::string& z, size_t at) { return u16(z, at) | (uint32_t)u16(z, at + 2) << 16; }

// The entries of an archive without comment, read from its central directory; empty when the end
// record is not where an archive without comment has it.
std::vector<CentralEntry> central_directory(const std::string& z) {
  std::vector<CentralEntry> entries;
  if (z.size() < 22 || z.compare(z.size() - 22, 4, "PK\x05\x06") != 0) return entries;
  size_t at = u32(z, z.size() - 6), count = u16(z, z.size() - 12);
  for (size_t i = 0; i < count && at + 46 <= z.size() && z.compare(at, 4, "PK\x01\x02") == 0; i++) {
    CentralEntry e;
    e.flags = u16(z, at + 8);
    e.method = u16(z, at + 10);
    e.dos_time = u32(z, at + 12);  // time, then date: date in the high half
    e.crc = u32(z, at + 16);
    e.packed = u32(z, at + 20);
    e.size = u32(z, at + 24);
    unsigned name_len = u16(z, at + 28);
    e.extra = u16(z, at + 30);
    e.comment = u16(z, at + 32);
    e.internal = u16(z, at + 36);
    e.external = u32(z, at + 38);
    e.local = u32(z, at + 42);
    e.name = z.substr(at + 46, name_len);
    entries.push_back(e);
    at += 46 + name_len + e.extra + e.comment;
  }
  return entries;
}

// zip writes, per file in the listed order, one deflated entry named with slashes that holds the
// file's DOS time of last write, its CRC-32 and sizes (in the central and the local record alike)
// and nothing else: no flags, attributes, extra fields or comments, and no archive comment. The
// same on either path; unzip gives the files back.
TEST_F(Unzip, PackWritesTheseEntries) {
  std::string noise;
  for (int i = 0; i < 9000; i++) noise += (char)(i * 131 % 251);
  tree::make_dir("src");
  tree::make_dir("src/sub");
  spill("src/a.txt", "alpha alpha alpha\r\n");
  spill("src/sub/b.bin", noise);
  spill("src/sub/c.bin", std::string(70000, 'c'));  // more than one block of the streaming path
  spill("src/empty", "");
  const std::string header = "zip: archiving the following files:\n";
  for_each_memory([&](const MemoryRow&) {
    testing::internal::CaptureStdout();
    {
      TestContext cx;
      int written = 0;
      ASSERT_EQ(zip_pack(cx, "p.zip", "src\\*.*", &written), Status::done);
      ASSERT_EQ(written, 1);
    }
    std::string listed = testing::internal::GetCapturedStdout();
    ASSERT_EQ(listed.compare(0, header.size(), header), 0) << listed;
    std::string made = slurp("p.zip");
    std::vector<CentralEntry> entries = central_directory(made);
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(u16(made, made.size() - 2), 0u);  // no archive comment
    size_t at = header.size();
    for (const CentralEntry& e : entries) {
      size_t end = listed.find('\n', at);
      ASSERT_NE(end, std::string::npos);
      std::string name = listed.substr(at, end - at);
      at = end + 1;
      std::replace(name.begin(), name.end(), '\\', '/');
      SCOPED_TRACE(name);
      std::string data = slurp(name);
      EXPECT_EQ(e.name, name);
      EXPECT_EQ(e.method, 8u);
      EXPECT_EQ(e.flags, 0u);
      EXPECT_EQ(e.dos_time, dos_time_by_path(name.c_str()));
      EXPECT_EQ(e.crc, (uint32_t)crc32(0, (const Bytef*)data.data(), (uInt)data.size()));
      EXPECT_EQ(e.size, data.size());
      EXPECT_EQ(e.extra + e.comment + e.external, 0u);
      EXPECT_EQ(e.internal & ~1u, 0u);  // zlib's streaming deflate may mark text (bit 0)
      ASSERT_EQ(made.compare(e.local, 4, "PK\x03\x04"), 0);
      EXPECT_EQ(u32(made, e.local + 14), e.crc);
      EXPECT_EQ(u32(made, e.local + 18), e.packed);
      EXPECT_EQ(u32(made, e.local + 22), e.size);
    }
    for (const CentralEntry& e : entries)  // deflated indeed
      if (e.name == "src/sub/c.bin") {
        EXPECT_LT(e.packed, 1000u);
      }
    std::string err;
    EXPECT_EQ(unpack("p.zip", &err), 1);
    EXPECT_EQ(err, "");
    EXPECT_EQ(slurp("out/src/sub/b.bin"), noise);
    EXPECT_EQ(slurp("out/src/sub/c.bin"), std::string(70000, 'c'));
    EXPECT_EQ(slurp("out/src/a.txt"), "alpha alpha alpha\r\n");
    EXPECT_TRUE(exists("out/src/empty"));
  });
}

}  // namespace
