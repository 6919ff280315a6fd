// evaluator_test.cpp -- the tokenizer and the expression engine, in-process.
#include <gtest/gtest.h>

#include "core/evaluator.h"

TEST(Evaluator, Smoke) {
  Value v{};
  ASSERT_EQ(eval("1+2*3", v), 1);
  EXPECT_EQ(v.data.i, 7);
}
