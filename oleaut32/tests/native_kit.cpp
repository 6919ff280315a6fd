// native_kit.cpp -- the native side of oatest.h: exports are the logic's own functions, and the
// heap is a counting stand-in on malloc that can refuse the k-th allocation.
#include "oatest.h"

#include <stdlib.h>
#include <string.h>

namespace {
int live, fail_at;
// Counts down one armed failure: with fail_at 2 the first request passes and leaves 1, the second
// reaches 0 and is refused. At 0 the count stays put, so later requests pass again.
bool refuse() { return fail_at > 0 && --fail_at == 0; }

struct Row {
  const char* name;
  void* fn;
};
// The stringized name is the lookup key, so it must match the text the OA macro makes from the
// same identifier; OA then casts the pointer back to the declared type.
#define ROW(f) {#f, reinterpret_cast<void*>(&f)}
const Row kRows[] = {
    ROW(SafeArrayGetElemSize), ROW(SafeArrayPtrOfIndex), ROW(SafeArrayPutElement),
    ROW(SafeArrayGetElement), ROW(SafeArrayUnlock), ROW(SafeArrayLock), ROW(SafeArrayUnaccessData),
    ROW(SafeArrayAccessData), ROW(SafeArrayGetDim), ROW(SafeArrayGetUBound), ROW(SafeArrayGetLBound),
    ROW(SafeArrayCopyData), ROW(SafeArrayCopy), ROW(SafeArrayRedim), ROW(SafeArrayDestroyData),
    ROW(SafeArrayDestroyDescriptor), ROW(SafeArrayDestroy), ROW(SafeArrayAllocData),
    ROW(SafeArrayAllocDescriptor), ROW(SafeArrayCreate),
    // Text parsing and formatting, operator entry points, type conversion.
    ROW(VarBstrFromBool), ROW(VarBstrFromDate), ROW(VarBstrFromCy), ROW(VarBoolFromStr),
    ROW(VarCyFromStr), ROW(VarDateFromStr), ROW(VarR8FromStr), ROW(VarI4FromStr), ROW(VarR4FromStr), ROW(VarXor),
    ROW(VarOr), ROW(VarAnd), ROW(VarMod), ROW(VarIDiv), ROW(VarDiv), ROW(VarMul), ROW(VarSub),
    ROW(VarAdd), ROW(VarCmp), ROW(VarNot), ROW(VarNeg), ROW(VariantChangeTypeEx),
    ROW(VariantChangeType),
    ROW(VariantCopyInd), ROW(VariantCopy), ROW(VariantClear), ROW(VariantInit), ROW(SysStringLen),
    ROW(SysFreeString), ROW(SysReAllocStringLen), ROW(SysAllocStringLen), ROW(SysAllocString),
};
}  // namespace

void* oa_export(const char* name) {
  for (const Row& r : kRows)
    if (strcmp(r.name, name) == 0) return r.fn;
  return nullptr;
}
void* oa_export(unsigned) { return nullptr; }
// NULL makes side-by-side comparisons with the system module skip themselves.
void* system_export(const char*) { return nullptr; }

int heap_live_blocks() { return live; }
void heap_fail_at(int k) { fail_at = k; }

extern "C" {
void* kiv_malloc(uint32_t n) {
  // Zero is tested first, so an empty request does not use up the countdown.
  if (n == 0 || refuse()) return nullptr;
  void* p = malloc(n);
  if (p) ++live;
  return p;
}
void kiv_free(void* p) {
  if (!p) return;
  free(p);
  --live;
}
void* kiv_realloc(void* p, uint32_t n) {
  // Size zero frees the block, lowering the live count, and never consults the countdown.
  if (n == 0) {
    kiv_free(p);
    return nullptr;
  }
  if (!p) return kiv_malloc(n);
  // A refusal leaves p allocated and still counted; a successful resize swaps one block for
  // another, so live stays unchanged.
  return refuse() ? nullptr : realloc(p, n);
}
}
