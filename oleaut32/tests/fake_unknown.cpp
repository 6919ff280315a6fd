// fake_unknown.cpp -- the counting interface object of oatest.h.
#include "oatest.h"

namespace {
// The cast works because vtbl is the first member, so the object starts with its table pointer.
FakeUnknown* self(IUnknown* p) { return reinterpret_cast<FakeUnknown*>(p); }
HRESULT OA_API query(IUnknown*, const void*, void** out) {
  *out = nullptr;
  return E_NOTIMPL;
}
uint32_t OA_API add_ref(IUnknown* p) { return static_cast<uint32_t>(++self(p)->add_refs); }
uint32_t OA_API release(IUnknown* p) {
  FakeUnknown* f = self(p);
  // Reads the slot during the call, so clearing it afterwards can't pass as clearing it first.
  if (f->watched) f->watched_at_release = *f->watched;
  return static_cast<uint32_t>(++f->releases);
}
const IUnknownVtbl kVtbl = {query, add_ref, release};
}  // namespace

FakeUnknown::FakeUnknown() : vtbl(&kVtbl) {}
