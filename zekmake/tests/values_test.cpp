// values_test.cpp -- the variable table, arrays, references and conversions, in-process.
#include <gtest/gtest.h>

#include "core/values.h"

TEST(Values, Smoke) {
  Value v{};
  set_int(v, 5);
  EXPECT_GE(add_var("smoke", v), 0);
}
