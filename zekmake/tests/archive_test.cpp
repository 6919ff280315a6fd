// archive_test.cpp -- which entry names unzip writes, and unzip of damaged archives and of names
// too long for its buffers: results, messages, and no damaged file left behind. Runs in both builds
// (natively under the sanitizers); the Python driver archive_test.py covers the shipped program's
// interoperability with other zip tools.
#include "builtins/archive.h"

#include <gtest/gtest.h>
#include <errno.h>
#include <stdio.h>
#include <string.h>
#include <unzip.h>
#include <zip.h>
#include <zlib.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/arcfile.h"
#include "tree.h"

namespace {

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
    const char* got = contained_name(r.name);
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
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    int r = zip_unpack(archive, "out");
    testing::internal::GetCapturedStdout();
    *err = testing::internal::GetCapturedStderr();
    return r;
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
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    make_archive("d.zip", {{"good.txt", good}, {"bad.txt", bad}});
    std::string zip = slurp("d.zip");
    size_t second = zip.find("PK\x03\x04", 1);
    c.damage(zip, second + 30 + 7);
    spill("d.zip", zip);
    std::string err;
    EXPECT_EQ(unpack("d.zip", &err), 0);
    EXPECT_EQ(err, c.message);
    EXPECT_EQ(slurp("out/good.txt"), good);
    EXPECT_FALSE(exists("out/bad.txt"));
  }
}

// A target that cannot be created (a directory of that name): the platform's text for the path
// in perror's form, result 0, and the entries after it are not reached.
TEST_F(Unzip, TargetThatCannotBeCreated) {
  make_archive("c.zip", {{"ok.txt", "fine"}, {"d.txt", "data"}, {"after.txt", "a"}});
  tree::make_dir("out");
  tree::make_dir("out/d.txt");
  errno = 0;
  FILE* probe = fopen(tree::native("out/d.txt").c_str(), "wb");
  ASSERT_EQ(probe, nullptr);
  std::string text = strerror(errno), err;
  EXPECT_EQ(unpack("c.zip", &err), 0);
  EXPECT_EQ(err, "out\\d.txt: " + text + "\n");
  EXPECT_EQ(slurp("out/ok.txt"), "fine");
  EXPECT_FALSE(exists("out/after.txt"));
}

#ifndef _WIN32
// A target that takes fewer bytes than given (here a link to a full device): the message, result
// 0, and the name removed again (the link, never what it points to).
TEST_F(Unzip, WriteErrorIsReported) {
  if (!exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  make_archive("w.zip", {{"full.txt", std::string(100000, 'f')}, {"after.txt", "a"}});
  tree::make_dir("out");
  ASSERT_EQ(symlink("/dev/full", "out/full.txt"), 0);
  std::string err;
  EXPECT_EQ(unpack("w.zip", &err), 0);
  EXPECT_EQ(err, "write error in out\\full.txt\n");
  EXPECT_FALSE(exists("out/full.txt"));
  EXPECT_FALSE(exists("out/after.txt"));
  EXPECT_TRUE(exists("/dev/full"));
}
#endif

TEST_F(Unzip, TruncatedAndBrokenArchives) {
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
  EXPECT_EQ(zip_pack("p.zip", "*.txt"), 1);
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
  EXPECT_EQ((uint32_t)date << 16 | time, af_dos_time("text.txt"));
#endif
}

// zip's archive read back through minizip's reader: one entry per listed file in the listed order,
// named with slashes, deflated (method 8) at the normal level (no level bits in the flags), stamped
// with the file's DOS time, without attributes, extra fields or comments, its data inflating to the
// file's bytes under a matching CRC-32; no archive comment.
TEST_F(Unzip, ZipWritesWhatItListed) {
  std::string noise;
  for (int i = 0; i < 9000; i++) noise += (char)(i * 131 % 251);
  tree::make_dir("src");
  tree::make_dir("src/sub");
  spill("src/a.txt", "alpha alpha alpha\r\n");
  spill("src/sub/b.bin", noise);
  spill("src/sub/c.bin", std::string(8192, 'c'));
  spill("src/empty", "");
  testing::internal::CaptureStdout();
  ASSERT_EQ(zip_pack("p.zip", "src\\*.*"), 1);
  std::string listed = testing::internal::GetCapturedStdout();
  const std::string header = "zip: archiving the following files:\n";
  ASSERT_EQ(listed.compare(0, header.size(), header), 0) << listed;
  std::vector<std::string> names;
  for (size_t at = header.size(), end; (end = listed.find('\n', at)) != std::string::npos; at = end + 1) {
    names.push_back(listed.substr(at, end - at));
    std::replace(names.back().begin(), names.back().end(), '\\', '/');
  }
  EXPECT_EQ(names.size(), 4u);
  EXPECT_NE(listed.find("src\\sub\\b.bin\n"), std::string::npos) << listed;

  unzFile uf = unzOpen("p.zip");
  ASSERT_NE(uf, nullptr);
  unz_global_info global;
  ASSERT_EQ(unzGetGlobalInfo(uf, &global), UNZ_OK);
  EXPECT_EQ(global.number_entry, names.size());
  EXPECT_EQ(global.size_comment, 0u);
  int step = unzGoToFirstFile(uf);
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    ASSERT_EQ(step, UNZ_OK);
    unz_file_info info;
    char stored[1024];
    ASSERT_EQ(unzGetCurrentFileInfo(uf, &info, stored, sizeof stored, NULL, 0, NULL, 0), UNZ_OK);
    EXPECT_EQ(std::string(stored), name);
    EXPECT_EQ(info.compression_method, (uLong)Z_DEFLATED);
    EXPECT_EQ(info.flag & 6, 0u);
    EXPECT_EQ(info.dosDate, af_dos_time(name.c_str()));
    EXPECT_EQ(info.external_fa, 0u);
    EXPECT_EQ(info.size_file_extra, 0u);
    EXPECT_EQ(info.size_file_comment, 0u);
    std::string data = slurp(name);
    EXPECT_EQ(info.uncompressed_size, data.size());
    EXPECT_EQ(info.crc, crc32(0, (const Bytef*)data.data(), (uInt)data.size()));
    ASSERT_EQ(unzOpenCurrentFile(uf), UNZ_OK);
    std::string inflated(data.size() + 1, 0);
    int got = unzReadCurrentFile(uf, &inflated[0], (unsigned)inflated.size());
    EXPECT_EQ(got, (int)data.size());
    EXPECT_TRUE(inflated.compare(0, data.size(), data) == 0);
    EXPECT_EQ(unzCloseCurrentFile(uf), UNZ_OK);
    step = unzGoToNextFile(uf);
  }
  EXPECT_EQ(step, UNZ_END_OF_LIST_OF_FILE);
  unzClose(uf);
}

}  // namespace
