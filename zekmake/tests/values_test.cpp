// values_test.cpp -- the variable table, arrays, references and conversions, in-process.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/reader.h"
#include "core/statements.h"
#include "core/values.h"
#include "test_context.h"

namespace {

Value int_value(int32_t i) {
  // The empty braces zero the value first, so any field set_int leaves alone, such as the name,
  // does not hold garbage.
  Value v{};
  set_int(v, i);
  return v;
}

Value text_value(const char* s) {
  Value v{};
  set_text(v, s);
  return v;
}

}  // namespace

TEST(Values, AddVarOverwritesTheFirstOfNameOrElementZero) {
  TestContext cx;
  int a = add_var_index(cx, "u_a", int_value(1));
  ASSERT_GE(a, 0);
  EXPECT_EQ(add_var_index(cx, "u_a", text_value("x")), a);   // overwritten: kind and data
  Value* v = find_var(cx, "u_a", false);
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->kind, Kind::string);
  EXPECT_STREQ(v->data.s, "x");
  EXPECT_STREQ(v->name, "u_a");

  int e = add_var_index(cx, "u_arr[0]", int_value(0));
  Value renamed = int_value(9);
  set_name(renamed, "other");
  EXPECT_EQ(add_var_index(cx, "u_arr", renamed), e);           // the bare name stores into element 0
  EXPECT_STREQ(find_var(cx, "u_arr", false)->name, "u_arr[0]");
  EXPECT_EQ(find_var(cx, "u_arr[0]", false)->data.i, 9);
}

TEST(Values, ArrayElementsAreMadeOnLookupWithCreate) {
  TestContext cx;
  ASSERT_EQ(add_var(cx, "u_s[0]", text_value("zero")), Status::done);
  EXPECT_EQ(find_var(cx, "u_s[3]", false), nullptr);
  EXPECT_EQ(find_element(cx, "u_s", 3), nullptr);
  Value* made = find_var(cx, "u_s[3]", true);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->kind, Kind::string);
  EXPECT_STREQ(made->data.s, "");
  EXPECT_EQ(find_element(cx, "u_s", 3), find_var(cx, "u_s[3]", false));
  EXPECT_EQ(find_element(cx, "u_s[7]", 0), find_var(cx, "u_s[0]", false));   // the base name ends at "["
  EXPECT_EQ(find_element(cx, "u_s", 4), nullptr);
  EXPECT_EQ(find_var(cx, "u_nothing[1]", true), nullptr);                  // no element 0: no array

  // The new element takes the kind element 0 has now.
  add_var_index(cx, "u_s", int_value(5));
  Value* later = find_var(cx, "u_s[4]", true);
  ASSERT_NE(later, nullptr);
  EXPECT_EQ(later->kind, Kind::integer);
  EXPECT_EQ(later->data.i, 0);
}

TEST(Values, ReferencesSurviveTableGrowth) {
  TestContext cx;
  ASSERT_EQ(add_var(cx, "u_ref", int_value(1)), Status::done);
  Value ref{};
  ASSERT_EQ(resolve_operand(cx, "&u_ref", ref), Status::done);
  EXPECT_EQ(ref.kind, Kind::integer);
  for (int i = 0; i < 100; ++i) add_var_index(cx, ("u_grow" + std::to_string(i)).c_str(), int_value(i));
  Value* target = ref_target(cx, ref);
  ASSERT_NE(target, nullptr);
  EXPECT_STREQ(target->name, "u_ref");
  EXPECT_EQ(ref_target(cx, int_value(0)), nullptr);    // small integers designate nothing
  EXPECT_EQ(ref_target(cx, int_value(-1)), nullptr);
  EXPECT_EQ(ref_target(cx, text_value("u_ref")), nullptr);
  Value ref_plus = ref;
  ref_plus.data.i += 1000000;
  EXPECT_EQ(ref_target(cx, ref_plus), nullptr);
  EXPECT_EQ(resolve_operand(cx, "&u_missing", ref), Status::failed);
}

TEST(Values, DeclareListAndLimits) {
  TestContext cx;
  char list[] = "deffloat u_d1 u_d2  u_d3";
  EXPECT_EQ(process_line(cx, list), Status::done);
  for (const char* name : {"u_d1", "u_d2", "u_d3"}) {
    Value* v = find_var(cx, name, false);
    ASSERT_NE(v, nullptr) << name;
    EXPECT_EQ(v->kind, Kind::floating);
  }
  char arrays[] = "defstra u_da";
  EXPECT_EQ(process_line(cx, arrays), Status::done);
  EXPECT_NE(find_var(cx, "u_da[0]", false), nullptr);
  EXPECT_EQ(find_var(cx, "u_da", false), find_var(cx, "u_da[0]", false));

  std::string longest(31, 'L'), too_long(32, 'L');
  EXPECT_EQ(add_var(cx, longest.c_str(), int_value(1)), Status::done);
  EXPECT_EQ(add_var(cx, too_long.c_str(), int_value(1)), Status::failed);
  std::string array29 = "definta " + std::string(29, 'A');   // with "[0]" that is 32 characters
  char* text = &array29[0];
  EXPECT_EQ(process_line(cx, text), Status::failed);
}

TEST(Values, SettersCutAtTheLimits) {
  TestContext cx;
  Value v{};
  std::string big(600, 'b');
  set_text(v, big.c_str());
  EXPECT_EQ(text_length(v), 511u);
  EXPECT_EQ(v.data.s[511], 0);
  set_name(v, std::string(40, 'n').c_str());
  EXPECT_EQ(std::strlen(v.name), 31u);
  Value copy{};
  copy_value(copy, v);
  EXPECT_EQ(text_length(copy), 511u);
  EXPECT_STREQ(copy.name, v.name);
}

TEST(Values, Conversions) {
  TestContext cx;
  struct Row {
    Value v;
    int32_t as_int;
    double as_float;
  };
  Value f{}, g{}, nan{}, huge{};
  set_float(f, 2.9);
  set_float(g, -2.9);
  set_float(nan, __builtin_nan(""));
  set_float(huge, 1e20);
  const Row rows[] = {
      {int_value(-7), -7, -7.0},
      {f, 2, 2.9},
      {g, -2, -2.9},
      {huge, 2147483647, 1e20},
      {text_value("12"), 0, 0.0},   // a string is no number: the operators test kinds first
  };
  for (const Row& r : rows) {
    EXPECT_EQ(to_int(r.v), r.as_int);
    EXPECT_EQ(to_float(r.v), r.as_float);
  }
  EXPECT_EQ(to_int(nan), 0);
  EXPECT_EQ(truncate_to_int(-1e20), INT32_MIN);
}
