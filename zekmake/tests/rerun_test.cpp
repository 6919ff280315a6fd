// rerun_test.cpp -- zekmake_main twice in one process: the second run starts as fresh as the first
// (variables, labels, the value stack, nested calls and file groups of the first are gone) and gives
// the same output and exit code.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "entry.h"

namespace {

struct Outcome {
  int code;
  std::string out;
};

Outcome run_in_process(const char* path) {
  char program[] = "zekmake";
  std::string script = path;
  char* argv[] = {program, &script[0], nullptr};
  testing::internal::CaptureStdout();
  int code = zekmake_main(2, argv);
  std::fflush(stdout);
  return Outcome{code, testing::internal::GetCapturedStdout()};
}

}  // namespace

TEST(Rerun, TwoRunsInOneProcessGiveTheSameResults) {
  const char* path = "rerun_test.zek";
  FILE* f = std::fopen(path, "w");
  ASSERT_NE(f, nullptr);
  // The script leaves everything behind that a run keeps: a variable, a label, values on the stack,
  // calls that never returned, a file group; it fails at its end, so a stale label or variable
  // would show in the second run.
  std::fputs("writeln(strlen('fresh'))\n"
             "push(1, 2, 3)\n"
             "F(3, '*.zek')\n"
             "defint v\n"
             "pop(&v)\n"
             "writeln(v)\n"
             "call('sub')\n"
             ":sub\n"
             "if (v == 3) call('sub2')\n"
             ":sub2\n"
             "v = 0\n"
             "writeln(undefined_here)\n", f);
  std::fclose(f);
  Outcome first = run_in_process(path);
  Outcome second = run_in_process(path);
  std::remove(path);
  EXPECT_EQ(first.code, 1);
  EXPECT_EQ(first.out, "zekmake  v0.4  by the dosxkit developers\n5\n3\n");
  EXPECT_EQ(second.code, first.code);
  EXPECT_EQ(second.out, first.out);
}
