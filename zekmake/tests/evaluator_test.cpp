// evaluator_test.cpp -- the tokenizer, unquote and the expression engine, in-process.
#include <gtest/gtest.h>

#include "core/evaluator.h"
#include "core/values.h"

// The tokenizer as eval meets it: the longest operator wins, quotes keep separators in.
TEST(Tokenizer, LongestSeparatorQuotesAndEnd) {
  struct Row {
    const char* expression;
    const char* text;   // the string result, or nullptr for the integer int_result
    int32_t int_result;
  };
  const Row rows[] = {
      {"2==2<=1", nullptr, 1},       // "==" and "<=", never "=" twice or "<" then "="
      {"3!=2>=1", nullptr, 1},
      {"!0==1", nullptr, 1},
      {"'a=b'+'c'", "a=bc", 0},      // separators inside quotes do not cut
      {"'it''s=x'", "it's=x", 0},    // a doubled quote stays inside the run
      {"'(,)'+''", "(,)", 0},
  };
  for (const Row& r : rows) {
    Value v{};
    ASSERT_EQ(eval(r.expression, v), 1) << r.expression;
    if (r.text) {
      EXPECT_EQ(v.kind, Kind::string) << r.expression;
      EXPECT_STREQ(v.data.s, r.text) << r.expression;
    } else {
      EXPECT_EQ(v.kind, Kind::integer) << r.expression;
      EXPECT_EQ(v.data.i, r.int_result) << r.expression;
    }
  }
  Value v{};
  EXPECT_EQ(eval("'ab", v), 0);   // an unclosed quote fails the expression
}

TEST(Tokenizer, Unquote) {
  struct Row {
    const char* token;
    const char* text;
  };
  const Row rows[] = {{"''", ""}, {"'abc'", "abc"}, {"'a''b'", "a'b"}, {"'ab'cd", "abcd"}, {"''''", "''"}};
  for (const Row& r : rows) {
    Value v{};
    unquote(r.token, v);
    EXPECT_EQ(v.kind, Kind::string);
    EXPECT_STREQ(v.data.s, r.text) << r.token;
  }
}

TEST(Engine, ResultsAndKinds) {
  struct Row {
    const char* expression;
    Kind kind;
    int32_t i;
    double f;
    const char* s;
  };
  const Row rows[] = {
      {"1+2*3", Kind::integer, 7, 0, ""},
      {"(1+2)*3", Kind::integer, 9, 0, ""},
      {"7-2-1", Kind::integer, 4, 0, ""},
      {"2*-3", Kind::integer, -6, 0, ""},
      {"!0", Kind::integer, 1, 0, ""},
      {"- -4", Kind::integer, 4, 0, ""},
      {"1.5e3", Kind::floating, 0, 1500.0, ""},
      {"7.0/2", Kind::floating, 0, 3.5, ""},
      {"'ab'+'cd'", Kind::string, 0, 0, "abcd"},
      {"strlen('a,b')", Kind::integer, 3, 0, ""},
      {"", Kind::integer, 0, 0, ""},
      {"1,2", Kind::integer, 1, 0, ""},   // a comma outside any call is never reduced
  };
  for (const Row& r : rows) {
    Value v{};
    ASSERT_EQ(eval(r.expression, v), 1) << r.expression;
    EXPECT_EQ(v.kind, r.kind) << r.expression;
    if (r.kind == Kind::integer) {
      EXPECT_EQ(v.data.i, r.i) << r.expression;
    } else if (r.kind == Kind::floating) {
      EXPECT_EQ(v.data.f, r.f) << r.expression;
    } else {
      EXPECT_STREQ(v.data.s, r.s) << r.expression;
    }
  }
}

TEST(Engine, VariablesNamesAndAssignment) {
  Value zero{};
  set_int(zero, 0);
  ASSERT_GE(add_var("e_x", zero), 0);
  Value v{};
  ASSERT_EQ(eval("e_x = 5 < 2", v), 1);   // (e_x = 5) < 2
  EXPECT_EQ(find_var("e_x", false)->data.i, 5);
  ASSERT_EQ(eval("e_x", v), 1);
  EXPECT_STREQ(v.name, "e_x");             // an operand read from a variable carries its name
  ASSERT_EQ(eval("e_x + 1", v), 1);
  EXPECT_STREQ(v.name, "");

  Value elem{};
  set_text(elem, "");
  ASSERT_GE(add_var("e_arr[0]", elem), 0);
  ASSERT_EQ(eval("e_arr[e_x - 3] = 'two'", v), 1);
  EXPECT_STREQ(find_var("e_arr[2]", false)->data.s, "two");
  ASSERT_EQ(eval("e_arr[2]", v), 1);
  EXPECT_STREQ(v.name, "e_arr[2]");
  EXPECT_EQ(eval("e_nothing[1]", v), 0);
  EXPECT_EQ(eval("1 2", v), 0);
}

TEST(Engine, NestingLeavesTheStacksBalanced) {
  // Many evaluations, failing and succeeding, nested and flat: each leaves the engine as it found it.
  for (int round = 0; round < 50; ++round) {
    Value v{};
    EXPECT_EQ(eval("strlen(inttostr(strlen(inttostr(12345)) * 1000))", v), 1);
    EXPECT_EQ(v.data.i, 4);
    EXPECT_EQ(eval("strlen(inttostr(1/0))", v), 0);
    EXPECT_EQ(eval("((((1+(2*(3-(4)))))))", v), 1);
    EXPECT_EQ(v.data.i, -1);
  }
}
