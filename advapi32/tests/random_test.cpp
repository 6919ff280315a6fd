// random_test.cpp -- CryptAcquireContextA/W, CryptGenRandom and CryptReleaseContext: the shipped
// library against the system module (Wine's advapi32) on the same calls, the bytes it hands out,
// and the test build on a processor without a generator and with one that never answers.
#include "freestanding/cpu.h"
#include "kitdll.h"
#include "process.h"
#include <gtest/gtest.h>

#include <bitset>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr DWORD kBadFlags = 0x80090009, kBadProvType = 0x80090014, kBadKeyset = 0x80090016,
                kProviderDllFail = 0x8009001D, kFail = 0x80090020;
constexpr DWORD kVerify = 0xF0000000, kNewKeyset = 0x8, kDeleteKeyset = 0x10;
constexpr ULONG_PTR kUntouched = 0x55;

struct Crypt {
  BOOL(WINAPI* acquire_a)(ULONG_PTR*, const char*, const char*, DWORD, DWORD);
  BOOL(WINAPI* acquire_w)(ULONG_PTR*, const wchar_t*, const wchar_t*, DWORD, DWORD);
  BOOL(WINAPI* gen_random)(ULONG_PTR, DWORD, BYTE*);
  BOOL(WINAPI* release)(ULONG_PTR, DWORD);
};

Crypt functions(HMODULE m) {
  return {kit_proc<decltype(Crypt::acquire_a)>(m, "CryptAcquireContextA"),
          kit_proc<decltype(Crypt::acquire_w)>(m, "CryptAcquireContextW"),
          kit_proc<decltype(Crypt::gen_random)>(m, "CryptGenRandom"),
          kit_proc<decltype(Crypt::release)>(m, "CryptReleaseContext")};
}

bool processor_has_generator() { return cpu_has(CpuFeature::rdrand) || cpu_has(CpuFeature::rdseed); }

// One call's answer: the result, the last error when it failed, whether the handle was written.
struct Answer {
  BOOL ok;
  DWORD error;
  bool handle_written;
  bool operator==(const Answer& o) const { return ok == o.ok && error == o.error && handle_written == o.handle_written; }
};

std::ostream& operator<<(std::ostream& os, const Answer& a) {
  return os << "{ok " << a.ok << ", error 0x" << std::hex << a.error << ", handle written " << a.handle_written << "}";
}

Answer acquire(const Crypt& c, bool wide, bool null_handle, const char* container, const char* provider, DWORD type,
               DWORD flags) {
  ULONG_PTR h = kUntouched;
  std::wstring wc = container ? std::wstring(container, container + strlen(container)) : L"";
  std::wstring wp = provider ? std::wstring(provider, provider + strlen(provider)) : L"";
  SetLastError(0);
  BOOL ok = wide ? c.acquire_w(null_handle ? nullptr : &h, container ? wc.c_str() : nullptr,
                               provider ? wp.c_str() : nullptr, type, flags)
                 : c.acquire_a(null_handle ? nullptr : &h, container, provider, type, flags);
  Answer a = {ok, ok ? 0 : GetLastError(), h != kUntouched};
  if (ok) c.release(h, 0);
  return a;
}

struct AcquireRow {
  const char* what;
  bool wide, null_handle;
  const char* container;
  const char* provider;
  DWORD type, flags;
  Answer kit;  // the system module's answer too, unless the row gives it apart
  bool system_differs = false;
  Answer system = {};
};

// The rows on a processor with a generator (as the test machines have).
const AcquireRow kAcquireRows[] = {
    {"a random-number context", false, false, nullptr, nullptr, 1, kVerify, {1, 0, true}},
    {"the same, wide", true, false, nullptr, nullptr, 1, kVerify, {1, 0, true}},
    {"another provider type", false, false, nullptr, nullptr, 24, kVerify, {1, 0, true}},
    {"no handle variable", false, true, nullptr, nullptr, 1, kVerify, {0, ERROR_INVALID_PARAMETER, false}},
    {"type 0", false, false, nullptr, nullptr, 0, kVerify, {0, kBadProvType, false}},
    {"type 1000", true, false, nullptr, nullptr, 1000, kVerify, {0, kBadProvType, false}},
    {"deleting a keyset", false, false, "kit_test_keyset", nullptr, 1, kDeleteKeyset, {0, kBadKeyset, false}},
    // The kit's keysets are always there and empty; a new prefix of the system has none.
    {"the default keyset", false, false, nullptr, nullptr, 1, 0, {1, 0, true}, true, {0, kBadKeyset, false}},
    {"a named keyset", true, false, "kit_test_keyset", nullptr, 1, 0, {1, 0, true}, true, {0, kBadKeyset, false}},
    // Every provider name is the kit's one provider.
    {"a provider of another name", false, false, nullptr, "kit test provider", 1, kVerify, {1, 0, true}, true,
     {0, 0x80090019, false}},
};

TEST(AdvapiRandom, ContextsAnswerAsTheSystemModuleDoes) {
  if (!processor_has_generator()) GTEST_SKIP() << "this processor has no generator (the test build covers it)";
  HMODULE kit = load_kit_dll("kit_advapi32.dll");
  HMODULE system = LoadLibraryA("advapi32.dll");
  ASSERT_TRUE(kit && system && kit != system);
  const Crypt k = functions(kit), s = functions(system);
  for (const AcquireRow& r : kAcquireRows) {
    SCOPED_TRACE(r.what);
    EXPECT_EQ(acquire(k, r.wide, r.null_handle, r.container, r.provider, r.type, r.flags), r.kit);
    if (r.flags == kVerify || r.flags == kDeleteKeyset || r.system_differs) {
      EXPECT_EQ(acquire(s, r.wide, r.null_handle, r.container, r.provider, r.type, r.flags),
                r.system_differs ? r.system : r.kit);
    }
  }
  // Asking for a new keyset gives the same service (the system would make one and keep it).
  EXPECT_EQ(acquire(k, false, false, "kit_test_keyset", nullptr, 1, kNewKeyset), (Answer{1, 0, true}));

  // The other calls on a handle and on none, with the same answers from both.
  for (const Crypt* c : {&k, &s}) {
    SCOPED_TRACE(c == &k ? "kit" : "system");
    ULONG_PTR h = 0;
    ASSERT_TRUE(c->acquire_a(&h, nullptr, nullptr, 1, kVerify));
    EXPECT_TRUE(c->gen_random(h, 0, nullptr));
    BYTE b[8];
    SetLastError(0);
    EXPECT_FALSE(c->gen_random(0, sizeof b, b));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    SetLastError(0);
    EXPECT_FALSE(c->release(0, 0));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_TRUE(c->release(h, 0));
    ASSERT_TRUE(c->acquire_a(&h, nullptr, nullptr, 1, kVerify));
    SetLastError(0);
    EXPECT_FALSE(c->release(h, 1));
    EXPECT_EQ(GetLastError(), kBadFlags);
  }
}

TEST(AdvapiRandom, BytesAreFreshOnEveryCallAndOnlyTheAskedOnesAreWritten) {
  HMODULE kit = load_kit_dll("kit_advapi32.dll");
  ASSERT_TRUE(kit);
  const Crypt k = functions(kit);
  ULONG_PTR h = kUntouched;
  SetLastError(0);
  BOOL ok = k.acquire_a(&h, nullptr, nullptr, 1, kVerify);
  if (!processor_has_generator()) {
    EXPECT_FALSE(ok);
    EXPECT_EQ(GetLastError(), kProviderDllFail);
    EXPECT_EQ(h, kUntouched);
    return;
  }
  ASSERT_TRUE(ok);
  // Lengths around the 4-byte word: exactly the asked bytes change, the rest keeps its pattern.
  for (DWORD length : {1u, 3u, 4u, 7u, 33u}) {
    SCOPED_TRACE(length);
    std::vector<BYTE> a(length + 8, 0xA5), b(length + 8, 0xA5);
    ASSERT_TRUE(k.gen_random(h, length, a.data()));
    ASSERT_TRUE(k.gen_random(h, length, b.data()));
    for (size_t i = length; i < a.size(); ++i) EXPECT_EQ(a[i], 0xA5) << "byte " << i << " written";
    if (length >= 4) {
      EXPECT_NE(a, b) << "two calls gave the same bytes";
    }
  }
  // 64 KB: about half the bits set, every byte value present, no two 16-byte blocks alike.
  std::vector<BYTE> big(65536);
  ASSERT_TRUE(k.gen_random(h, static_cast<DWORD>(big.size()), big.data()));
  size_t ones = 0;
  std::vector<int> seen(256);
  for (BYTE x : big) {
    ones += std::bitset<8>(x).count();
    ++seen[x];
  }
  EXPECT_NEAR(static_cast<double>(ones) / (8.0 * big.size()), 0.5, 0.01);
  for (int v = 0; v < 256; ++v) EXPECT_GT(seen[v], 0) << v;
  std::vector<std::string> blocks;
  for (size_t i = 0; i < big.size(); i += 16) blocks.emplace_back(reinterpret_cast<char*>(&big[i]), 16);
  std::sort(blocks.begin(), blocks.end());
  EXPECT_EQ(std::adjacent_find(blocks.begin(), blocks.end()), blocks.end());
  SetLastError(0);
  EXPECT_FALSE(k.gen_random(h, 4, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_TRUE(k.release(h, 0));
}

// The shipped library on an 80486, which has neither instruction: no context, and neither runs.
TEST(AdvapiRandom, OnA486NoContextIsHandedOut) {
  ProcessOptions o;
  o.no_input = true;
  ProcessResult r = run_process(quote_arg(bin_dir() + "random_486_client.exe"), o);
  if (r.code == 3) GTEST_SKIP() << r.out;
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.out, "A 0 8009001d 0\r\nW 0 8009001d 0\r\n");
}

// The test build on other processors: without a generator no context is handed out; a generator
// that never answers fails the call and leaves no bytes behind.
TEST(AdvapiRandom, WithoutAGeneratorNothingIsHandedOut) {
  HMODULE m = load_kit_dll("testrandom/kit_advapi32.dll");
  ASSERT_TRUE(m);
  auto set_source = kit_proc<void(WINAPI*)(DWORD)>(m, "kit_random_source");
  ASSERT_TRUE(set_source);
  const Crypt c = functions(m);

  set_source(1);  // a processor without RDRAND and RDSEED
  for (bool wide : {false, true}) {
    EXPECT_EQ(acquire(c, wide, false, nullptr, nullptr, 1, kVerify), (Answer{0, kProviderDllFail, false}));
    EXPECT_EQ(acquire(c, wide, false, nullptr, nullptr, 1, 0), (Answer{0, kProviderDllFail, false}));
  }

  set_source(2);  // a generator that stays busy through every retry
  ULONG_PTR h = 0;
  ASSERT_TRUE(c.acquire_a(&h, nullptr, nullptr, 1, kVerify));
  std::vector<BYTE> b(16, 0xA5);
  SetLastError(0);
  EXPECT_FALSE(c.gen_random(h, 12, b.data()));
  EXPECT_EQ(GetLastError(), kFail);
  EXPECT_EQ(std::vector<BYTE>(b.begin(), b.begin() + 12), std::vector<BYTE>(12, 0)) << "the asked bytes are zeroed";
  EXPECT_EQ(std::vector<BYTE>(b.begin() + 12, b.end()), std::vector<BYTE>(4, 0xA5));
  EXPECT_TRUE(c.release(h, 0));

  set_source(0);  // the processor's own again
  if (processor_has_generator()) {
    ASSERT_TRUE(c.acquire_a(&h, nullptr, nullptr, 1, kVerify));
    EXPECT_TRUE(c.gen_random(h, 12, b.data()));
    EXPECT_TRUE(c.release(h, 0));
  }
}

}  // namespace
