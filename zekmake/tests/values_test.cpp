// values_test.cpp -- the variable table, arrays, references and conversions, in-process.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/reader.h"
#include "core/statements.h"
#include "core/values.h"

namespace {

Value int_value(int32_t i) {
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
  int a = add_var("u_a", int_value(1));
  ASSERT_GE(a, 0);
  EXPECT_EQ(add_var("u_a", text_value("x")), a);   // overwritten: kind and data
  Value* v = find_var("u_a", false);
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->kind, Kind::string);
  EXPECT_STREQ(v->data.s, "x");
  EXPECT_STREQ(v->name, "u_a");

  int e = add_var("u_arr[0]", int_value(0));
  Value renamed = int_value(9);
  set_name(renamed, "other");
  EXPECT_EQ(add_var("u_arr", renamed), e);           // the bare name stores into element 0
  EXPECT_STREQ(find_var("u_arr", false)->name, "u_arr[0]");
  EXPECT_EQ(find_var("u_arr[0]", false)->data.i, 9);
}

TEST(Values, ArrayElementsAreMadeOnLookupWithCreate) {
  ASSERT_GE(add_var("u_s[0]", text_value("zero")), 0);
  EXPECT_EQ(find_var("u_s[3]", false), nullptr);
  EXPECT_EQ(find_element("u_s", 3), nullptr);
  Value* made = find_var("u_s[3]", true);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->kind, Kind::string);
  EXPECT_STREQ(made->data.s, "");
  EXPECT_EQ(find_element("u_s", 3), find_var("u_s[3]", false));
  EXPECT_EQ(find_element("u_s[7]", 0), find_var("u_s[0]", false));   // the base name ends at "["
  EXPECT_EQ(find_element("u_s", 4), nullptr);
  EXPECT_EQ(find_var("u_nothing[1]", true), nullptr);                  // no element 0: no array

  // The new element takes the kind element 0 has now.
  add_var("u_s", int_value(5));
  Value* later = find_var("u_s[4]", true);
  ASSERT_NE(later, nullptr);
  EXPECT_EQ(later->kind, Kind::integer);
  EXPECT_EQ(later->data.i, 0);
}

TEST(Values, ReferencesSurviveTableGrowth) {
  ASSERT_GE(add_var("u_ref", int_value(1)), 0);
  Value ref{};
  ASSERT_EQ(resolve_operand("&u_ref", ref), Status::DONE);
  EXPECT_EQ(ref.kind, Kind::integer);
  for (int i = 0; i < 100; ++i) add_var(("u_grow" + std::to_string(i)).c_str(), int_value(i));
  Value* target = ref_target(ref);
  ASSERT_NE(target, nullptr);
  EXPECT_STREQ(target->name, "u_ref");
  EXPECT_EQ(ref_target(int_value(0)), nullptr);    // small integers designate nothing
  EXPECT_EQ(ref_target(int_value(-1)), nullptr);
  EXPECT_EQ(ref_target(text_value("u_ref")), nullptr);
  Value ref_plus = ref;
  ref_plus.data.i += 1000000;
  EXPECT_EQ(ref_target(ref_plus), nullptr);
  EXPECT_EQ(resolve_operand("&u_missing", ref), Status::FAILED);
}

TEST(Values, DeclareListAndLimits) {
  char list[] = "deffloat u_d1 u_d2  u_d3";
  EXPECT_EQ(process_line(list), 1);
  for (const char* name : {"u_d1", "u_d2", "u_d3"}) {
    Value* v = find_var(name, false);
    ASSERT_NE(v, nullptr) << name;
    EXPECT_EQ(v->kind, Kind::floating);
  }
  char arrays[] = "defstra u_da";
  EXPECT_EQ(process_line(arrays), 1);
  EXPECT_NE(find_var("u_da[0]", false), nullptr);
  EXPECT_EQ(find_var("u_da", false), find_var("u_da[0]", false));

  std::string longest(31, 'L'), too_long(32, 'L');
  EXPECT_GE(add_var(longest.c_str(), int_value(1)), 0);
  EXPECT_LT(add_var(too_long.c_str(), int_value(1)), 0);
  EXPECT_EQ(fatal_flag, 0);   // refused, not a memory failure
  std::string array29 = "definta " + std::string(29, 'A');   // with "[0]" that is 32 characters
  char* text = &array29[0];
  EXPECT_EQ(process_line(text), 0);
}

TEST(Values, SettersCutAtTheLimits) {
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
