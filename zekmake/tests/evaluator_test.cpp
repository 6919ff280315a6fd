// evaluator_test.cpp -- the tokenizer, unquote and the expression engine, in-process.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/evaluator.h"
#include "core/values.h"

namespace {

// Cuts text completely: "token|separator" per call.
std::vector<std::string> cut_all(const char* text, const char* seps, bool quote_aware) {
  std::vector<std::string> parts;
  next_token(nullptr, nullptr, false, nullptr);
  const char* sep = nullptr;
  while (char* t = next_token(text, seps, quote_aware, &sep)) parts.push_back(std::string(t) + "|" + sep);
  return parts;
}

}  // namespace

TEST(Tokenizer, LongestSeparatorQuotesAndEnd) {
  const char* seps = "=\x07==\x07<\x07<=\x07(";
  EXPECT_EQ(cut_all("a==b<=c", seps, false), (std::vector<std::string>{"a|==", "b|<=", "c|"}));
  EXPECT_EQ(cut_all("a=(b", seps, false), (std::vector<std::string>{"a|=", "|(", "b|"}));
  // A trailing separator gives no empty token after it.
  EXPECT_EQ(cut_all("a=", seps, false), (std::vector<std::string>{"a|="}));
  // Quote-aware: separators inside quotes do not cut; a doubled quote stays inside the run.
  EXPECT_EQ(cut_all("'a=b'=c", seps, true), (std::vector<std::string>{"'a=b'|=", "c|"}));
  EXPECT_EQ(cut_all("'it''s=x'=c", seps, true), (std::vector<std::string>{"'it''s=x'|=", "c|"}));
  EXPECT_EQ(cut_all("'a=b'=c", seps, false), (std::vector<std::string>{"'a|=", "b'|=", "c|"}));
  // A text that ends inside a quoted run, or right after it, gives nothing more.
  EXPECT_EQ(cut_all("x='ab", seps, true), (std::vector<std::string>{"x|="}));
  EXPECT_EQ(cut_all("x='ab'", seps, true), (std::vector<std::string>{"x|="}));
}

TEST(Tokenizer, UnquoteAndTrim) {
  struct Row {
    const char* token;
    const char* text;
  };
  const Row rows[] = {{"''", ""}, {"'abc'", "abc"}, {"'a''b'", "a'b"}, {"'ab'cd", "abcd"}, {"''''", "''"}};
  for (const Row& r : rows) {
    Value v{};
    unquote(r.token, v);
    EXPECT_EQ(v.kind, KIND_STRING);
    EXPECT_STREQ(v.data.s, r.text) << r.token;
  }
  char text[] = " \t x y \r\n";
  trim_right(text);
  trim_left(text);
  EXPECT_STREQ(text, "x y");
}

TEST(Engine, ResultsAndKinds) {
  struct Row {
    const char* expression;
    uint32_t kind;
    int32_t i;
    double f;
    const char* s;
  };
  const Row rows[] = {
      {"1+2*3", KIND_INT, 7, 0, ""},
      {"(1+2)*3", KIND_INT, 9, 0, ""},
      {"7-2-1", KIND_INT, 4, 0, ""},
      {"2*-3", KIND_INT, -6, 0, ""},
      {"!0", KIND_INT, 1, 0, ""},
      {"- -4", KIND_INT, 4, 0, ""},
      {"1.5e3", KIND_FLOAT, 0, 1500.0, ""},
      {"7.0/2", KIND_FLOAT, 0, 3.5, ""},
      {"'ab'+'cd'", KIND_STRING, 0, 0, "abcd"},
      {"strlen('a,b')", KIND_INT, 3, 0, ""},
      {"", KIND_INT, 0, 0, ""},
      {"1,2", KIND_INT, 1, 0, ""},   // a comma outside any call is never reduced
  };
  for (const Row& r : rows) {
    Value v{};
    ASSERT_EQ(eval(r.expression, v), 1) << r.expression;
    EXPECT_EQ(v.kind, r.kind) << r.expression;
    if (r.kind == KIND_INT) {
      EXPECT_EQ(v.data.i, r.i) << r.expression;
    } else if (r.kind == KIND_FLOAT) {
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
