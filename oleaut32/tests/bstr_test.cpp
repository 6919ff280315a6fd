// bstr_test.cpp -- the BSTR block layout and the five string functions, on the shared heap.
#include "oatest.h"

#include <string.h>

#include <thread>

#ifdef _WIN32
extern "C" {
__declspec(dllimport) void* __stdcall VirtualAlloc(void* at, unsigned long size, unsigned long type,
                                                   unsigned long protect);
__declspec(dllimport) int __stdcall VirtualFree(void* at, unsigned long size, unsigned long type);
}
#endif

namespace {

using Bstr = OaTest;

const int32_t* words_before(BSTR s) { return reinterpret_cast<const int32_t*>(s); }

// The kit's module answered, and its strings live in cellar's heap: one block per string.
TEST_F(Bstr, BlockLayoutInTheSharedHeap) {
  BSTR s = OA(SysAllocString)(u"abc");
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(heap_live_blocks(), 1);
  EXPECT_EQ(words_before(s)[-2], 1);  // reference count
  EXPECT_EQ(words_before(s)[-1], 6);  // twice the units
  EXPECT_EQ(memcmp(s, u"abc", 8), 0);  // units and the terminating zero
  EXPECT_EQ(OA(SysStringLen)(s), 3u);
  OA(SysFreeString)(s);
}

// Empty results are NULL strings; NULL reads as the empty string.
TEST_F(Bstr, EmptyIsNull) {
  EXPECT_EQ(OA(SysAllocString)(nullptr), nullptr);
  EXPECT_EQ(OA(SysAllocString)(u""), nullptr);
  EXPECT_EQ(OA(SysAllocStringLen)(u"abc", 0), nullptr);
  EXPECT_EQ(OA(SysAllocStringLen)(nullptr, 0), nullptr);
  EXPECT_EQ(OA(SysStringLen)(nullptr), 0u);
  OA(SysFreeString)(nullptr);
  EXPECT_EQ(heap_live_blocks(), 0);
}

TEST_F(Bstr, AllocLenKeepsEveryUnit) {
  const OLECHAR src[] = {u'a', 0, u'b', u'c'};
  BSTR s = OA(SysAllocStringLen)(src, 4);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(OA(SysStringLen)(s), 4u);
  EXPECT_EQ(memcmp(s, src, sizeof src), 0);
  EXPECT_EQ(s[4], 0);
  OA(SysFreeString)(s);

  BSTR blank = OA(SysAllocStringLen)(nullptr, 5);  // units left unset, length and terminator set
  ASSERT_NE(blank, nullptr);
  EXPECT_EQ(OA(SysStringLen)(blank), 5u);
  EXPECT_EQ(blank[5], 0);
  OA(SysFreeString)(blank);
}

// The length count reads several units at a time: every start alignment, every terminator lane,
// units whose halves look like zeros, and a terminator in the last unit before an unmapped page.
TEST_F(Bstr, AllocStringCountsUpToTheFirstZeroUnit) {
  alignas(16) OLECHAR buffer[64];
  for (unsigned start = 0; start < 8 * 2; ++start) {
    for (unsigned len = 0; len < 40; ++len) {
      const bool wide = start >= 8;  // units that look like zeros to a rough test, or plain text
      SCOPED_TRACE(testing::Message() << "start " << start % 8 << ", length " << len << ", wide " << wide);
      for (unsigned k = 0; k < 64; ++k)
        buffer[k] = static_cast<OLECHAR>(!wide ? u'a' + k % 26 : k % 3 ? 0x0100 * (k + 1) : 0x8000 + k);
      buffer[start % 8 + len] = 0;
      BSTR s = OA(SysAllocString)(buffer + start % 8);
      EXPECT_EQ(OA(SysStringLen)(s), len);
      if (len) {
        EXPECT_EQ(memcmp(s, buffer + start % 8, 2 * len + 2), 0);
      }
      OA(SysFreeString)(s);
    }
  }
#ifdef _WIN32
  const OLECHAR odd[] = {u'x', u'y', u'z', 0, u'w'};  // an odd address is counted unit by unit
  char bytes[16];
  memcpy(bytes + 1, odd, sizeof odd);
  BSTR s = OA(SysAllocString)(reinterpret_cast<const OLECHAR*>(bytes + 1));
  EXPECT_EQ(OA(SysStringLen)(s), 3u);
  OA(SysFreeString)(s);
  char* pages = static_cast<char*>(VirtualAlloc(nullptr, 8192, 0x2000, 1));  // reserved, no access
  ASSERT_NE(pages, nullptr);
  ASSERT_NE(VirtualAlloc(pages, 4096, 0x1000, 4), nullptr);                   // first page read-write
  for (unsigned len = 0; len < 12; ++len) {
    OLECHAR* text = reinterpret_cast<OLECHAR*>(pages + 4096) - len - 1;
    for (unsigned k = 0; k < len; ++k) text[k] = u'a';
    text[len] = 0;
    BSTR t = OA(SysAllocString)(text);
    EXPECT_EQ(OA(SysStringLen)(t), len);
    OA(SysFreeString)(t);
  }
  VirtualFree(pages, 0, 0x8000);
#endif
}

TEST_F(Bstr, LengthsBeyondThe32BitByteCountGiveNull) {
  const OLECHAR text[] = u"x";
  EXPECT_EQ(OA(SysAllocStringLen)(text, 0x40000000u), nullptr);
  EXPECT_EQ(OA(SysAllocStringLen)(text, 0xFFFFFFFFu), nullptr);
  EXPECT_EQ(heap_live_blocks(), 0);
}

struct ReallocCase {
  const char* what;
  const char16_t* old_text;  // nullptr: the variable starts NULL
  int from, len;             // source: old string + from (from < 0: the literal "new text")
  const char16_t* expected;  // nullptr: NULL result
};

const ReallocCase kRealloc[] = {
    {"replace", u"old", -1, 8, u"new text"},
    {"to empty releases the old string", u"old", -1, 0, nullptr},
    {"from NULL", nullptr, -1, 3, u"new"},
    {"first half of the old string", u"abcdef", 0, 3, u"abc"},
    {"second half of the old string", u"abcdef", 3, 3, u"def"},
};

TEST_F(Bstr, ReAllocStringLen) {
  for (const ReallocCase& c : kRealloc) {
    SCOPED_TRACE(c.what);
    BSTR s = OA(SysAllocString)(c.old_text);
    const OLECHAR* src = c.from < 0 ? u"new text" : s + c.from;
    EXPECT_EQ(OA(SysReAllocStringLen)(&s, src, c.len), -1);
    if (!c.expected) {
      EXPECT_EQ(s, nullptr);
    } else {
      ASSERT_NE(s, nullptr);
      ASSERT_EQ(OA(SysStringLen)(s), static_cast<uint32_t>(c.len));
      EXPECT_EQ(memcmp(s, c.expected, 2 * (c.len + 1)), 0);
    }
    EXPECT_EQ(heap_live_blocks(), s ? 1 : 0);  // the old string is gone
    OA(SysFreeString)(s);
  }
}

// A string whose count is 0 or below is never freed; a positive count is decremented.
TEST_F(Bstr, ReferenceCount) {
  for (int32_t count : {-1, 0}) {
    int32_t block[4] = {count, 2, 'x', 0};
    BSTR s = reinterpret_cast<BSTR>(&block[2]);
    OA(SysFreeString)(s);
    OA(SysFreeString)(s);
    EXPECT_EQ(block[0], count);
  }
  BSTR s = OA(SysAllocString)(u"shared");
  int32_t* count = const_cast<int32_t*>(words_before(s)) - 2;
  *count = 2;  // a second owner
  OA(SysFreeString)(s);
  EXPECT_EQ(*count, 1);
  EXPECT_EQ(heap_live_blocks(), 1);
  OA(SysFreeString)(s);
}

// Two threads releasing one string with many owners: the count goes down by one per release and
// the block is freed once, by the last release.
TEST_F(Bstr, ConcurrentReleasesFreeOnce) {
  constexpr int32_t kPerThread = 200000;
  BSTR s = OA(SysAllocString)(u"shared");
  int32_t* count = const_cast<int32_t*>(words_before(s)) - 2;
  *count = 2 * kPerThread + 1;
  auto release = [s] {
    for (int32_t i = 0; i < kPerThread; ++i) OA(SysFreeString)(s);
  };
  std::thread a(release), b(release);
  a.join();
  b.join();
  EXPECT_EQ(*count, 1);
  EXPECT_EQ(heap_live_blocks(), 1);
  OA(SysFreeString)(s);
}

// Exhaustion: NULL from the allocators; SysReAllocStringLen answers 0 and keeps the old string.
TEST_F(Bstr, HeapExhausted) {
  heap_fail_at(1);
  EXPECT_EQ(OA(SysAllocString)(u"abc"), nullptr);
  BSTR s = OA(SysAllocString)(u"keep");
  heap_fail_at(1);
  EXPECT_EQ(OA(SysReAllocStringLen)(&s, u"other", 5), 0);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(memcmp(s, u"keep", 10), 0);
  OA(SysFreeString)(s);
}

}  // namespace
