// task_malloc.cpp -- the task allocator. Each block is the caller's bytes after an 8-byte header that
// holds their count (for GetSize), all taken from cellar.dll's heap. The object is static: AddRef
// and Release count but never free it. DidAlloc answers -1 ("cannot tell") for any block, since
// telling would mean reading in front of a pointer that may not be ours.
#include "task_malloc.h"

extern "C" {
__declspec(dllimport) void* __stdcall kiv_malloc(uint32_t size);
__declspec(dllimport) void __stdcall kiv_free(void* block);
__declspec(dllimport) void* __stdcall kiv_realloc(void* block, uint32_t size);
}

namespace {
const HRESULT S_OK = 0, E_NOINTERFACE = static_cast<HRESULT>(0x80004002), E_POINTER = static_cast<HRESULT>(0x80004003);
const uint32_t kHeader = 8;

struct Guid {
  uint32_t data1;
  uint16_t data2, data3;
  uint8_t data4[8];
};
static_assert(sizeof(Guid) == 16, "an interface identifier is 16 bytes");

// IUnknown {00000000-0000-0000-C000-000000000046} and IMalloc {00000002-0000-0000-C000-000000000046}.
bool is_unknown_or_malloc(const Guid& iid) {
  static const uint8_t kTail[8] = {0xC0, 0, 0, 0, 0, 0, 0, 0x46};
  for (int i = 0; i < 8; ++i)
    if (iid.data4[i] != kTail[i]) return false;
  return (iid.data1 == 0 || iid.data1 == 2) && iid.data2 == 0 && iid.data3 == 0;
}

uint32_t* header_of(void* block) { return static_cast<uint32_t*>(block) - 2; }

struct Malloc;
struct MallocMethods {
  HRESULT(__stdcall* query_interface)(Malloc*, const Guid*, void**);
  uint32_t(__stdcall* add_ref)(Malloc*);
  uint32_t(__stdcall* release)(Malloc*);
  void*(__stdcall* alloc)(Malloc*, DWORD);
  void*(__stdcall* realloc)(Malloc*, void*, DWORD);
  void(__stdcall* free)(Malloc*, void*);
  DWORD(__stdcall* get_size)(Malloc*, void*);
  int(__stdcall* did_alloc)(Malloc*, void*);
  void(__stdcall* heap_minimize)(Malloc*);
};
struct Malloc {
  const MallocMethods* methods;
  uint32_t refs;
};

uint32_t __stdcall add_ref(Malloc* self) { return __atomic_add_fetch(&self->refs, 1, __ATOMIC_RELAXED); }

uint32_t __stdcall release(Malloc* self) {
  uint32_t n = __atomic_load_n(&self->refs, __ATOMIC_RELAXED);
  while (n > 1 && !__atomic_compare_exchange_n(&self->refs, &n, n - 1, true, __ATOMIC_RELAXED, __ATOMIC_RELAXED)) {
  }
  return n > 1 ? n - 1 : 1;
}

HRESULT __stdcall query_interface(Malloc* self, const Guid* iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!iid || !is_unknown_or_malloc(*iid)) return E_NOINTERFACE;
  *out = self;
  add_ref(self);
  return S_OK;
}

void* __stdcall alloc(Malloc*, DWORD size) { return task_alloc(size); }

void* __stdcall realloc(Malloc*, void* block, DWORD size) {
  if (!block) return task_alloc(size);
  if (!size) {
    task_free(block);
    return nullptr;
  }
  if (size > 0xFFFFFFFFu - kHeader) return nullptr;
  uint32_t* h = static_cast<uint32_t*>(kiv_realloc(header_of(block), size + kHeader));
  if (!h) return nullptr;  // the old block stays as it was
  h[0] = size;
  return h + 2;
}

void __stdcall free(Malloc*, void* block) { task_free(block); }

DWORD __stdcall get_size(Malloc*, void* block) { return block ? header_of(block)[0] : 0xFFFFFFFFu; }
int __stdcall did_alloc(Malloc*, void*) { return -1; }
void __stdcall heap_minimize(Malloc*) {}

const MallocMethods kMethods = {query_interface, add_ref, release, alloc, realloc, free, get_size, did_alloc,
                                heap_minimize};
Malloc the_allocator = {&kMethods, 1};
}  // namespace

void* task_allocator() { return &the_allocator; }

void* task_alloc(DWORD size) {
  if (size > 0xFFFFFFFFu - kHeader) return nullptr;
  uint32_t* h = static_cast<uint32_t*>(kiv_malloc(size + kHeader));
  if (!h) return nullptr;
  h[0] = size;
  h[1] = 0;
  return h + 2;
}

void task_free(void* block) {
  if (block) kiv_free(header_of(block));
}
