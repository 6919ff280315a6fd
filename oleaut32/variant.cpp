// variant.cpp -- VARIANT records: the type table, VariantInit, VariantClear, VariantCopy(Ind).
#include "heap.h"

extern "C" {
void OA_API VariantInit(VARIANT* v) { *v = VARIANT{}; }
HRESULT OA_API VariantClear(VARIANT*) { return E_NOTIMPL; }
HRESULT OA_API VariantCopy(VARIANT*, VARIANT*) { return E_NOTIMPL; }
HRESULT OA_API VariantCopyInd(VARIANT*, VARIANT*) { return E_NOTIMPL; }
}
