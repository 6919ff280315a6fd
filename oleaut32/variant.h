// variant.h -- VARIANT helpers shared by the variant and safe-array code.
#pragma once
#include "oleaut.h"

// AddRef a non-NULL interface pointer (stdcall through its table); returns it.
IUnknown* oa_add_ref(IUnknown* p);
// Set a non-NULL interface slot to NULL, then Release the object.
void oa_release_interface(IUnknown** slot);
// VariantCopy without clearing the destination first: on success *dest gets src's value and its
// whole vt; on failure *dest is left as it was.
HRESULT oa_variant_copy_into(VARIANT* dest, const VARIANT* src);
// Reads and writes back a destination's type code, so that a destination address that faults does
// so before anything is made for it (under the fault guard nothing is then left behind).
inline void oa_touch_destination(VARIANT* dest) {
  volatile VARTYPE* vt = &dest->vt;
  *vt = *vt;
}
