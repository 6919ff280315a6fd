// filelist_test.cpp -- wildcard rules as a table; collect_files over real directory trees.
#include "filelist/filelist.h"
#include <string.h>
#include <string>
#include "platform/dirscan.h"
#include "tree.h"

namespace {

struct WildRow {
  const char* name;
  const char* pattern;
  int match;
};

const WildRow kWild[] = {
    {"abc.txt", "*.*", 1},        {"noext", "*.*", 1},         {"noext", "*", 1},
    {"README", "readme", 1},      {"readme.txt", "readme", 0}, {"readme.txt", "readme.*", 1},
    {"README", "readme.*", 1},    {"a.c", "*.c", 1},           {"a.cx.c", "*.c", 0},  // first ".c" only
    {"aXbYc", "a*b*c", 1},        {"aXbYd", "a*b*c", 0},       {"abc", "a?c", 1},
    {"ac", "a?c", 0},             {"abcd.e", "*?d.e", 1},      {"x.cpp", "*?pp", 0},
    {"x.cpp", "*.c", 0},          {"x.c", "*.C", 1},           {"dir\\sub\\x.c", "other/*.c", 1},
    {"a.b", "a.b*", 1},           {"a.b", "a.b**", 0},         {"a.", "a", 1},
    {"ab", "a*", 1},              {"ab", "*b", 1},             {"ab", "?", 0},
    {"a", "?", 0},                {"a.b", "???", 1},           {"abc.def", "*c.d*", 1},
    {"abc.def", "*x*", 0},        {"", "*", 1},                {"Makefile", "make*", 1},
    {"makefile.bak", "makefile", 0},
    {"ab.txt", "a*", 0},            // a pattern with a letter and no dot gets one, "*" or not
    {"abc", "*?", 1},               // only "*" and "?": no dot appended
    {"sub\\x/README", "readme", 1},  // only the name's last level counts, after "\\" or "/"
};

TEST(MatchWildcard, Table) {
  for (const WildRow& r : kWild)
    EXPECT_EQ(match_wildcard(r.name, r.pattern), r.match) << r.name << " ~ " << r.pattern;
}

// Every "*?" tries each position of the rest of the name; a try that failed once is not repeated,
// so twenty of them against a long name answer at once instead of after exponentially many tries.
TEST(MatchWildcard, RepeatedStarQuestionOnLongNames) {
  std::string name(200, 'a'), tries;
  for (int i = 0; i < 20; ++i) tries += "*?";
  EXPECT_EQ(match_wildcard(name.c_str(), (tries + "b").c_str()), 0);
  EXPECT_EQ(match_wildcard(name.c_str(), (tries + "a").c_str()), 1);
  EXPECT_EQ(match_wildcard((name + ".c").c_str(), (tries + "a.c").c_str()), 1);
  EXPECT_EQ(match_wildcard("x.cpp", "*?*?pp"), 0);  // the literal run still jumps to its first hit
  EXPECT_EQ(match_wildcard("abcd.e", "*?*?d.e"), 1);
}

// ---- Trees ----------------------------------------------------------------------------------------
// The tests run inside the tree and write patterns with "\\", which the file lists keep in their
// paths on every platform.

using namespace tree;

class Tree : public TempTree {
 protected:
  void SetUp() override {
    TempTree::SetUp();
    make_dir("dir");
    make_dir("dir/sub");
    make_dir("dir/sub/deep");
    for (const char* f : {"dir/a.txt", "dir/c.c", "dir/noext", "dir/sub/b.txt", "dir/sub/deep/d.txt"})
      make_file(f);
  }
  void TearDown() override {
    release_file_list(&list_);
    TempTree::TearDown();
  }
  std::vector<std::string> paths() const {
    std::vector<std::string> out;
    for (int i = 0; i < list_.count; i++) out.push_back(list_.items[i].path);
    return out;
  }
  std::vector<std::string> sorted_paths() const {
    std::vector<std::string> out = paths();
    std::sort(out.begin(), out.end());
    return out;
  }
  int index_of(const std::string& p) const {
    std::vector<std::string> all = paths();
    auto it = std::find(all.begin(), all.end(), p);
    return it == all.end() ? -1 : static_cast<int>(it - all.begin());
  }

  FileList list_{};
};

using Paths = std::vector<std::string>;

TEST_F(Tree, OneDirectoryWithoutFlags) {
  EXPECT_EQ(collect_files("dir\\*.txt", &list_, 0), 1);
  EXPECT_EQ(paths(), Paths{"dir\\a.txt"});
  EXPECT_EQ(list_.items[0].skip, 0);
  EXPECT_EQ(collect_files("dir\\*", &list_, 0), 3);  // directories are not listed without kCollectDirs
  EXPECT_EQ(collect_files("dir\\NOEXT", &list_, 0), 1);
  EXPECT_EQ(paths().back(), "dir\\noext");  // the name as the directory holds it
}

TEST_F(Tree, PatternWithoutDirectoryPartSearchesCurrentDirectory) {
  ASSERT_EQ(chdir("dir"), 0);
  EXPECT_EQ(collect_files("*.*", &list_, 0), 3);
  EXPECT_EQ(sorted_paths(), (Paths{"a.txt", "c.c", "noext"}));
}

#ifdef _WIN32
// A drive's colon ends the directory part and gets a backslash: "C:users" searches the root of C:,
// not the current directory on that drive (the tree, which holds no "users").
TEST_F(Tree, DriveColonSearchesTheDriveRoot) {
  std::string drive = root_.substr(0, 2);
  ASSERT_EQ(drive[1], ':');
  EXPECT_EQ(collect_files((drive + "users").c_str(), &list_, kCollectDirs), 1);
  EXPECT_EQ(paths(), Paths{drive + "\\users"});
}
#endif

TEST_F(Tree, SlashEndedDirectoryPartGetsNoSecondSeparator) {
  EXPECT_EQ(collect_files("dir/*.c", &list_, kCollectRecurse), 1);
  EXPECT_EQ(paths(), Paths{"dir/c.c"});
}

TEST_F(Tree, RecursionListsSubdirectoriesWhereTheyAreMet) {
  EXPECT_EQ(collect_files("dir\\*.txt", &list_, kCollectRecurse), 3);
  EXPECT_EQ(sorted_paths(), (Paths{"dir\\a.txt", "dir\\sub\\b.txt", "dir\\sub\\deep\\d.txt"}));
  // Everything below sub sits together, in the place where sub was met.
  EXPECT_EQ(abs(index_of("dir\\sub\\b.txt") - index_of("dir\\sub\\deep\\d.txt")), 1);
}

// The platform's own enumeration of a directory (prefix ends with "\\") without "." and "..": the
// order collect_files must keep. The tree of the test below holds no hidden entries.
std::vector<std::pair<std::string, bool>> enumeration(const std::string& prefix) {
  std::vector<std::pair<std::string, bool>> out;
  const char* name;
  unsigned attrs;
  DirScan* scan = dir_open((prefix + "*.*").c_str(), &name, &attrs);
  for (int more = scan != nullptr; more; more = dir_next(scan, &name, &attrs))
    if (strcmp(name, ".") && strcmp(name, "..")) out.push_back({name, (attrs & kEntryDir) != 0});
  if (scan) dir_close(scan);
  return out;
}

// What "*.*" collects below prefix: every entry in enumeration order, a subdirectory's contents at
// the point where it is met, and with kCollectDirs the subdirectory itself right after them.
void expected_walk(const std::string& prefix, bool dirs, std::vector<std::string>* out) {
  for (auto& entry : enumeration(prefix)) {
    if (entry.second) expected_walk(prefix + entry.first + "\\", dirs, out);
    if (!entry.second || dirs) out->push_back(prefix + entry.first);
  }
}

TEST_F(Tree, RecursionKeepsTheEnumerationOrder) {
  for (int i = 0; i < 8; i++) {
    std::string n = std::to_string(i);
    make_file("dir/f" + n);
    make_dir("dir/s" + n);
    make_file("dir/s" + n + "/in" + n);
  }
  for (int dirs = 0; dirs < 2; dirs++) {
    Paths expected;
    expected_walk("dir\\", dirs, &expected);
    release_file_list(&list_);
    EXPECT_EQ(collect_files("dir\\*.*", &list_, kCollectRecurse | (dirs ? kCollectDirs : 0)), static_cast<int>(expected.size()));
    EXPECT_EQ(paths(), expected) << (dirs ? "kCollectDirs" : "files only");
  }
}

TEST_F(Tree, DirectoriesComeAfterTheirContents) {
  EXPECT_EQ(collect_files("dir\\*.*", &list_, kCollectRecurse | kCollectDirs), 7);
  EXPECT_LT(index_of("dir\\sub\\deep\\d.txt"), index_of("dir\\sub\\deep"));
  EXPECT_LT(index_of("dir\\sub\\deep"), index_of("dir\\sub"));
  EXPECT_LT(index_of("dir\\sub\\b.txt"), index_of("dir\\sub"));
  EXPECT_GE(index_of("dir\\sub"), 0);
  release_file_list(&list_);
  EXPECT_EQ(collect_files("dir\\s*", &list_, kCollectDirs), 1);  // kCollectDirs alone: matching directories
  EXPECT_EQ(paths(), Paths{"dir\\sub"});
}

TEST_F(Tree, HiddenAndSystemEntriesAreNeverCollected) {
  make_hidden("dir", "h.txt");
  make_hidden("dir/sub", "s.txt", true);
  make_dir("dir/sub/.hd");  // natively hidden by its name; under Windows by its attribute
#ifdef _WIN32
  SetFileAttributesA("dir\\sub\\.hd", FILE_ATTRIBUTE_HIDDEN);
#endif
  make_file("dir/sub/.hd/in.txt");
  EXPECT_EQ(collect_files("dir\\*.*", &list_, kCollectRecurse | kCollectDirs), 7);
  EXPECT_EQ(index_of("dir\\sub\\.hd\\in.txt"), -1);  // a hidden directory is not searched
}

TEST_F(Tree, DirectoryLinksAreFollowedUnlessNoLinks) {
  make_dir("out");
  make_file("out/o.txt");
  make_dir_link("dir/ln", "out");
  EXPECT_EQ(collect_files("dir\\*.txt", &list_, kCollectRecurse), 4);
  EXPECT_GE(index_of("dir\\ln\\o.txt"), 0);
  release_file_list(&list_);
  EXPECT_EQ(collect_files("dir\\*.*", &list_, kCollectRecurse | kCollectDirs | kCollectNoLinks), 7);
  EXPECT_EQ(index_of("dir\\ln\\o.txt"), -1);
  EXPECT_EQ(index_of("dir\\ln"), -1);  // neither searched nor listed
}

TEST_F(Tree, UniqueIgnoresCaseAndKeepsTheFirst) {
  EXPECT_EQ(collect_files("dir\\*.txt", &list_, kCollectUnique | kCollectRecurse), 3);
  EXPECT_EQ(collect_files("dir\\*.txt", &list_, kCollectUnique | kCollectRecurse), 0);
  EXPECT_EQ(collect_files("DIR\\*.TXT", &list_, kCollectUnique), 0);
  EXPECT_EQ(collect_files("dir\\*.*", &list_, kCollectUnique), 2);
  EXPECT_EQ(list_.count, 5);
  // Entries appended without kCollectUnique (duplicates included) count for a later unique test.
  release_file_list(&list_);
  EXPECT_EQ(collect_files("dir\\*.c", &list_, 0), 1);
  EXPECT_EQ(collect_files("dir\\*.c", &list_, 0), 1);
  EXPECT_EQ(collect_files("Dir\\C.C", &list_, kCollectUnique), 0);
  EXPECT_EQ(list_.count, 2);
}

TEST_F(Tree, UnsearchableAndOverlongPatternsAddNothing) {
  EXPECT_EQ(collect_files("missing\\*.*", &list_, kCollectRecurse), 0);
  std::string longdir(1100, 'x');
  EXPECT_EQ(collect_files((longdir + "\\*.*").c_str(), &list_, 0), 0);
  EXPECT_EQ(collect_files((longdir + "*.*").c_str(), &list_, 0), 0);  // a long name part
  EXPECT_EQ(list_.count, 0);
}

TEST_F(Tree, ReleaseEmptiesTheList) {
  ASSERT_EQ(collect_files("dir\\*.*", &list_, kCollectUnique | kCollectRecurse), 5);
  release_file_list(&list_);
  EXPECT_EQ(list_.count, 0);
  EXPECT_EQ(list_.capacity, 0);
  EXPECT_EQ(list_.items, nullptr);
  EXPECT_EQ(collect_files("dir\\*.*", &list_, kCollectUnique | kCollectRecurse), 5);  // the index starts afresh
}

// The hash index must give exactly what comparing with every entry gives: random patterns in mixed
// case over a wider tree, collected with kCollectUnique, against plain collection plus the linear rule.
TEST_F(Tree, UniqueIndexAgreesWithTheLinearRule) {
  const char* dirs[] = {"w", "w/a", "w/b", "w/a/c"};
  for (const char* d : dirs) {
    make_dir(d);
    for (int i = 0; i < 40; i++) make_file(std::string(d) + "/f" + std::to_string(i) + (i % 3 ? ".txt" : ".dat"));
  }
  const char* patterns[] = {"w\\*.txt", "W\\A\\*.*", "w\\f1*", "w\\a\\C\\*.DAT", "w\\*.*", "w\\B\\f?.txt"};
  std::vector<std::string> expected;
  srand(7);
  for (int round = 0; round < 60; round++) {
    const char* pattern = patterns[rand() % 6];
    int flags = kCollectUnique | (rand() % 2 ? kCollectRecurse : 0);
    FileList plain{};
    collect_files(pattern, &plain, flags & ~kCollectUnique);
    int gained = 0;
    for (int i = 0; i < plain.count; i++) {
      bool seen = false;
      for (const std::string& e : expected) seen = seen || strcasecmp(e.c_str(), plain.items[i].path) == 0;
      if (!seen) expected.push_back(plain.items[i].path), gained++;
    }
    release_file_list(&plain);
    ASSERT_EQ(collect_files(pattern, &list_, flags), gained) << pattern;
  }
  EXPECT_EQ(paths(), expected);
}

TEST(PathDirLength, SplitsAtTheLastSeparatorOrTheDriveColon) {
  EXPECT_EQ(path_dir_length("src\\lib\\*.c"), 8);
  EXPECT_EQ(path_dir_length("src/lib\\x/*.c"), 10);
  EXPECT_EQ(path_dir_length("C:*.c"), 2);
  EXPECT_EQ(path_dir_length("*.c"), 0);
  EXPECT_EQ(path_dir_length(""), 0);
}

}  // namespace
