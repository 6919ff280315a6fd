// fault_test.cpp -- bad client pointers and faulting client objects give the safe-array
// operations' fault HRESULTs instead of a crash, locks are given back and nothing is left behind.
#include "oatest.h"

#include <string.h>

extern "C" {
__declspec(dllimport) void __stdcall RaiseException(unsigned long code, unsigned long flags,
                                                    unsigned long n, const unsigned long* args);
void probe_fault_in_frame(int* unwound);
}

namespace {

using Fault = OaTest;

void* const kBad = reinterpret_cast<void*>(0x10);  // never mapped
volatile uintptr_t bad_address = 0x10;
SAFEARRAY* const kBadArray = static_cast<SAFEARRAY*>(kBad);

SAFEARRAY* create1(VARTYPE vt, uint32_t count) {
  SAFEARRAYBOUND b = {count, 0};
  return OA(SafeArrayCreate)(vt, 1, &b);
}

// Interface objects whose AddRef or Release fail in the ways client code can.
int probe_unwound;
uint32_t OA_API fault_ref(IUnknown*) { return *reinterpret_cast<volatile uint32_t*>(bad_address); }
uint32_t OA_API raise_ref(IUnknown*) {
  RaiseException(0xE0001234u, 0, 0, nullptr);
  return 0;
}
uint32_t OA_API framed_ref(IUnknown*) {
  probe_fault_in_frame(&probe_unwound);
  return 0;
}
uint32_t OA_API quiet_ref(IUnknown*) { return 1; }
const IUnknownVtbl kFaultingAddRef = {nullptr, fault_ref, quiet_ref};
const IUnknownVtbl kRaisingAddRef = {nullptr, raise_ref, quiet_ref};
const IUnknownVtbl kFramedAddRef = {nullptr, framed_ref, quiet_ref};
const IUnknownVtbl kFaultingRelease = {nullptr, quiet_ref, fault_ref};

TEST_F(Fault, ElementAccessThroughBadPointers) {
  SAFEARRAY* psa = create1(VT_I4, 2);
  int32_t i = 0;
  EXPECT_EQ(OA(SafeArrayGetElement)(psa, &i, kBad), DISP_E_EXCEPTION);
  EXPECT_EQ(OA(SafeArrayPutElement)(psa, &i, kBad), DISP_E_EXCEPTION);
  EXPECT_EQ(OA(SafeArrayGetElement)(psa, static_cast<int32_t*>(kBad), &i), DISP_E_EXCEPTION);
  EXPECT_EQ(OA(SafeArrayGetElement)(kBadArray, &i, &i), DISP_E_EXCEPTION);
  EXPECT_EQ(OA(SafeArrayPutElement)(kBadArray, &i, &i), DISP_E_EXCEPTION);
  EXPECT_EQ(psa->cLocks, 0) << "the lock is given back after a fault";
  void* data = psa->pvData;
  psa->pvData = kBad;  // a bound but a bad data block
  EXPECT_EQ(OA(SafeArrayPutElement)(psa, &i, &i), DISP_E_EXCEPTION);
  EXPECT_EQ(OA(SafeArrayGetElement)(psa, &i, &i), DISP_E_EXCEPTION);
  psa->pvData = data;
  EXPECT_EQ(OA(SafeArrayDestroy)(psa), S_OK);

  psa = create1(VT_BSTR, 1);
  EXPECT_EQ(OA(SafeArrayPutElement)(psa, &i, kBad), DISP_E_EXCEPTION);  // a bad BSTR
  EXPECT_EQ(psa->cLocks, 0);
  EXPECT_EQ(OA(SafeArrayDestroy)(psa), S_OK);
}

// Whatever an interface's AddRef raises -- an access violation, a software exception, a fault
// inside its own exception frame (which is unwound) -- the element operation answers
// DISP_E_EXCEPTION and the process goes on.
TEST_F(Fault, InterfaceThatRaises) {
  for (const IUnknownVtbl* vtbl : {&kFaultingAddRef, &kRaisingAddRef, &kFramedAddRef}) {
    struct {
      const IUnknownVtbl* vtbl;
    } object = {vtbl};
    probe_unwound = 0;
    SAFEARRAY* psa = create1(VT_UNKNOWN, 1);
    int32_t i = 0;
    EXPECT_EQ(OA(SafeArrayPutElement)(psa, &i, &object), DISP_E_EXCEPTION);
    EXPECT_EQ(psa->cLocks, 0);
    if (vtbl == &kFramedAddRef) {
      EXPECT_EQ(probe_unwound, 1) << "the client's frame was unwound";
    }
    EXPECT_EQ(OA(SafeArrayDestroy)(psa), S_OK);
  }
}

TEST_F(Fault, AllocatingAndFreeingGiveEUnexpected) {
  EXPECT_EQ(OA(SafeArrayAllocDescriptor)(1, static_cast<SAFEARRAY**>(kBad)), E_UNEXPECTED);
  EXPECT_EQ(OA(SafeArrayAllocData)(kBadArray), E_UNEXPECTED);
  EXPECT_EQ(OA(SafeArrayDestroy)(kBadArray), E_UNEXPECTED);
  EXPECT_EQ(OA(SafeArrayDestroyData)(kBadArray), E_UNEXPECTED);
  EXPECT_EQ(OA(SafeArrayDestroyDescriptor)(kBadArray), E_UNEXPECTED);

  struct {
    const IUnknownVtbl* vtbl;
  } object = {&kFaultingRelease};
  SAFEARRAY* psa = create1(VT_UNKNOWN, 1);
  static_cast<void**>(psa->pvData)[0] = &object;
  EXPECT_EQ(OA(SafeArrayDestroy)(psa), E_UNEXPECTED);
  EXPECT_EQ(static_cast<void**>(psa->pvData)[0], nullptr) << "the slot was cleared before Release";
  EXPECT_EQ(OA(SafeArrayDestroy)(psa), S_OK);
}

TEST_F(Fault, CopiesAndRedimGiveDispException) {
  SAFEARRAY* psa = create1(VT_BSTR, 3);
  BSTR good = OA(SysAllocString)(u"good");
  int32_t i = 0;
  OA(SafeArrayPutElement)(psa, &i, good);
  OA(SysFreeString)(good);
  static_cast<void**>(psa->pvData)[1] = kBad;  // a bad string in the middle
  SAFEARRAY* copy = psa;
  EXPECT_EQ(OA(SafeArrayCopy)(psa, &copy), DISP_E_EXCEPTION);
  EXPECT_EQ(copy, nullptr);
  EXPECT_EQ(psa->cLocks, 0);
  EXPECT_EQ(heap_live_blocks(), 3) << "the partial copy is released";

  SAFEARRAY* target = create1(VT_BSTR, 3);
  EXPECT_EQ(OA(SafeArrayCopyData)(psa, target), DISP_E_EXCEPTION);
  EXPECT_EQ(psa->cLocks, 0);
  EXPECT_EQ(target->cLocks, 0);
  static_cast<void**>(psa->pvData)[1] = nullptr;
  EXPECT_EQ(OA(SafeArrayDestroy)(target), S_OK);

  EXPECT_EQ(OA(SafeArrayCopy)(psa, static_cast<SAFEARRAY**>(kBad)), DISP_E_EXCEPTION);
  EXPECT_EQ(OA(SafeArrayCopy)(kBadArray, &copy), DISP_E_EXCEPTION);
  EXPECT_EQ(OA(SafeArrayRedim)(psa, static_cast<SAFEARRAYBOUND*>(kBad)), DISP_E_EXCEPTION);
  EXPECT_EQ(OA(SafeArrayRedim)(kBadArray, static_cast<SAFEARRAYBOUND*>(kBad)), DISP_E_EXCEPTION);
  EXPECT_EQ(psa->cLocks, 0);
  EXPECT_EQ(OA(SafeArrayDestroy)(psa), S_OK);
}

// The VARIANT and string exports answer a bad string or a raising object too, and a conversion
// whose destination faults leaves nothing behind.
TEST_F(Fault, VariantsAndStringsThroughBadPointers) {
  struct {
    const IUnknownVtbl* vtbl;
  } releasing = {&kFaultingRelease}, adding = {&kFaultingAddRef};
  VARIANT v = {}, d = {};
  v.vt = VT_UNKNOWN;
  v.punkVal = reinterpret_cast<IUnknown*>(&releasing);
  EXPECT_EQ(OA(VariantClear)(&v), DISP_E_EXCEPTION);
  EXPECT_EQ(v.punkVal, nullptr) << "the slot was cleared before Release";
  v.punkVal = reinterpret_cast<IUnknown*>(&adding);
  EXPECT_EQ(OA(VariantCopy)(&d, &v), DISP_E_EXCEPTION);
  v.vt = VT_BSTR;
  v.bstrVal = static_cast<BSTR>(kBad);
  EXPECT_EQ(OA(VariantCopy)(&d, &v), DISP_E_EXCEPTION);
  EXPECT_EQ(OA(VariantChangeType)(&d, &v, 0, VT_I4), DISP_E_EXCEPTION);
  EXPECT_EQ(OA(SysStringLen)(static_cast<BSTR>(kBad)), 0u);
  EXPECT_EQ(OA(SysAllocString)(static_cast<OLECHAR*>(kBad)), nullptr);
  OA(SysFreeString)(static_cast<BSTR>(kBad));
  v.vt = VT_I4;
  v.lVal = 12;
  EXPECT_EQ(OA(VariantChangeType)(static_cast<VARIANT*>(kBad), &v, 0, VT_BSTR), DISP_E_EXCEPTION);
  int32_t lbound = 0;
  EXPECT_EQ(OA(SafeArrayGetLBound)(kBadArray, 1, &lbound), DISP_E_EXCEPTION);
  SAFEARRAY* psa = create1(VT_I4, 2);
  EXPECT_EQ(OA(SafeArrayGetUBound)(psa, 1, static_cast<int32_t*>(kBad)), DISP_E_EXCEPTION);
  EXPECT_EQ(OA(SafeArrayAccessData)(psa, static_cast<void**>(kBad)), DISP_E_EXCEPTION);
  EXPECT_EQ(psa->cLocks, 0) << "no lock taken before the fault";
  EXPECT_EQ(OA(SafeArrayDestroy)(psa), S_OK);
}

// A VARIANT element that holds a bad array: the nested failure comes back through VariantCopy.
TEST_F(Fault, NestedArrayFault) {
  SAFEARRAY* psa = create1(VT_VARIANT, 1);
  VARIANT v = {};
  v.vt = VT_ARRAY | VT_I4;
  v.parray = kBadArray;
  int32_t i = 0;
  EXPECT_EQ(OA(SafeArrayPutElement)(psa, &i, &v), DISP_E_EXCEPTION);
  EXPECT_EQ(psa->cLocks, 0);
  EXPECT_EQ(OA(SafeArrayDestroy)(psa), S_OK);
}

// Loading the library leaves the floating-point state as the client set it.
TEST_F(Fault, LoadLeavesTheFloatingPointControlWord) {
  uint16_t before = 0, after = 0;
  kit_load_fpu_words(&before, &after);
  EXPECT_EQ(before, after);
  EXPECT_NE(after, 0x1332);
}

}  // namespace
