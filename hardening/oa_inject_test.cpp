// oa_inject_test.cpp -- every OleAut32 operation that allocates, repeated with each of its
// allocation points failing in turn (cellar's test build refuses the k-th one). Each row prepares
// its inputs, runs the operation once cleanly to count its allocation points, then once per point
// with that point failing: the result must be the documented failure (E_OUTOFMEMORY, NULL, 0)
// with the caller's data left as documented, and once the row has released what it made, the
// shared heap holds exactly as many blocks as before the row.
#include <gtest/gtest.h>

#include <string.h>

#include "oa_heap_host.h"
#include "oleaut.h"

namespace {

// The three literals join into one text of 203 units: 200 digits, then a 0 that becomes the 201st
// digit, then ".5". The value, about 1.2e200, still fits a double but lies far beyond currency,
// which is why the rows using it accept different clean results.
const OLECHAR kLong[] =
    u"1234567890123456789012345678901234567890123456789012345678901234567890123456789012345678901234567890"
    u"1234567890123456789012345678901234567890123456789012345678901234567890123456789012345678901234567890"
    u"0.5";  // longer than the parsers' text kept on the stack

// What a row works on: prepared by setup, released by cleanup, whatever the run did.
struct Ctx {
  BSTR s = nullptr, t = nullptr;
  VARIANT v, w;
  SAFEARRAY* a = nullptr;
  SAFEARRAY* b = nullptr;
  int32_t i4 = 0;
  double r8 = 0;
  float r4 = 0;
  DATE date = 0;
  CY cy{};
  VARIANT_BOOL flag = 0;
};

enum class Outcome { done, failed_as_documented, wrong };

// The functions are plain pointers, so the lambdas in the table capture nothing and everything
// passed from setup to run to cleanup travels in the Ctx.
struct Row {
  const char* name;
  void (*setup)(Ctx&);
  Outcome (*run)(Ctx&);
};

Outcome hr_outcome(HRESULT hr) {
  return hr == S_OK ? Outcome::done : hr == E_OUTOFMEMORY ? Outcome::failed_as_documented : Outcome::wrong;
}

// Valid indexes run from 0 to n - 1. SafeArrayPutElement stores a copy of the string, so the local
// one is still owned here and is freed after the loop.
SAFEARRAY* string_array(int n) {
  SAFEARRAYBOUND bound = {static_cast<uint32_t>(n), 0};
  SAFEARRAY* a = OA(SafeArrayCreate)(VT_BSTR, 1, &bound);
  BSTR element = OA(SysAllocString)(u"element");
  for (int32_t i = 0; a && i < n; ++i) OA(SafeArrayPutElement)(a, &i, element);
  OA(SysFreeString)(element);
  return a;
}

// The lower bound is 1, so indexes run from 1 to n, unlike string_array. The array receives copies
// of the variant, and clearing `e` afterwards frees the string made here.
SAFEARRAY* variant_array(int n) {
  SAFEARRAYBOUND bound = {static_cast<uint32_t>(n), 1};
  SAFEARRAY* a = OA(SafeArrayCreate)(VT_VARIANT, 1, &bound);
  VARIANT e;
  e.vt = VT_BSTR;
  e.bstrVal = OA(SysAllocString)(u"in a variant");
  for (int32_t i = 1; a && i <= n; ++i) OA(SafeArrayPutElement)(a, &i, &e);
  OA(VariantClear)(&e);
  return a;
}

void none(Ctx&) {}
void a_string(Ctx& c) { c.s = OA(SysAllocString)(u"old text"); }
void a_string_variant(Ctx& c) {
  c.v.vt = VT_BSTR;
  c.v.bstrVal = OA(SysAllocString)(u"variant text");
}
void a_string_array(Ctx& c) { c.a = string_array(3); }
void two_string_arrays(Ctx& c) {
  c.a = string_array(3);
  c.b = string_array(3);
}
void a_variant_array(Ctx& c) { c.a = variant_array(3); }
// The variant owns the array, so c.a stays null; setting it as well would make cleanup destroy the
// same array twice.
void an_array_variant(Ctx& c) {
  c.v.vt = VT_ARRAY | VT_BSTR;
  c.v.parray = string_array(2);
}
// c.w only refers to c.s and does not own the string. Cleanup frees it through c.s, and clearing a
// by-reference variant releases nothing.
void a_byref_string(Ctx& c) {
  c.s = OA(SysAllocString)(u"by reference");
  c.w.vt = VT_BYREF | VT_BSTR;
  c.w.byref = &c.s;
}

const Row kRows[] = {
    {"SysAllocString", none,
     [](Ctx& c) { return (c.s = OA(SysAllocString)(u"hello")) ? Outcome::done : Outcome::failed_as_documented; }},
    {"SysAllocStringLen", none,
     [](Ctx& c) { return (c.s = OA(SysAllocStringLen)(u"abc", 3)) ? Outcome::done : Outcome::failed_as_documented; }},
    {"SysReAllocStringLen keeps the old string", a_string,
     [](Ctx& c) {
       BSTR before = c.s;
       if (OA(SysReAllocStringLen)(&c.s, u"a longer new text", 17)) return Outcome::done;
       return c.s == before && memcmp(c.s, u"old text", 18) == 0 ? Outcome::failed_as_documented : Outcome::wrong;
     }},
    {"VariantCopy of a string", a_string_variant,
     [](Ctx& c) { return hr_outcome(OA(VariantCopy)(&c.w, &c.v)); }},
    {"VariantCopy of a string array", an_array_variant,
     [](Ctx& c) { return hr_outcome(OA(VariantCopy)(&c.w, &c.v)); }},
    {"VariantCopyInd of a string by reference", a_byref_string,
     [](Ctx& c) { return hr_outcome(OA(VariantCopyInd)(&c.v, &c.w)); }},
    {"VariantChangeType integer to string", [](Ctx& c) { c.v.vt = VT_I4, c.v.lVal = -12345; },
     [](Ctx& c) { return hr_outcome(OA(VariantChangeType)(&c.w, &c.v, 0, VT_BSTR)); }},
    {"VariantChangeType double to string in place", [](Ctx& c) { c.v.vt = VT_R8, c.v.dblVal = 0.1; },
     [](Ctx& c) {
       HRESULT hr = OA(VariantChangeType)(&c.v, &c.v, 0, VT_BSTR);
       if (hr == E_OUTOFMEMORY && c.v.vt != VT_EMPTY) return Outcome::wrong;  // cleared, no value written
       return hr_outcome(hr);
     }},
    {"VariantChangeType long string to double",
     [](Ctx& c) { c.v.vt = VT_BSTR, c.v.bstrVal = OA(SysAllocString)(kLong); },
     [](Ctx& c) { return hr_outcome(OA(VariantChangeType)(&c.w, &c.v, 0, VT_R8)); }},
    {"VariantChangeType string to bytes", a_string_variant,
     [](Ctx& c) { return hr_outcome(OA(VariantChangeType)(&c.w, &c.v, 0, VT_ARRAY | VT_UI1)); }},
    {"VariantChangeType bytes to string",
     [](Ctx& c) {
       a_string_variant(c);
       OA(VariantChangeType)(&c.v, &c.v, 0, VT_ARRAY | VT_UI1);
     },
     [](Ctx& c) { return hr_outcome(OA(VariantChangeType)(&c.w, &c.v, 0, VT_BSTR)); }},
    {"SafeArrayCreate of strings", none,
     [](Ctx& c) {
       SAFEARRAYBOUND bounds[2] = {{2, 0}, {3, 1}};
       return (c.a = OA(SafeArrayCreate)(VT_BSTR, 2, bounds)) ? Outcome::done : Outcome::failed_as_documented;
     }},
    {"SafeArrayAllocDescriptor", none,
     [](Ctx& c) {
       HRESULT hr = OA(SafeArrayAllocDescriptor)(2, &c.a);
       if (hr == S_OK) c.a->cDims = 2;  // the caller fills the descriptor
       return hr_outcome(hr);
     }},
    {"SafeArrayAllocData",
     [](Ctx& c) {
       OA(SafeArrayAllocDescriptor)(1, &c.a);
       c.a->cDims = 1, c.a->cbElements = 4, c.a->rgsabound[0].cElements = 10;
     },
     [](Ctx& c) {
       HRESULT hr = OA(SafeArrayAllocData)(c.a);
       return hr == E_OUTOFMEMORY && c.a->pvData ? Outcome::wrong : hr_outcome(hr);
     }},
    {"SafeArrayCopy of strings", a_string_array,
     [](Ctx& c) {
       HRESULT hr = OA(SafeArrayCopy)(c.a, &c.b);
       return hr == E_OUTOFMEMORY && c.b ? Outcome::wrong : hr_outcome(hr);
     }},
    {"SafeArrayCopy of variants", a_variant_array,
     [](Ctx& c) {
       HRESULT hr = OA(SafeArrayCopy)(c.a, &c.b);
       return hr == E_OUTOFMEMORY && c.b ? Outcome::wrong : hr_outcome(hr);
     }},
    {"SafeArrayCopyData of strings", two_string_arrays,
     [](Ctx& c) { return hr_outcome(OA(SafeArrayCopyData)(c.a, c.b)); }},
    {"SafeArrayRedim growing strings", a_string_array,
     [](Ctx& c) {
       SAFEARRAYBOUND bound = {40, 0};
       HRESULT hr = OA(SafeArrayRedim)(c.a, &bound);
       if (hr == E_OUTOFMEMORY && c.a->rgsabound[0].cElements != 3) return Outcome::wrong;  // unchanged
       return hr_outcome(hr);
     }},
    {"SafeArrayPutElement of a string",
     [](Ctx& c) {
       c.a = string_array(3);
       c.t = OA(SysAllocString)(u"replacement");
     },
     [](Ctx& c) {
       int32_t i = 1;
       return hr_outcome(OA(SafeArrayPutElement)(c.a, &i, c.t));
     }},
    {"SafeArrayGetElement of a string", a_string_array,
     [](Ctx& c) {
       int32_t i = 2;
       return hr_outcome(OA(SafeArrayGetElement)(c.a, &i, &c.s));
     }},
    {"SafeArrayPutElement of a variant", [](Ctx& c) { c.a = variant_array(2), a_string_variant(c); },
     [](Ctx& c) {
       int32_t i = 2;
       return hr_outcome(OA(SafeArrayPutElement)(c.a, &i, &c.v));
     }},
    {"SafeArrayGetElement of a variant", a_variant_array,
     [](Ctx& c) {
       int32_t i = 3;
       return hr_outcome(OA(SafeArrayGetElement)(c.a, &i, &c.w));
     }},
    {"VarBstrFromCy", none,
     [](Ctx& c) { return hr_outcome(OA(VarBstrFromCy)(CY{123456}, 0, 0, &c.s)); }},
    {"VarBstrFromDate", none,
     [](Ctx& c) { return hr_outcome(OA(VarBstrFromDate)(36526.75, 0, 0, &c.s)); }},
    {"VarBstrFromBool", none,
     [](Ctx& c) { return hr_outcome(OA(VarBstrFromBool)(-1, 0, 0, &c.s)); }},
    {"VarR8FromStr on long text", none,
     [](Ctx& c) { return hr_outcome(OA(VarR8FromStr)(kLong, 0, 0, &c.r8)); }},
    {"VarR4FromStr on long text", none,
     [](Ctx& c) {
       HRESULT hr = OA(VarR4FromStr)(kLong, 0, 0, &c.r4);
       return hr == DISP_E_OVERFLOW ? Outcome::done : hr_outcome(hr);  // the value is beyond a float
     }},
    {"VarCyFromStr on long text", none,
     [](Ctx& c) {
       HRESULT hr = OA(VarCyFromStr)(kLong, 0, 0, &c.cy);
       return hr == DISP_E_OVERFLOW ? Outcome::done : hr_outcome(hr);  // the value is beyond currency
     }},
    {"VarI4FromStr on long text", none,
     [](Ctx& c) {
       HRESULT hr = OA(VarI4FromStr)(kLong, 0, 0, &c.i4);
       return hr == DISP_E_TYPEMISMATCH ? Outcome::done : hr_outcome(hr);  // not an integer
     }},
    {"VarBoolFromStr on long text", none,
     [](Ctx& c) { return hr_outcome(OA(VarBoolFromStr)(kLong, 0, 0, &c.flag)); }},
    {"VarDateFromStr on long text", none,
     [](Ctx& c) {
       HRESULT hr = OA(VarDateFromStr)(kLong, 0, 0, &c.date);
       return hr == DISP_E_TYPEMISMATCH ? Outcome::done : hr_outcome(hr);  // no date
     }},
};

// Runs after successful and failed runs alike, so each member must be either null or empty, or own
// something valid. Outputs such as c.s and c.w are released here together with the inputs.
void cleanup(Ctx& c) {
  OA(SysFreeString)(c.s);
  OA(SysFreeString)(c.t);
  OA(VariantClear)(&c.v);
  OA(VariantClear)(&c.w);
  if (c.a) OA(SafeArrayDestroy)(c.a);
  if (c.b) OA(SafeArrayDestroy)(c.b);
}

// One run of a row: prepared, run with the k-th allocation point of the run failing (0: none),
// released; gives the outcome and the allocation points the run passed.
Outcome run_row(const Row& r, unsigned k, unsigned* points) {
  Ctx c;
  OA(VariantInit)(&c.v);
  OA(VariantInit)(&c.w);
  r.setup(c);
  // Counted after setup, so that only the allocations of the run itself are numbered; the k given
  // to oa_host_fail_at starts from the same place.
  unsigned before = oa_host_allocations();
  oa_host_fail_at(k);
  Outcome o = r.run(c);
  // Disarmed before cleanup, so that a failure the run did not reach cannot strike there or in the
  // setup of the next run.
  oa_host_fail_at(0);
  *points = oa_host_allocations() - before;
  cleanup(c);
  return o;
}

TEST(OleAut32Injection, EveryAllocationPointFailsAsDocumented) {
  for (const Row& r : kRows) {
    unsigned baseline = oa_host_live_blocks(), points = 0, ignored;
    ASSERT_EQ(run_row(r, 0, &points), Outcome::done) << r.name;
    EXPECT_EQ(oa_host_live_blocks(), baseline) << r.name << ": clean run";
    EXPECT_GT(points, 0u) << r.name << ": allocates nothing";
    for (unsigned k = 1; k <= points; ++k) {
      EXPECT_EQ(run_row(r, k, &ignored), Outcome::failed_as_documented) << r.name << ", point " << k;
      EXPECT_EQ(oa_host_live_blocks(), baseline) << r.name << ", point " << k << ": blocks left";
    }
  }
}

}  // namespace
