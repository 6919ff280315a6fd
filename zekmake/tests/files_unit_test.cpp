// files_unit_test.cpp -- the logic of the file groups, exec, make_tree and delete_tree over real
// trees and real child processes (zmchild), in both builds.
#include "builtins/filegroups.h"
#include "builtins/files.h"
#include <string.h>
#include "test_context.h"
#include "tree.h"

namespace {

using namespace tree;

struct ExpandRow {
  const char* command;
  const char* path;
  const char* line;  // nullptr: longer than kCommandMax
};

TEST(ExpandCommand, ReplacesEveryPlaceholderAndNothingElse) {
  const std::string at_limit = std::string(1019, 'x') + "$<";
  std::string long_places;
  for (int i = 0; i < 400; i++) long_places += "$<";
  const ExpandRow rows[] = {
      {"cc $<", "a.c", "cc a.c"},   {"$<$<", "x", "xx"},        {"a$b", "p", "a$b"},
      {"$", "p", "$"},              {"$$<", "p", "$p"},         {"<$ $", "p", "<$ $"},
      {"x $<", "", "x "},           {"$<<", "p", "p<"},         {long_places.c_str(), "abc", nullptr},
      {at_limit.c_str(), "abcde", nullptr},
  };
  for (const ExpandRow& r : rows) {
    char out[kCommandMax + 1];
    int ok = expand_command(r.command, r.path, out);
    EXPECT_EQ(ok, r.line != nullptr) << r.command;
    if (ok && r.line) {
      EXPECT_STREQ(out, r.line);
    }
  }
  char out[kCommandMax + 1];
  EXPECT_EQ(expand_command(at_limit.c_str(), "abcd", out), 1);  // exactly kCommandMax characters
  EXPECT_EQ(strlen(out), static_cast<size_t>(kCommandMax));
}

// ---- File groups ----------------------------------------------------------------------------------

class Groups : public TempTree {
 protected:
  void SetUp() override {
    TempTree::SetUp();
    for (const char* f : {"a.c", "b.c", "main.c", "note.txt"}) make_file(f);
    groups_reset(lib());
  }
  void TearDown() override {
    groups_release(lib());
    TempTree::TearDown();
  }
  TestContext cx;
  Library& lib() { return *cx.library; }
  // "name:skip" for every entry of a group, sorted (the order within a directory is the platform's).
  std::string marks(int group) {
    const FileList* g = &lib().groups[group];
    std::vector<std::string> rows;
    for (int i = 0; i < g->count; i++) rows.push_back(g->items[i].path + std::string(":") + std::to_string(g->items[i].skip));
    std::sort(rows.begin(), rows.end());
    std::string out;
    for (const std::string& r : rows) out += r + " ";
    return out;
  }
};

TEST_F(Groups, ReservedPatternFirstMarksItsFiles) {
  ASSERT_EQ(groups_add(lib(), 0, "#main.c"), Status::done);
  ASSERT_EQ(groups_add(lib(), 0, "*.c"), Status::done);
  EXPECT_EQ(marks(0), "a.c:0 b.c:0 main.c:1 ");
  groups_reset(lib());
  ASSERT_EQ(groups_add(lib(), 0, "*.c"), Status::done);
  ASSERT_EQ(groups_add(lib(), 0, "#main.c"), Status::done);  // already held: not added again, so not reserved
  EXPECT_EQ(marks(0), "a.c:0 b.c:0 main.c:0 ");
}

TEST_F(Groups, ExclusionKeepsAFileInTheFirstGroup) {
  groups_add(lib(), 1, "*.c");
  groups_add(lib(), 2, "*.c");
  EXPECT_EQ(marks(1), "a.c:0 b.c:0 main.c:0 ");
  EXPECT_EQ(marks(2), "a.c:1 b.c:1 main.c:1 ");
  EXPECT_EQ((&lib().excluded)->count, 3);
  EXPECT_NE(strcmp((&lib().excluded)->items[0].path, (&lib().groups[1])->items[0].path), 0);  // absolute
  groups_reset(lib());
  lib().exclusion_on = 0;
  groups_add(lib(), 1, "*.c");
  groups_add(lib(), 2, "*.c");
  EXPECT_EQ(marks(2), "a.c:0 b.c:0 main.c:0 ");
  EXPECT_EQ((&lib().excluded)->count, 0);
}

TEST_F(Groups, ClearKeepsTheExclusionList) {
  groups_add(lib(), 0, "*.c");
  release_file_list(&lib().groups[0]);
  EXPECT_EQ((&lib().groups[0])->count, 0);
  groups_add(lib(), 0, "*.c");
  EXPECT_EQ(marks(0), "a.c:1 b.c:1 main.c:1 ");
  groups_add(lib(), 0, "*.txt");
  EXPECT_EQ(marks(0), "a.c:1 b.c:1 main.c:1 note.txt:0 ");
}

#ifdef _WIN32
TEST_F(Groups, ExclusionComparesAbsolutePathsWithoutCase) {
  make_dir("Sub");
  make_file("Sub/x.c");
  groups_add(lib(), 1, "Sub\\*.c");
  ASSERT_EQ(chdir("Sub"), 0);
  groups_add(lib(), 2, "X.C");
  groups_add(lib(), 3, "..\\SUB\\x.c");
  EXPECT_EQ(marks(2), "x.c:1 ");
  EXPECT_EQ(marks(3), "..\\SUB\\x.c:1 ");
  EXPECT_EQ(chdir(".."), 0);
}
#endif

// ---- exec with real children ----------------------------------------------------------------------

std::string child_program() {
  // The child is looked for beside the test program and by its full path, since the tests run in a
  // temporary directory.
  char self[4096] = "";
#ifdef _WIN32
  GetModuleFileNameA(nullptr, self, sizeof self);
  *strrchr(self, '\\') = 0;
  return std::string(self) + "\\zmchild.exe";
#else
  // readlink does not end the text with a zero, so one byte is kept free for it.
  ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  self[n > 0 ? n : 0] = 0;
  *strrchr(self, '/') = 0;
  return std::string(self) + "/zmchild";
#endif
}

class Exec : public Groups {
 protected:
  void SetUp() override {
    Groups::SetUp();
    // The log lies in the tree the tests match against, so its name must not fit their patterns,
    // such as *.c.
    log_ = root_ + (root_.find('\\') != std::string::npos ? "\\" : "/") + "child.log";
    setenv_log(log_.c_str());
  }
  void TearDown() override {
    setenv_log("");
    Groups::TearDown();
  }
  // An empty value removes the variable on Windows, while setenv leaves it set to an empty text.
  static void setenv_log(const char* value) {
#ifdef _WIN32
    _putenv_s("ZMCHILD_LOG", value);
#else
    setenv("ZMCHILD_LOG", value, 1);
#endif
  }
  // The command lines the children recorded, sorted, without their directories.
  std::vector<std::string> runs() const {
    std::vector<std::string> out;
    // No log exists until a child has run; that gives an empty list, which the tests for 'nothing
    // ran' use.
    FILE* f = fopen(log_.c_str(), "rb");
    char line[2048];
    while (f && fgets(line, sizeof line, f)) out.push_back(std::string(line, strcspn(line, "|")));
    if (f) fclose(f);
    std::sort(out.begin(), out.end());
    return out;
  }
  std::string log_;
};

TEST_F(Exec, RunsOncePerEntryThatIsNotSkipped) {
  groups_add(lib(), 0, "#main.c");
  groups_add(lib(), 0, "*.c");
  std::string child = child_program();
  ASSERT_EQ(groups_exec(cx, 0, (child + " 0 [$<]").c_str()), Status::done);
  EXPECT_EQ(runs(), (std::vector<std::string>{child + " 0 [a.c]", child + " 0 [b.c]"}));
}

TEST_F(Exec, NegativeGroupRunsOnceWithThePlaceholderKept) {
  std::string command = child_program() + " 0 \"$<\"";  // natively the log shows the words, unquoted
  EXPECT_EQ(groups_exec(cx, -1, command.c_str()), Status::done);
#ifdef _WIN32
  EXPECT_EQ(runs(), std::vector<std::string>{command});
#else
  EXPECT_EQ(runs(), std::vector<std::string>{child_program() + " 0 $<"});
#endif
}

TEST_F(Exec, StopsAtTheFirstNonZeroExitCode) {
  groups_add(lib(), 0, "*.c");
  EXPECT_EQ(groups_exec(cx, 0, (child_program() + " 3 $<").c_str()), Status::failed);
  EXPECT_EQ(runs().size(), 1u);
}

TEST_F(Exec, EmptyGroupsAndSkippedEntriesRunNothing) {
  EXPECT_EQ(groups_exec(cx, 5, (child_program() + " 3").c_str()), Status::done);  // empty: message, success
  groups_add(lib(), 1, "*.c");
  groups_add(lib(), 2, "*.c");
  EXPECT_EQ(groups_exec(cx, 2, (child_program() + " 3").c_str()), Status::done);  // every entry skipped
  EXPECT_EQ(groups_exec(cx, 16, "x"), Status::failed);
  EXPECT_TRUE(runs().empty());
}

TEST_F(Exec, OverlongCommandLineFailsBeforeRunning) {
  make_file(std::string(200, 'n') + ".c");
  groups_add(lib(), 0, "n*.c");
  std::string command = child_program() + " 0";
  for (int i = 0; i < 5; i++) command += " $<";
  EXPECT_EQ(groups_exec(cx, 0, command.c_str()), Status::failed);
  EXPECT_TRUE(runs().empty());
}

TEST_F(Exec, MissingProgramFails) {
  EXPECT_EQ(groups_exec(cx, -1, "zm-no-such-program-here 0"), Status::failed);
}

// ---- make_tree and delete_tree --------------------------------------------------------------------

class Trees : public TempTree {};

TEST_F(Trees, MakeTreeCreatesEveryLevel) {
  make_tree("base", "a\\b\\c");
  EXPECT_TRUE(exists("base/a/b/c"));
  make_tree("base\\", "x");  // no second backslash after the base
  EXPECT_TRUE(exists("base/x"));
  make_tree("m", "a/b");  // only "\" separates levels: m\a/b cannot be made without m\a
  EXPECT_TRUE(exists("m"));
  EXPECT_FALSE(exists("m/a"));
  make_tree(std::string(1000, 'L').c_str(), std::string(100, 'S').c_str());  // too long: nothing
  EXPECT_FALSE(exists(std::string(1000, 'L').substr(0, 200)));
}

#ifdef _WIN32
TEST_F(Trees, MakeTreeWithEmptyBaseStartsAtTheDriveRoot) {
  std::string name = "zmroot" + std::to_string(GetCurrentProcessId());
  ASSERT_EQ(root_.compare(1, 2, ":\\"), 0);
  make_tree("", (name + "\\a").c_str());
  std::string made = root_.substr(0, 3) + name;
  EXPECT_TRUE(exists(made + "\\a"));
  remove_tree(made);
}
#endif

TEST_F(Trees, DeleteTreeKeepsHiddenFilesAndNeverLeavesTheTree) {
  make_dir("out");
  make_file("out/o.txt");
  make_dir("void");  // an empty target: removing a link to it must not remove it
  for (const char* d : {"d", "d/sub", "d/sub/deep", "d/empty", "d/keep"}) make_dir(d);
  for (const char* f : {"d/a.txt", "d/noext", "d/sub/b.txt", "d/sub/deep/c.txt"}) make_file(f);
  std::string hidden = make_hidden("d/keep", "h.txt");
  // delete_tree must take a link away without going through it: out/o.txt proves that it did not
  // descend, and void, being empty, that it did not remove the target as a folder.
  make_dir_link("d/ln", "out");
  make_dir_link("d/sub/lv", "void");
  make_dir_link("top", "void");
  delete_tree("d");
  EXPECT_TRUE(exists("out/o.txt"));
  EXPECT_TRUE(exists("void"));
  EXPECT_TRUE(exists("d/keep/" + hidden));
  for (const char* gone : {"d/a.txt", "d/noext", "d/sub/b.txt", "d/sub/deep", "d/empty"})
    EXPECT_FALSE(exists(gone)) << gone;
  delete_tree("top");  // a link itself: never what it points to
  EXPECT_TRUE(exists("void"));
  make_dir("e");
  make_dir("e/f");
  make_file("e/f/g");
  delete_tree("e\\");
  EXPECT_FALSE(exists("e"));
  delete_tree(std::string(600, 'x').c_str());  // overlong: nothing, no overrun
}

}  // namespace
