// evaluator_test.cpp -- the tokenizer, unquote and the expression engine, in-process.
#include <gtest/gtest.h>

#include "core/evaluator.h"
#include "core/values.h"
#include "test_context.h"

// The tokenizer as eval meets it: the longest operator wins, quotes keep separators in.
TEST(Tokenizer, LongestSeparatorQuotesAndEnd) {
  TestContext cx;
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
    ASSERT_EQ(eval(cx, r.expression, v), Status::done) << r.expression;
    if (r.text) {
      EXPECT_EQ(v.kind, Kind::string) << r.expression;
      EXPECT_STREQ(v.data.s, r.text) << r.expression;
    } else {
      EXPECT_EQ(v.kind, Kind::integer) << r.expression;
      EXPECT_EQ(v.data.i, r.int_result) << r.expression;
    }
  }
  Value v{};
  EXPECT_EQ(eval(cx, "'ab", v), Status::failed);   // an unclosed quote fails the expression
}

TEST(Tokenizer, Unquote) {
  TestContext cx;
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
  TestContext cx;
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
    ASSERT_EQ(eval(cx, r.expression, v), Status::done) << r.expression;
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
  TestContext cx;
  Value zero{};
  set_int(zero, 0);
  ASSERT_EQ(add_var(cx, "e_x", zero), Status::done);
  Value v{};
  ASSERT_EQ(eval(cx, "e_x = 5 < 2", v), Status::done);   // (e_x = 5) < 2
  EXPECT_EQ(find_var(cx, "e_x", false)->data.i, 5);
  ASSERT_EQ(eval(cx, "e_x", v), Status::done);
  EXPECT_STREQ(v.name, "e_x");             // an operand read from a variable carries its name
  ASSERT_EQ(eval(cx, "e_x + 1", v), Status::done);
  EXPECT_STREQ(v.name, "");

  Value elem{};
  set_text(elem, "");
  ASSERT_EQ(add_var(cx, "e_arr[0]", elem), Status::done);
  ASSERT_EQ(eval(cx, "e_arr[e_x - 3] = 'two'", v), Status::done);
  EXPECT_STREQ(find_var(cx, "e_arr[2]", false)->data.s, "two");
  ASSERT_EQ(eval(cx, "e_arr[2]", v), Status::done);
  EXPECT_STREQ(v.name, "e_arr[2]");
  EXPECT_EQ(eval(cx, "e_nothing[1]", v), Status::failed);
  EXPECT_EQ(eval(cx, "1 2", v), Status::failed);
}

TEST(Engine, NestingLeavesTheStacksBalanced) {
  TestContext cx;
  // Many evaluations, failing and succeeding, nested and flat: each leaves the engine as it found it.
  for (int round = 0; round < 50; ++round) {
    Value v{};
    EXPECT_EQ(eval(cx, "strlen(inttostr(strlen(inttostr(12345)) * 1000))", v), Status::done);
    EXPECT_EQ(v.data.i, 4);
    EXPECT_EQ(eval(cx, "strlen(inttostr(1/0))", v), Status::failed);
    EXPECT_EQ(eval(cx, "((((1+(2*(3-(4)))))))", v), Status::done);
    EXPECT_EQ(v.data.i, -1);
  }
}
