// ole32_test.cpp -- the placeholders fail in order, write nothing and remove their arguments.
#include "kitdll.h"
#include "stdcall.h"
#include <gtest/gtest.h>

namespace {

struct Case {
  const char* name;
  unsigned ordinal;
  // How many 32-bit arguments the call passes; a row above 3 would overrun args in the test.
  unsigned words;
  uint32_t answer;
};

const Case kCases[] = {
    {"CLSIDFromString", 1, 2, 0x80004001u},   // E_NOTIMPL
    {"IIDFromString", 2, 2, 0x80004001u},
    {"StringFromGUID2", 3, 3, 0},             // no characters written
};

TEST(Ole32, PlaceholdersFailInOrder) {
  HMODULE m = load_kit_dll("kit_ole32.dll");
  ASSERT_NE(m, nullptr);
  const wchar_t text[] = L"{00000000-0000-0000-C000-000000000046}";
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const void* fn = kit_proc<const void*>(m, c.name);
    ASSERT_NE(fn, nullptr);
    // Name and ordinal must lead to one address, since programs may import by either.
    EXPECT_EQ(fn, kit_proc<const void*>(m, c.ordinal));
    unsigned char guid[16];
    wchar_t buffer[40];
    // Both fills are nonzero, so even a function that merely cleared its output would be caught
    // below.
    memset(guid, 0x5A, sizeof guid);
    wmemset(buffer, L'#', 40);
    uint32_t args[3];
    // StringFromGUID2 takes the identifier first; the parsers take text first and leave args[2]
    // unset, as words is 2.
    if (c.ordinal == 3) {
      args[0] = reinterpret_cast<uint32_t>(guid);
      args[1] = reinterpret_cast<uint32_t>(buffer);
      args[2] = 40;
    } else {
      args[0] = reinterpret_cast<uint32_t>(text);
      args[1] = reinterpret_cast<uint32_t>(guid);
    }
    // Starts nonzero so that the check for 0 fails if the call never sets it.
    int32_t left = -1;
    EXPECT_EQ(kit_call_stdcall(fn, args, c.words, &left), c.answer);
    EXPECT_EQ(left, 0);
    for (unsigned char b : guid) EXPECT_EQ(b, 0x5A);
    for (wchar_t w : buffer) EXPECT_EQ(w, L'#');
  }
  EXPECT_TRUE(FreeLibrary(m));
}

}  // namespace
