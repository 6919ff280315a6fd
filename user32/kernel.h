// kernel.h -- the kernel functions user32 imports, declared by hand (no system headers: they
// would declare this library's own exports as imports).
#pragma once

extern "C" {
__declspec(dllimport) unsigned __stdcall GetOEMCP(void);
__declspec(dllimport) void* __stdcall FindResourceA(void* module, const char* name, const char* type);
__declspec(dllimport) unsigned long __stdcall WaitForMultipleObjects(unsigned long count, void* const* handles,
                                                                     int wait_all, unsigned long milliseconds);
__declspec(dllimport) void __stdcall Sleep(unsigned long milliseconds);
}
