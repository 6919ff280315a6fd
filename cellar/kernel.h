// kernel.h -- the kernel services cellar.dll imports: virtual memory, the thread id, a thread-local
// slot and Sleep.
#pragma once

extern "C" {
__declspec(dllimport) void* __stdcall VirtualAlloc(void* address, unsigned long size, unsigned long type,
                                                   unsigned long protect);
// With MEM_RELEASE the size must be 0 and the address the reservation's base, so pages_release
// drops its byte count.
__declspec(dllimport) int __stdcall VirtualFree(void* address, unsigned long size, unsigned long type);
__declspec(dllimport) unsigned long __stdcall GetCurrentThreadId();
__declspec(dllimport) void __stdcall Sleep(unsigned long milliseconds);
// Wraps to 0 after about 49.7 days, which is why policy_tick measures quiet time by subtracting
// readings.
__declspec(dllimport) unsigned long __stdcall GetTickCount();
__declspec(dllimport) unsigned long __stdcall TlsAlloc();
__declspec(dllimport) int __stdcall TlsSetValue(unsigned long index, void* value);
__declspec(dllimport) int __stdcall TlsFree(unsigned long index);
}

const unsigned long MEM_COMMIT = 0x1000, MEM_RESERVE = 0x2000;
const unsigned long MEM_DECOMMIT = 0x4000, MEM_RELEASE = 0x8000;
const unsigned long PAGE_NOACCESS = 0x01, PAGE_READWRITE = 0x04;
// TlsAlloc's failure result; as it is not below 64, check_tib then leaves tls_offset at 0.
const unsigned long TLS_OUT_OF_INDEXES = 0xFFFFFFFF;
