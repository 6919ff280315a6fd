// random.cpp -- the random-number service of the cryptographic provider functions.
//
// The kit's one provider holds no keys and offers only CryptGenRandom, whose bytes come from the
// processor's generator alone (random_source.h): never from a clock or a counter. On a processor
// without one, CryptAcquireContextA/W fail with NTE_PROVIDER_DLL_FAIL ("the provider failed to
// initialise"), so a caller learns that no strong random numbers are to be had here, and takes
// none. A generator that stops answering makes CryptGenRandom fail with NTE_FAIL, the buffer
// zeroed.
//
// Every provider name and every defined type (1-999) is this provider; its keysets are always
// there and empty, as every registry key is (so a caller that names a container, or asks for a
// new one, gets the same random-number service); a keyset cannot be deleted (NTE_BAD_KEYSET, the
// system's answer for one that is not there). The context handle is one fixed value per process:
// releasing it never invalidates it, since it owns nothing.
#include "freestanding/fault.h"
#include "freestanding/kernel.h"
#include "random_source.h"

typedef uintptr_t HCRYPTPROV;

namespace {

constexpr DWORD ERROR_INVALID_PARAMETER = 87;
constexpr DWORD NTE_BAD_FLAGS = 0x80090009, NTE_BAD_PROV_TYPE = 0x80090014, NTE_BAD_KEYSET = 0x80090016,
                NTE_PROVIDER_DLL_FAIL = 0x8009001D, NTE_FAIL = 0x80090020;
constexpr DWORD CRYPT_DELETEKEYSET = 0x10;
constexpr DWORD kMostProviderType = 999;

const char kProvider = 0;  // its address is the context handle: unique, never zero

HCRYPTPROV provider_handle() { return reinterpret_cast<HCRYPTPROV>(&kProvider); }

BOOL fail(DWORD code) {
  SetLastError(code);
  return 0;
}

BOOL acquire(HCRYPTPROV* provider, DWORD type, DWORD flags) {
  if (!provider) return fail(ERROR_INVALID_PARAMETER);
  if (type == 0 || type > kMostProviderType) return fail(NTE_BAD_PROV_TYPE);
  if (flags & CRYPT_DELETEKEYSET) return fail(NTE_BAD_KEYSET);
  if (!random_source_present()) return fail(NTE_PROVIDER_DLL_FAIL);
  // A handle's place that faults is as bad an argument as none.
  if (!guarded_leaf(0, [&] { return *provider = provider_handle(), 1; })) return fail(ERROR_INVALID_PARAMETER);
  return 1;
}

}  // namespace

extern "C" {

BOOL __stdcall CryptAcquireContextA(HCRYPTPROV* provider, const char*, const char*, DWORD type, DWORD flags) {
  return acquire(provider, type, flags);
}

BOOL __stdcall CryptAcquireContextW(HCRYPTPROV* provider, const WCHAR*, const WCHAR*, DWORD type, DWORD flags) {
  return acquire(provider, type, flags);
}

BOOL __stdcall CryptGenRandom(HCRYPTPROV provider, DWORD length, BYTE* buffer) {
  if (provider != provider_handle()) return fail(ERROR_INVALID_PARAMETER);
  if (length == 0) return 1;
  if (!buffer) return fail(ERROR_INVALID_PARAMETER);
  // 0 done, else the failure: NTE_FAIL from the generator, ERROR_INVALID_PARAMETER for a buffer
  // that faults (what was written before the fault stays).
  const DWORD failure = guarded_leaf(DWORD(ERROR_INVALID_PARAMETER), [&] {
    for (DWORD i = 0; i < length; i += 4) {
      uint32_t word;
      if (!random_source_word(&word)) {
        for (DWORD j = 0; j < length; ++j) buffer[j] = 0;
        return DWORD(NTE_FAIL);
      }
      for (DWORD j = i; j < length && j < i + 4; ++j, word >>= 8) buffer[j] = static_cast<BYTE>(word);
    }
    return DWORD(0);
  });
  return failure ? fail(failure) : 1;
}

BOOL __stdcall CryptReleaseContext(HCRYPTPROV provider, DWORD flags) {
  if (provider != provider_handle()) return fail(ERROR_INVALID_PARAMETER);
  if (flags) return fail(NTE_BAD_FLAGS);
  return 1;
}

}  // extern "C"
