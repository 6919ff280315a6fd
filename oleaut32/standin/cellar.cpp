// cellar.cpp -- temporary stand-in for the shared heap: the process heap, counted.
#include <stdint.h>
extern "C" {
__declspec(dllimport) void* __stdcall GetProcessHeap();
__declspec(dllimport) void* __stdcall HeapAlloc(void*, uint32_t, uint32_t);
__declspec(dllimport) void* __stdcall HeapReAlloc(void*, uint32_t, void*, uint32_t);
__declspec(dllimport) int __stdcall HeapFree(void*, uint32_t, void*);

static int32_t live, fail_at;

// Each non-empty request counts fail_at down by one. After kiv_fail_at(2) the first request passes
// and the second is refused, then the counter rests at 0 and nothing more is refused.
static bool refuse() { return fail_at > 0 && --fail_at == 0; }

int __stdcall DllMain(void*, uint32_t, void*) { return 1; }
void* __stdcall kiv_malloc(uint32_t n) {
  if (n == 0 || refuse()) return nullptr;
  void* p = HeapAlloc(GetProcessHeap(), 0, n);
  if (p) ++live;
  return p;
}
void __stdcall kiv_free(void* p) {
  if (p && HeapFree(GetProcessHeap(), 0, p)) --live;
}
void* __stdcall kiv_realloc(void* p, uint32_t n) {
  if (n == 0) { kiv_free(p); return nullptr; }
  if (!p) return kiv_malloc(n);
  if (refuse()) return nullptr;
  // live stays as it is: success still leaves one block, and on failure the old block remains
  // valid and counted.
  return HeapReAlloc(GetProcessHeap(), 0, p, n);
}
int32_t __stdcall kiv_live_blocks() { return live; }
void __stdcall kiv_fail_at(int32_t k) { fail_at = k; }
}
