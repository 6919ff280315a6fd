// examples_test.cpp -- the scripts of examples/ run to their end with the output they document.
#include <gtest/gtest.h>

#include "script_runner.h"

namespace {

std::string example(const char* name) { return read_text(std::string(EXAMPLES_DIR) + "/" + name); }

}  // namespace

TEST(Examples, Tour) {
  std::string script = example("tour.zek");
  // An empty script stops the test here, since the check for absent text at the end would pass on
  // no output at all.
  ASSERT_FALSE(script.empty());
  ScriptRun r = run_script(script);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.code, 0);
  // Each fragment may stand anywhere in the output, so order and other text go unchecked; only "6
  // * 7 = 42" and "TOUR" must be on adjacent lines.
  for (const char* line : {"count=7 ratio=3.500000 name=zekmake (7 characters)\n", "1 + 2 + ... + 10 = 55\n",
                           "edited in place: Lib\\main.c   character 4: m\n", "6 * 7 = 42\nTOUR\n",
                           "== exit ends the script here, with exit code 0\n"}) {
    EXPECT_NE(r.out.find(line), std::string::npos) << line;
  }
  // An exit code of 0 alone would not show that exit stopped the script, so text it must not reach
  // is looked for too.
  EXPECT_EQ(r.out.find("never printed"), std::string::npos);
}

TEST(Examples, Build) {
  std::string script = example("build.zek");
  ASSERT_FALSE(script.empty());
  ScriptOptions o;
  o.args = {"-v"};
  ScriptRun r = run_script(script, o);
  // Compared whole, so line order counts: of 4 sources, 3 give objects to link and notes.txt is
  // the 1 skipped.
  EXPECT_EQ(r.out,
            "building 4 sources\n"
            "  compile src\\main.c -> obj\\main.obj\n"
            "    cc -c \"src\\main.c\" -o \"obj\\main.obj\"\n"
            "  compile src\\parse.c -> obj\\parse.obj\n"
            "    cc -c \"src\\parse.c\" -o \"obj\\parse.obj\"\n"
            "  compile src\\eval.cpp -> obj\\eval.obj\n"
            "    cc -c \"src\\eval.cpp\" -o \"obj\\eval.obj\"\n"
            "  skipped src\\notes.txt (not a C source)\n"
            "  link 3 objects -> app.exe\n"
            "done: 3 compiled, 1 skipped\n");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.code, 0);
}
