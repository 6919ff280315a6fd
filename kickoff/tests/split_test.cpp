// split_test.cpp -- the first argument of the command line, and the byte-wise split of a short path
// into working directory and parameter.
#include "launch.h"
#include <gtest/gtest.h>
#include <string>

namespace {

// One path and the two strings the split must give for it; `parameters` is the text after quoting,
// so it differs from the bare file name when that holds a blank or a quote.
struct Case {
  const char* path;
  const char* directory;
  const char* parameters;
};

const Case kCases[] = {
    {"C:\\TOOLS\\PROG.EXE", "C:\\TOOLS", "PROG.EXE"},
    {"C:\\PROG.EXE", "C:\\", "PROG.EXE"},
    {"C:PROG.EXE", "C:", "PROG.EXE"},
    {"PROG.EXE", "", "PROG.EXE"},
    {"\\PROG.EXE", "\\", "PROG.EXE"},                      // the first character stays
    {"C:\\A\\\\PROG.EXE", "C:\\A\\\\", "PROG.EXE"},        // after another backslash it stays
    {"\\\\SRV\\SHARE\\F.TXT", "\\\\SRV\\SHARE", "F.TXT"},
    {"C:\\DIR.X\\SUB:S", "C:\\DIR.X\\SUB:", "S"},          // a colon is a delimiter anywhere
    {"C:\\TOOLS\\", "C:\\TOOLS", ""},
    {"", "", ""},
    {"C:\\Long dir\\My file.txt", "C:\\Long dir", "\"My file.txt\""},  // one parameter
    {"C:\\D\\tab\tname", "C:\\D", "\"tab\tname\""},
    {"C:\\D\\say \"hi\"", "C:\\D", "\"say \\\"hi\\\"\""},  // quotes escaped: one parameter, unchanged
    {"C:\\D\\a\"b", "C:\\D", "\"a\\\"b\""},
    {"C:\\\x81\\\x81\\X", "C:\\\x81\\\x81", "X"},          // bytes, not multi-byte characters
    // A slash separates as a backslash does, alone or mixed with backslashes.
    {"LONG~ZAT/MY_D~E3J.TXT", "LONG~ZAT", "MY_D~E3J.TXT"},
    {"C:/TOOLS/PROG.EXE", "C:/TOOLS", "PROG.EXE"},
    {"C:/PROG.EXE", "C:/", "PROG.EXE"},
    {"/PROG.EXE", "/", "PROG.EXE"},
    {"//SRV/SHARE/F.TXT", "//SRV/SHARE", "F.TXT"},
    {"C:\\A/B\\PROG.EXE", "C:\\A/B", "PROG.EXE"},
    {"C:\\A\\/PROG.EXE", "C:\\A\\/", "PROG.EXE"},         // after another separator it stays
    {"C:\\A/\\PROG.EXE", "C:\\A/\\", "PROG.EXE"},
    {"C:/A:B/", "C:/A:B", ""},
};

TEST(KickoffSplit, DirectoryAndNameTable) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.path);
    LaunchParts parts;
    // The filler makes a forgotten terminator visible: without it the comparison would run on into
    // '#' characters.
    memset(&parts, '#', sizeof parts);
    split_launch_path(c.path, &parts);
    EXPECT_STREQ(parts.directory, c.directory);
    EXPECT_STREQ(parts.parameters, c.parameters);
  }
}

TEST(KickoffSplit, FirstArgumentOfTheCommandLine) {
  // Each pair is a command line and its expected argument; this table hides the path table of the
  // same name inside the test.
  const char* const kCases[][2] = {
      {"kickoff.exe C:\\X\\F.TXT", "C:\\X\\F.TXT"},
      {"\"C:\\My Tools\\kickoff.exe\" \"C:\\Long Dir\\My File.txt\" more", "C:\\Long Dir\\My File.txt"},
      {"kickoff  \t a b", "a"},
      {"kickoff C:\\\"Long Dir\"\\\"My File.txt\"", "C:\\Long Dir\\My File.txt"},  // \" is no escape
      {"kickoff \"C:\\Long Dir\\\"", "C:\\Long Dir\\"},
      {"kickoff a\"b c\"d e", "ab cd"},
      {"kickoff \"open to the end", "open to the end"},
      {"kickoff \"\"", ""},
      {"kickoff", ""},
      {"kickoff   ", ""},
      {"", ""},
  };
  for (auto& c : kCases) {
    SCOPED_TRACE(c[0]);
    char out[64];
    memset(out, '#', sizeof out);
    // An empty expected string stands for failure too, since a missing and an empty argument both
    // return false.
    EXPECT_EQ(first_argument(c[0], out, sizeof out), *c[1] != 0);
    EXPECT_STREQ(out, c[1]);
  }
  char small[4];
  // Three characters and the terminator fill the 4 bytes exactly; a fourth character is refused
  // because its terminator would have no room.
  EXPECT_TRUE(first_argument("k abc", small, sizeof small));
  EXPECT_STREQ(small, "abc");
  EXPECT_FALSE(first_argument("k abcd", small, sizeof small));  // does not fit: no argument
  EXPECT_STREQ(small, "");
}

TEST(KickoffSplit, LongestPathFitsWithItsQuotes) {
  // 3 + 248 + 3 characters make 254, the longest path the buffer holds with its terminator; the
  // directory takes the first 251.
  std::string path = "C:\\" + std::string(kShortPathSize - 1 - 6, 'd') + "\\ x";
  ASSERT_EQ(path.size(), kShortPathSize - 1);
  LaunchParts parts;
  split_launch_path(path.c_str(), &parts);
  EXPECT_EQ(std::string(parts.directory), path.substr(0, path.size() - 3));
  EXPECT_STREQ(parts.parameters, "\" x\"");
  // With no delimiter the whole 254 characters are the name, and the directory is empty.
  std::string name_only(kShortPathSize - 1, ' ');
  split_launch_path(name_only.c_str(), &parts);
  EXPECT_EQ(std::string(parts.parameters), "\"" + name_only + "\"");
  // Each quote becomes two characters: 2 * 254 + 2 enclosing quotes + the terminator = 511 of the
  // 512 bytes in `parameters`.
  std::string quotes_only(kShortPathSize - 1, '"');   // the longest quoted form
  split_launch_path(quotes_only.c_str(), &parts);
  std::string escaped;
  for (char c : quotes_only) escaped += std::string("\\") + c;
  EXPECT_EQ(std::string(parts.parameters), "\"" + escaped + "\"");
}

}  // namespace
