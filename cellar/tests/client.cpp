// client.cpp -- a library that imports the heap by module name, as OleAut32 does: the tests check
// which cellar.dll its imports bind to.
extern "C" {
__declspec(dllimport) void* __stdcall kiv_malloc(unsigned size);
__declspec(dllimport) void __stdcall kiv_free(void* block);

int __stdcall DllMain(void*, unsigned long, void*) { return 1; }
void* __stdcall client_malloc(unsigned size) { return kiv_malloc(size); }
void __stdcall client_free(void* block) { kiv_free(block); }
}
