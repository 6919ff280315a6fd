// advapi32_test.cpp -- the fixed registry answers, by name and by ordinal, with exact stack cleanup.
#include "kitdll.h"
#include "stdcall.h"
#include <gtest/gtest.h>

namespace {

struct Case {
  const char* name;
  unsigned ordinal;
  unsigned words;     // argument words the export removes
  uint32_t answer;
};

const Case kCases[] = {
    {"RegOpenKeyExA", 1, 5, 0},
    {"RegOpenKeyA", 2, 3, 0},
    {"RegQueryValueExA", 3, 6, 0xFFFFFFFFu},
    {"RegCloseKey", 4, 1, 0},
};

TEST(Advapi32, FixedAnswersAndStackCleanup) {
  HMODULE m = load_kit_dll("kit_advapi32.dll");
  ASSERT_NE(m, nullptr);
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const void* fn = kit_proc<const void*>(m, c.name);
    ASSERT_NE(fn, nullptr);
    EXPECT_EQ(fn, kit_proc<const void*>(m, c.ordinal));
    // Sentinel words in every pointer slot: nothing may be read through them or written to them.
    uint32_t sentinel[8] = {0xA5A5A5A5, 0xA5A5A5A5, 0xA5A5A5A5, 0xA5A5A5A5,
                            0xA5A5A5A5, 0xA5A5A5A5, 0xA5A5A5A5, 0xA5A5A5A5};
    uint32_t args[6];
    for (unsigned i = 0; i < 6; ++i) args[i] = reinterpret_cast<uint32_t>(&sentinel[i]);
    int32_t left = -1;
    EXPECT_EQ(kit_call_stdcall(fn, args, c.words, &left), c.answer);
    EXPECT_EQ(left, 0);
    for (uint32_t w : sentinel) EXPECT_EQ(w, 0xA5A5A5A5u);
    uint32_t nulls[6] = {};  // NULL everywhere is just as fine
    EXPECT_EQ(kit_call_stdcall(fn, nulls, c.words, &left), c.answer);
    EXPECT_EQ(left, 0);
  }
  EXPECT_TRUE(FreeLibrary(m));
}

}  // namespace
