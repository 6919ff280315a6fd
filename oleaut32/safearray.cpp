// safearray.cpp -- safe arrays (being built).
#include "heap.h"

extern "C" {
uint32_t OA_API SafeArrayGetElemSize(SAFEARRAY* psa) { return 0; }
HRESULT OA_API SafeArrayPtrOfIndex(SAFEARRAY* psa, const int32_t* rgIndices, void** ppv) { return E_NOTIMPL; }
HRESULT OA_API SafeArrayPutElement(SAFEARRAY* psa, const int32_t* rgIndices, void* pv) { return E_NOTIMPL; }
HRESULT OA_API SafeArrayGetElement(SAFEARRAY* psa, const int32_t* rgIndices, void* pv) { return E_NOTIMPL; }
HRESULT OA_API SafeArrayUnlock(SAFEARRAY* psa) { return E_NOTIMPL; }
HRESULT OA_API SafeArrayLock(SAFEARRAY* psa) { return E_NOTIMPL; }
HRESULT OA_API SafeArrayUnaccessData(SAFEARRAY* psa) { return E_NOTIMPL; }
HRESULT OA_API SafeArrayAccessData(SAFEARRAY* psa, void** ppvData) { return E_NOTIMPL; }
uint32_t OA_API SafeArrayGetDim(SAFEARRAY* psa) { return 0; }
HRESULT OA_API SafeArrayGetUBound(SAFEARRAY* psa, uint32_t nDim, int32_t* plUbound) { return E_NOTIMPL; }
HRESULT OA_API SafeArrayGetLBound(SAFEARRAY* psa, uint32_t nDim, int32_t* plLbound) { return E_NOTIMPL; }
HRESULT OA_API SafeArrayCopyData(SAFEARRAY* psaSource, SAFEARRAY* psaTarget) { return E_NOTIMPL; }
HRESULT OA_API SafeArrayCopy(SAFEARRAY* psa, SAFEARRAY** ppsaOut) { return E_NOTIMPL; }
HRESULT OA_API SafeArrayRedim(SAFEARRAY* psa, const SAFEARRAYBOUND* psaboundNew) { return E_NOTIMPL; }
HRESULT OA_API SafeArrayDestroyData(SAFEARRAY* psa) { return E_NOTIMPL; }
HRESULT OA_API SafeArrayDestroyDescriptor(SAFEARRAY* psa) { return E_NOTIMPL; }
HRESULT OA_API SafeArrayDestroy(SAFEARRAY* psa) { return E_NOTIMPL; }
HRESULT OA_API SafeArrayAllocData(SAFEARRAY* psa) { return E_NOTIMPL; }
HRESULT OA_API SafeArrayAllocDescriptor(uint32_t cDims, SAFEARRAY** ppsaOut) { return E_NOTIMPL; }
SAFEARRAY* OA_API SafeArrayCreate(uint32_t vt, uint32_t cDims, const SAFEARRAYBOUND* rgsabound) { return 0; }
}
