// win_types.h -- the Windows base types the freestanding libraries use, once for all of them, by
// their Windows names and with fixed widths, so that the same sources also build for the host.
#pragma once
#include <stdint.h>

typedef int BOOL;
typedef uint8_t BYTE;
typedef uint16_t WORD;
typedef uint32_t DWORD;
typedef uint32_t UINT;
typedef int32_t LONG;
typedef int32_t HRESULT;
typedef uint32_t LCID;
typedef uint16_t WCHAR;  // one UTF-16 unit
typedef void* HANDLE;
typedef void* HMODULE;
typedef void* HKEY;
