// cellar_testing.h -- the test build of cellar.dll, for the kit's own tests. Never deployed.
//
// The build places a second cellar.dll in bin/testheap/: the same heap, under the same module and
// file name, with nine more exports for inspection and fault injection. The Windows loader binds
// an import of "cellar.dll" to a module of that base name already in the process, so a test that
// calls load_test_cellar() before it loads OleAut32 (or any library importing cellar.dll) makes
// that library allocate from the test build. Load it before anything has loaded the shipped
// cellar.dll, and link the test with kit_cellar_testing (which also builds the DLL).
//
//   live_blocks()     blocks handed out and not yet freed
//   allocations()     allocation points passed so far: every kiv_malloc with a size other than 0 and
//                     every kiv_realloc with a size other than 0 (NULL block included), failed or not
//   fail_at(k)        the k-th allocation point from now returns NULL (kiv_realloc then leaves its
//                     block as it was); once only; 0 disarms
//   set_limit(n)      commits that would take the heap beyond n bytes are refused, as a system out
//                     of memory would refuse them; 0 lifts the limit
//   committed(), reserved()   bytes the heap holds from the system, region headers included
//   usable_size(p)    the usable size of block p
//   thread_block_use()   bit 0: the thread id is read from the thread block behind fs; bit 1: each
//                     thread's heap is found through its own slot there (both as checked so far)
//   check()           the consistency walker: NULL when every structure of the heap holds, else
//                     what does not (call it while no other thread uses the heap)
//
// Typical injection loop: note allocations() around one run of an operation, then for k = 1..n run
// it again after fail_at(k) and check its documented failure result and that live_blocks() is back
// at its baseline.
#pragma once
#include <windows.h>
#include <string>
#include <type_traits>

struct TestCellar {
  HMODULE module = nullptr;
  void*(__stdcall* malloc)(unsigned size) = nullptr;
  void(__stdcall* free)(void* block) = nullptr;
  void*(__stdcall* realloc)(void* block, unsigned size) = nullptr;
  unsigned(__stdcall* live_blocks)() = nullptr;
  unsigned(__stdcall* allocations)() = nullptr;
  unsigned(__stdcall* committed)() = nullptr;
  unsigned(__stdcall* reserved)() = nullptr;
  void(__stdcall* fail_at)(unsigned k) = nullptr;
  void(__stdcall* set_limit)(unsigned bytes) = nullptr;
  unsigned(__stdcall* usable_size)(const void* block) = nullptr;
  unsigned(__stdcall* thread_block_use)() = nullptr;
  const char*(__stdcall* check)() = nullptr;
  // The walker's finding as a string: "" when everything holds.
  std::string walk() const {
    const char* e = check ? check() : "no walker";
    return e ? e : "";
  }
};

// Loads bin/testheap/cellar.dll (beside the running test program) and resolves its exports;
// module is NULL when it could not be loaded.
inline TestCellar load_test_cellar() {
  char self[MAX_PATH];
  DWORD n = GetModuleFileNameA(nullptr, self, sizeof self);
  std::string path(self, n);
  path = path.substr(0, path.find_last_of("\\/") + 1) + "testheap\\cellar.dll";
  TestCellar c;
  c.module = LoadLibraryExA(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (!c.module) return c;
  auto get = [&](auto& fn, const char* name) {
    fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(
        reinterpret_cast<void*>(GetProcAddress(c.module, name)));
  };
  get(c.malloc, "kiv_malloc");
  get(c.free, "kiv_free");
  get(c.realloc, "kiv_realloc");
  get(c.live_blocks, "kit_cellar_live_blocks");
  get(c.allocations, "kit_cellar_allocations");
  get(c.committed, "kit_cellar_committed");
  get(c.reserved, "kit_cellar_reserved");
  get(c.fail_at, "kit_cellar_fail_at");
  get(c.set_limit, "kit_cellar_set_limit");
  get(c.usable_size, "kit_cellar_usable_size");
  get(c.thread_block_use, "kit_cellar_thread_block_use");
  get(c.check, "kit_cellar_check");
  return c;
}
