// bstr_test.cpp -- BSTR block layout and the five string functions.
#include "oatest.h"

#include <gtest/gtest.h>

TEST(Bstr, BlockLayout) {
  const int before = heap_live_blocks();
  BSTR s = OA(SysAllocString)(u"abc");
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(heap_live_blocks(), before + 1);
  const int32_t* words = reinterpret_cast<const int32_t*>(s);
  EXPECT_EQ(words[-2], 1);  // reference count
  EXPECT_EQ(words[-1], 6);  // byte length
  EXPECT_EQ(s[3], 0);
  OA(SysFreeString)(s);
  EXPECT_EQ(heap_live_blocks(), before);
}
