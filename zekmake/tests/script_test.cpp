// script_test.cpp -- the language as scripts: rows of script, arguments, expected standard output
// (banner removed), standard error and exit code.
#include "script_runner.h"

#include <gtest/gtest.h>

TEST(Scripts, Smoke) {
  check_cases({
      {"writeln(1+2*3)\n", {}, "7\n", "", 0},
  });
}
