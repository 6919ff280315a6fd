// safearray.cpp -- safe arrays: descriptors, data blocks, bounds, locks, elements, copy and redim.
//
// Descriptor: cDims, fFeatures, cbElements, cLocks, pvData, then cDims bounds {cElements, lLbound}
// in reverse order of creation: entry 0 is the caller's last bound and varies slowest. Callers
// count dimensions in creation order: dimension d (nDim, from 1) is entry cDims - d, and
// rgIndices[i] indexes the caller's bound i, so the first index varies fastest. With n = cDims the
// element lies at position sum((idx[n-1-e] - lb_e) * prod(count_k, k > e)) over the entries e.
// The element kind comes from fFeatures: interface (FADF_DISPATCH/FADF_UNKNOWN), else string
// (FADF_BSTR), else variant (FADF_VARIANT), else plain bytes. cLocks guards against destruction only.
//
// Every export runs its client reads and writes under the fault guard: exhaustion of the heap
// gives E_OUTOFMEMORY, any other fault the HRESULT of the operation (E_UNEXPECTED for allocating and
// freeing, DISP_E_EXCEPTION for everything else; NULL or 0 where there is no HRESULT). The exports
// that allocate, free, copy or resize guard their own steps here; the rest run whole under the
// guard through stubs (guarded_exports.h). A lock taken for the duration of a call is given back
// even when the work faulted.
#include "freestanding/fault.h"
#include "heap.h"
#include "variant.h"

#include <string.h>

namespace {

constexpr int64_t kCountCap = int64_t(1) << 31;  // no data block can hold more elements

SAFEARRAYBOUND* bounds(SAFEARRAY* psa) { return psa->rgsabound; }

int64_t descriptor_bytes(uint32_t dims) {
  return static_cast<int64_t>(offsetof(SAFEARRAY, rgsabound)) + 8 * static_cast<int64_t>(dims);
}

// Elements in the array (1 for no dimensions), capped where no block could hold them.
int64_t element_count(SAFEARRAY* psa) {
  int64_t n = 1;
  for (unsigned i = 0; i < psa->cDims; ++i) {
    n *= bounds(psa)[i].cElements;
    if (n > kCountCap) n = kCountCap;
  }
  return n;
}

// The kind of the elements; a kind whose records do not fit cbElements counts as plain bytes, so
// that no element access reaches past its slot.
Kind kind_of(const SAFEARRAY* psa) {
  const uint16_t f = psa->fFeatures;
  Kind k = Kind::plain;
  size_t need = 0;
  if (f & (FADF_DISPATCH | FADF_UNKNOWN)) {
    k = Kind::interface, need = sizeof(void*);
  } else if (f & FADF_BSTR) {
    k = Kind::string, need = sizeof(BSTR);
  } else if (f & FADF_VARIANT) {
    k = Kind::variant, need = sizeof(VARIANT);
  }
  return psa->cbElements >= need ? k : Kind::plain;
}

// Bytes of count elements; a count beyond any block is capped first, so that the product stays
// in range and still exceeds what a block can hold (cbElements is below 2^32).
int64_t block_bytes(int64_t count, uint32_t cb) { return (count < kCountCap ? count : kCountCap) * cb; }

uint8_t* element_at(SAFEARRAY* psa, int64_t pos) {
  return static_cast<uint8_t*>(psa->pvData) + pos * psa->cbElements;
}

// cLocks has no upper limit: it counts on in unsigned arithmetic (a count wrapped past the top
// reads as negative, so the array stays undestroyable, as any locked one).
void lock(SAFEARRAY* psa) {
  psa->cLocks = static_cast<int32_t>(static_cast<uint32_t>(psa->cLocks) + 1);
}

void unlock(SAFEARRAY* psa) {
  if (psa->cLocks > 0) --psa->cLocks;
}

// Runs work with psa locked, under the fault guard. The lock is given back however the work ends.
template <class F>
HRESULT locked_call(SAFEARRAY* psa, HRESULT on_fault, F&& work) {
  bool held = false;
  HRESULT hr = guarded(on_fault, [&] {
    lock(psa);
    held = true;
    kit_barrier();
    HRESULT r = work();
    kit_barrier();
    held = false;
    unlock(psa);
    return r;
  });
  if (held) unlock(psa);
  return hr;
}

// Element release of n elements from position first, upwards or (for redim) downwards. Interface
// slots are set to NULL before the Release; strings are freed and set to NULL; variants are
// cleared, every one, and the result is that of the last one cleared; plain bytes are zero-filled
// when zero_plain is set. An array without a data block has nothing to release.
HRESULT release_elements(SAFEARRAY* psa, int64_t first, int64_t n, bool downward, bool zero_plain) {
  if (!psa->pvData || n <= 0) return S_OK;
  const Kind kind = kind_of(psa);
  if (kind == Kind::plain) {
    if (zero_plain) memset(element_at(psa, first), 0, static_cast<size_t>(n * psa->cbElements));
    return S_OK;
  }
  HRESULT last = S_OK;
  for (int64_t k = 0; k < n; ++k) {
    uint8_t* e = element_at(psa, downward ? first + n - 1 - k : first + k);
    if (kind == Kind::interface) {
      oa_release_interface(reinterpret_cast<IUnknown**>(e));
    } else if (kind == Kind::string) {
      BSTR* s = reinterpret_cast<BSTR*>(e);
      oa_sys_free_string(*s);
      *s = nullptr;
    } else {
      last = oa_variant_clear(reinterpret_cast<VARIANT*>(e));
    }
  }
  return last;
}

// Element copy of every element of src into dst (same shape). Interface slots take the source
// pointer after AddRef and release their previous one; strings take a new copy and release the
// previous one; variants are copied with VariantCopy, every one. The first failure is the result.
HRESULT copy_elements(SAFEARRAY* src, SAFEARRAY* dst) {
  const int64_t n = element_count(src);
  if (n == 0 || src->cbElements == 0 || !src->pvData) return S_OK;  // nothing to copy
  const Kind kind = kind_of(src);
  if (kind == Kind::plain) {
    memcpy(dst->pvData, src->pvData, static_cast<size_t>(n * src->cbElements));
    return S_OK;
  }
  HRESULT first = S_OK;
  for (int64_t i = 0; i < n; ++i) {
    uint8_t* from = element_at(src, i);
    uint8_t* to = element_at(dst, i);
    if (kind == Kind::interface) {
      IUnknown* p = oa_add_ref(*reinterpret_cast<IUnknown**>(from));
      IUnknown* old = *reinterpret_cast<IUnknown**>(to);
      *reinterpret_cast<IUnknown**>(to) = p;
      oa_release_interface(&old);
    } else if (kind == Kind::string) {
      bool oom = false;
      BSTR s = oa_bstr_copy(*reinterpret_cast<BSTR*>(from), &oom);
      if (oom) return E_OUTOFMEMORY;
      oa_sys_free_string(*reinterpret_cast<BSTR*>(to));
      *reinterpret_cast<BSTR*>(to) = s;
    } else {
      HRESULT hr = oa_variant_copy(reinterpret_cast<VARIANT*>(to), reinterpret_cast<VARIANT*>(from));
      if (hr != S_OK && first == S_OK) first = hr;
    }
  }
  return first;
}

// Address of the element with the given indices (in creation order), or DISP_E_BADINDEX.
// Positions are computed in the address width: for any index that passes the checks of an array
// with a real data block the offset fits it.
inline HRESULT locate(SAFEARRAY* psa, const int32_t* idx, void** out) {
  const SAFEARRAYBOUND* b = bounds(psa);
  const unsigned n = psa->cDims;
  size_t pos = 0;
  for (unsigned i = 0; i < n; ++i) {
    const int64_t offset = static_cast<int64_t>(idx[n - 1 - i]) - b[i].lLbound;
    if (static_cast<uint64_t>(offset) >= b[i].cElements) return DISP_E_BADINDEX;  // below 0 too
    pos = pos * b[i].cElements + static_cast<size_t>(offset);
  }
  *out = static_cast<uint8_t*>(psa->pvData) + pos * psa->cbElements;
  return S_OK;
}

// Copies one plain element (the usual sizes without a call).
inline void copy_plain(void* to, const void* from, uint32_t size) {
  switch (size) {
    case 1: *static_cast<uint8_t*>(to) = *static_cast<const uint8_t*>(from); break;
    case 2: *static_cast<uint16_t*>(to) = *static_cast<const uint16_t*>(from); break;
    case 4: *static_cast<uint32_t*>(to) = *static_cast<const uint32_t*>(from); break;
    case 8: *static_cast<uint64_t*>(to) = *static_cast<const uint64_t*>(from); break;
    default: memcpy(to, from, size);
  }
}

// Releases the elements and blocks of an array built here that is not handed out after all.
void discard(SAFEARRAY* psa) {
  release_elements(psa, 0, element_count(psa), false, false);
  oa_free(psa->pvData);
  oa_free(psa);
}

HRESULT check_unlocked(SAFEARRAY* psa) {
  if (!psa) return E_INVALIDARG;
  return psa->cLocks == 0 ? S_OK : DISP_E_ARRAYISLOCKED;
}

bool same_shape(const SAFEARRAY* a, SAFEARRAY* b) {
  if (a->cDims != b->cDims || a->fFeatures != b->fFeatures || a->cbElements != b->cbElements)
    return false;
  return memcmp(a->rgsabound, bounds(b), 8 * static_cast<size_t>(a->cDims)) == 0;
}

// One-dimensional arrays of plain or string elements, the common cases, are served without the
// general walk over the bounds.
constexpr uint16_t kKindFeatures = FADF_DISPATCH | FADF_UNKNOWN | FADF_BSTR | FADF_VARIANT;

// The kind of a one-dimensional array's elements when it is plain or string (what kind_of gives),
// else Kind::none: the array takes the general walk.
inline Kind vector_kind(const SAFEARRAY* psa) {
  if (!psa || psa->cDims != 1) return Kind::none;
  const uint16_t kinds = psa->fFeatures & kKindFeatures;
  if (!kinds) return Kind::plain;
  if (kinds == FADF_BSTR) return psa->cbElements >= sizeof(BSTR) ? Kind::string : Kind::plain;
  return Kind::none;
}

// Address of the element at index i of a one-dimensional array; false when i lies outside its bound.
inline bool vector_element(SAFEARRAY* psa, int32_t i, uint8_t** e) {
  const SAFEARRAYBOUND& b = bounds(psa)[0];
  const uint32_t pos = static_cast<uint32_t>(i) - static_cast<uint32_t>(b.lLbound);   // exact once i >= lLbound
  *e = static_cast<uint8_t*>(psa->pvData) + static_cast<size_t>(pos) * psa->cbElements;
  return i >= b.lLbound && pos < b.cElements;
}

// Element access locks the array for the duration of the call. Plain and string elements involve
// no client code while the lock would be held, so for them the lock could change nothing that
// anyone sees and is not taken; interface and variant elements call AddRef and Release, which may
// call back into the library, and are handled under the lock.
//
// Getting copies the element to pv (whose previous contents are neither read nor released): plain
// bytes, an interface pointer after AddRef, a new copy of a string, or a copy of a variant.
// Putting stores a value in the element: plain bytes from the address pv; for interfaces and
// strings pv is the pointer or BSTR itself (an AddRef'd pointer, a new copy of the string) and the
// element's previous one is released; for variants pv addresses a VARIANT copied with VariantCopy.
enum class Way { get, put };

inline void move_plain(Way way, void* e, void* pv, uint32_t size) {
  if (way == Way::put) copy_plain(e, pv, size);
  else copy_plain(pv, e, size);
}

HRESULT move_string(Way way, BSTR* e, void* pv) {
  bool oom = false;
  BSTR s = oa_bstr_copy(way == Way::put ? static_cast<BSTR>(pv) : *e, &oom);
  if (oom) return E_OUTOFMEMORY;
  if (way == Way::get) {
    *static_cast<BSTR*>(pv) = s;
  } else {
    oa_sys_free_string(*e);
    *e = s;
  }
  return S_OK;
}

// Variant and interface elements, whose copies count references.
HRESULT move_counted(Way way, Kind kind, void* e, void* pv) {
  if (kind == Kind::variant) {
    return way == Way::get ? oa_variant_copy_into(static_cast<VARIANT*>(pv), static_cast<VARIANT*>(e))
                           : oa_variant_copy(static_cast<VARIANT*>(e), static_cast<VARIANT*>(pv));
  }
  IUnknown** slot = static_cast<IUnknown**>(e);
  if (way == Way::get) {
    *static_cast<IUnknown**>(pv) = oa_add_ref(*slot);
    return S_OK;
  }
  IUnknown* old = *slot;
  *slot = oa_add_ref(static_cast<IUnknown*>(pv));
  oa_release_interface(&old);
  return S_OK;
}

// Any array: the general walk over the bounds.
__attribute__((noinline)) HRESULT any_element(Way way, SAFEARRAY* psa, const int32_t* rgIndices, void* pv) {
  void* e;
  HRESULT r = psa ? locate(psa, rgIndices, &e) : E_INVALIDARG;
  if (r != S_OK) return r;
  const Kind kind = kind_of(psa);
  if (kind == Kind::plain) {
    move_plain(way, e, pv, psa->cbElements);
    return S_OK;
  }
  if (kind == Kind::string) return move_string(way, static_cast<BSTR*>(e), pv);
  return locked_call(psa, DISP_E_EXCEPTION, [&] { return move_counted(way, kind, e, pv); });
}

template <Way way>
inline HRESULT element(SAFEARRAY* psa, const int32_t* rgIndices, void* pv) {
  const Kind kind = vector_kind(psa);
  if (kind == Kind::none) return any_element(way, psa, rgIndices, pv);
  uint8_t* e;
  if (!vector_element(psa, rgIndices[0], &e)) return DISP_E_BADINDEX;
  if (kind == Kind::string) return move_string(way, reinterpret_cast<BSTR*>(e), pv);
  move_plain(way, e, pv, psa->cbElements);
  return S_OK;
}

}  // namespace

extern "C" {

SAFEARRAY* OA_API SafeArrayCreate(uint32_t vt, uint32_t cDims, const SAFEARRAYBOUND* rgsabound) {
  const VarTypeInfo& type = oa_type_info(vt);  // vt 20 and above, flags included, make no array
  if (type.element_size == 0) return nullptr;
  if (cDims > 0xFFFF || (cDims > 0 && !rgsabound)) return nullptr;  // cDims is a 16-bit field
  SAFEARRAY* psa = nullptr;
  if (SafeArrayAllocDescriptor(cDims, &psa) != S_OK) return nullptr;
  psa->cbElements = type.element_size;
  psa->fFeatures = type.features;
  HRESULT read = guarded(E_UNEXPECTED, [&] {  // the caller's bounds
    for (uint32_t i = 0; i < cDims; ++i) bounds(psa)[i] = rgsabound[cDims - 1 - i];
    return S_OK;
  });
  if (read != S_OK || SafeArrayAllocData(psa) != S_OK) {
    oa_free(psa);
    return nullptr;
  }
  return psa;
}

// A zero-filled descriptor for cDims bounds with cDims set; the caller fills in the rest (so that
// SafeArrayAllocData then sizes the block by the bounds it set). cDims is a 16-bit field.
HRESULT OA_API SafeArrayAllocDescriptor(uint32_t cDims, SAFEARRAY** ppsaOut) {
  if (cDims > 0xFFFF) return E_INVALIDARG;
  SAFEARRAY* psa = static_cast<SAFEARRAY*>(oa_alloc_zero(descriptor_bytes(cDims)));
  if (!psa) return E_OUTOFMEMORY;
  psa->cDims = static_cast<uint16_t>(cDims);
  HRESULT hr = guarded(E_UNEXPECTED, [&] {
    *ppsaOut = psa;
    return S_OK;
  });
  if (hr != S_OK) oa_free(psa);
  return hr;
}

// A new zero-filled data block for the descriptor's shape (NULL when it holds no bytes). A data
// address already present is replaced, not freed: it may not be the array's own.
HRESULT OA_API SafeArrayAllocData(SAFEARRAY* psa) {
  if (!psa) return E_UNEXPECTED;
  return guarded(E_UNEXPECTED, [&] {
    const int64_t bytes = element_count(psa) * psa->cbElements;
    void* data = oa_alloc_zero(bytes);
    if (bytes > 0 && !data) return E_OUTOFMEMORY;
    psa->pvData = data;
    return S_OK;
  });
}

HRESULT OA_API SafeArrayDestroy(SAFEARRAY* psa) {
  HRESULT hr = guarded(E_UNEXPECTED, [&] { return check_unlocked(psa); });
  if (hr == S_OK) hr = SafeArrayDestroyData(psa);
  if (hr == S_OK) hr = SafeArrayDestroyDescriptor(psa);
  return hr;
}

HRESULT OA_API SafeArrayDestroyDescriptor(SAFEARRAY* psa) {
  return guarded(E_UNEXPECTED, [&] {
    HRESULT r = check_unlocked(psa);
    if (r == S_OK) oa_free(psa);
    return r;
  });
}

// Releases the elements; the block is freed (and pvData cleared) only when that succeeded and the
// block is the array's own (FADF_FIXEDSIZE clear).
HRESULT OA_API SafeArrayDestroyData(SAFEARRAY* psa) {
  return guarded(E_UNEXPECTED, [&] {
    HRESULT r = check_unlocked(psa);
    if (r != S_OK) return r;
    r = release_elements(psa, 0, element_count(psa), false, false);
    if (r == S_OK && !(psa->fFeatures & FADF_FIXEDSIZE)) {
      oa_free(psa->pvData);
      psa->pvData = nullptr;
    }
    return r;
  });
}

// Changes descriptor entry 0 (the slowest dimension, the caller's last), so existing elements keep
// their indices. A locked array is left alone: its holder may be using the data block. Removed
// elements are released first (a failure there changes nothing else); the block is then resized
// in place where the heap can, and a grown part is zero-filled. Exhaustion while growing changes
// nothing; a shrink that the heap cannot do in place keeps the larger block.
HRESULT OA_API SafeArrayRedim(SAFEARRAY* psa, const SAFEARRAYBOUND* psaboundNew) {
  if (!psa) return E_INVALIDARG;
  HRESULT usable = guarded(DISP_E_EXCEPTION, [&] {
    if ((psa->fFeatures & FADF_FIXEDSIZE) || psa->cDims == 0) return E_INVALIDARG;
    return check_unlocked(psa);
  });
  if (usable != S_OK) return usable;
  return locked_call(psa, DISP_E_EXCEPTION, [&]() -> HRESULT {
    const SAFEARRAYBOUND nb = *psaboundNew;
    SAFEARRAYBOUND& entry = bounds(psa)[0];
    int64_t inner = 1;  // elements per step of entry 0
    for (unsigned i = 1; i < psa->cDims; ++i) {
      inner *= bounds(psa)[i].cElements;
      if (inner > kCountCap) inner = kCountCap;
    }
    const int64_t old_count = static_cast<int64_t>(entry.cElements) * inner;
    const int64_t new_count = static_cast<int64_t>(nb.cElements) * inner;
    if (new_count != old_count) {
      const int64_t old_bytes = block_bytes(old_count, psa->cbElements);
      const int64_t new_bytes = block_bytes(new_count, psa->cbElements);
      if (new_bytes > INT32_MAX) return E_OUTOFMEMORY;  // no block can hold it: nothing changes
      if (new_count < old_count) {
        HRESULT r = release_elements(psa, new_count, old_count - new_count, true, false);
        if (r != S_OK) return r;
      }
      if (new_bytes <= 0) {
        oa_free(psa->pvData);
        psa->pvData = nullptr;
      } else if (!psa->pvData) {
        psa->pvData = oa_alloc_zero(new_bytes);
        if (!psa->pvData) return E_OUTOFMEMORY;
      } else if (void* resized = oa_realloc(psa->pvData, new_bytes)) {
        if (new_bytes > old_bytes)
          memset(static_cast<uint8_t*>(resized) + old_bytes, 0, static_cast<size_t>(new_bytes - old_bytes));
        psa->pvData = resized;
      } else if (new_bytes > old_bytes) {
        return E_OUTOFMEMORY;
      }
    }
    entry = nb;
    return S_OK;
  });
}

// A copy with the same shape, the feature bits and copies of the elements; cLocks 0. The copy's
// data block is its own, so FADF_FIXEDSIZE is not carried over (it would keep the block from ever
// being freed). On failure the partial copy is released and *ppsaOut is NULL (untouched when no
// descriptor could be made).
HRESULT OA_API SafeArrayCopy(SAFEARRAY* psa, SAFEARRAY** ppsaOut) {
  if (!psa) return E_INVALIDARG;
  SAFEARRAY* copy = nullptr;
  HRESULT hr = locked_call(psa, DISP_E_EXCEPTION, [&] {
    HRESULT r = SafeArrayAllocDescriptor(psa->cDims, &copy);
    if (r != S_OK) return r;
    kit_barrier();
    *ppsaOut = copy;
    copy->cDims = psa->cDims;
    copy->fFeatures = psa->fFeatures & ~FADF_FIXEDSIZE;
    copy->cbElements = psa->cbElements;
    memcpy(copy->rgsabound, bounds(psa), 8 * static_cast<size_t>(psa->cDims));
    r = SafeArrayAllocData(copy);
    return r == S_OK ? copy_elements(psa, copy) : r;
  });
  if (hr != S_OK && copy) {
    guarded(DISP_E_EXCEPTION, [&] {
      discard(copy);
      return S_OK;
    });
    guarded(DISP_E_EXCEPTION, [&] {
      *ppsaOut = nullptr;
      return S_OK;
    });
  }
  return hr;
}

// Replaces the target's elements by copies of the source's; both must have the same shape. When
// both use one data block (the same array, or two descriptors over one buffer) the elements are
// already the source's: releasing them first would lose them, so nothing is done.
HRESULT OA_API SafeArrayCopyData(SAFEARRAY* psaSource, SAFEARRAY* psaTarget) {
  if (!psaSource) return E_INVALIDARG;
  return locked_call(psaSource, DISP_E_EXCEPTION, [&] {
    if (!psaTarget) return E_INVALIDARG;
    return locked_call(psaTarget, DISP_E_EXCEPTION, [&] {
      if (!same_shape(psaSource, psaTarget)) return E_INVALIDARG;
      if (psaSource->pvData == psaTarget->pvData) return S_OK;
      release_elements(psaTarget, 0, element_count(psaTarget), false, true);
      return copy_elements(psaSource, psaTarget);
    });
  });
}

// The exports below run under the fault guard through stubs (guarded_exports.h): a fault gives
// DISP_E_EXCEPTION, or 0 for the two size queries.
HRESULT oa_safe_array_get_lbound(SAFEARRAY* psa, uint32_t nDim, int32_t* plLbound) {
  if (!psa) return E_INVALIDARG;
  if (nDim < 1 || nDim > psa->cDims) return DISP_E_BADINDEX;
  *plLbound = bounds(psa)[psa->cDims - nDim].lLbound;
  return S_OK;
}

HRESULT oa_safe_array_get_ubound(SAFEARRAY* psa, uint32_t nDim, int32_t* plUbound) {
  if (!psa) return E_INVALIDARG;
  if (nDim < 1 || nDim > psa->cDims) return DISP_E_BADINDEX;
  const SAFEARRAYBOUND& b = bounds(psa)[psa->cDims - nDim];
  *plUbound = static_cast<int32_t>(static_cast<uint32_t>(b.lLbound) + b.cElements - 1);
  return S_OK;
}

uint32_t oa_safe_array_get_dim(SAFEARRAY* psa) { return psa ? psa->cDims : 0; }

uint32_t oa_safe_array_get_elem_size(SAFEARRAY* psa) { return psa ? psa->cbElements : 0; }

HRESULT oa_safe_array_lock(SAFEARRAY* psa) {
  if (!psa) return E_INVALIDARG;
  lock(psa);
  return S_OK;
}

HRESULT oa_safe_array_unlock(SAFEARRAY* psa) {
  if (!psa) return E_INVALIDARG;
  unlock(psa);
  return S_OK;
}

HRESULT oa_safe_array_access_data(SAFEARRAY* psa, void** ppvData) {
  *ppvData = nullptr;
  HRESULT hr = oa_safe_array_lock(psa);
  if (hr == S_OK) *ppvData = psa->pvData;
  return hr;
}

HRESULT oa_safe_array_ptr_of_index(SAFEARRAY* psa, const int32_t* rgIndices, void** ppvData) {
  *ppvData = nullptr;
  if (!psa) return E_INVALIDARG;
  return locate(psa, rgIndices, ppvData);
}

HRESULT oa_safe_array_get_element(SAFEARRAY* psa, const int32_t* rgIndices, void* pv) {
  return element<Way::get>(psa, rgIndices, pv);
}

HRESULT oa_safe_array_put_element(SAFEARRAY* psa, const int32_t* rgIndices, void* pv) {
  return element<Way::put>(psa, rgIndices, pv);
}

}
