// advapi32.cpp -- fixed-answer registry: every key opens and closes, is empty, and keeps nothing.
//
// Opening or creating a key, or connecting to a machine's registry, succeeds and writes nothing
// (the caller's handle variable stays as it was). A value is never found and an enumeration has
// no items. Every call that would store or remove something answers ERROR_ACCESS_DENIED, so that
// no caller believes its data was saved.
// Only RegQueryInfoKey writes: the counts and sizes of an empty key, through the non-NULL pointers.
// There is no event log either.

#include "freestanding/win_types.h"

namespace {
constexpr LONG ERROR_SUCCESS = 0;
constexpr LONG ERROR_ACCESS_DENIED = 5;
constexpr LONG ERROR_NO_MORE_ITEMS = 259;
constexpr LONG kValueAbsent = -1;

void put_zero(DWORD* p) {
  if (p) *p = 0;
}

// An empty key: no class text, no subkeys, no values, no security descriptor, no write time.
template <typename Char>
LONG query_info_key(Char* class_text, DWORD* class_size, DWORD* counts[8], DWORD* time) {
  if (class_text && class_size && *class_size > 0) class_text[0] = 0;
  put_zero(class_size);
  for (int i = 0; i < 8; ++i) put_zero(counts[i]);
  put_zero(time);
  if (time) put_zero(time + 1);
  return ERROR_SUCCESS;
}

}  // namespace

extern "C" {

BOOL __stdcall DllMain(void*, DWORD, void*) { return 1; }

LONG __stdcall RegOpenKeyExA(HKEY, const char*, DWORD, DWORD, HKEY*) { return ERROR_SUCCESS; }
LONG __stdcall RegOpenKeyA(HKEY, const char*, HKEY*) { return ERROR_SUCCESS; }
LONG __stdcall RegQueryValueExA(HKEY, const char*, DWORD*, DWORD*, unsigned char*, DWORD*) { return kValueAbsent; }
LONG __stdcall RegCloseKey(HKEY) { return ERROR_SUCCESS; }

LONG __stdcall RegOpenKeyExW(HKEY, const wchar_t*, DWORD, DWORD, HKEY*) { return ERROR_SUCCESS; }
LONG __stdcall RegOpenKeyW(HKEY, const wchar_t*, HKEY*) { return ERROR_SUCCESS; }
LONG __stdcall RegQueryValueExW(HKEY, const wchar_t*, DWORD*, DWORD*, unsigned char*, DWORD*) { return kValueAbsent; }

// Every key already exists, so creating one opens it.
LONG __stdcall RegCreateKeyExA(HKEY, const char*, DWORD, char*, DWORD, DWORD, void*, HKEY*, DWORD*) {
  return ERROR_SUCCESS;
}
LONG __stdcall RegCreateKeyExW(HKEY, const wchar_t*, DWORD, wchar_t*, DWORD, DWORD, void*, HKEY*, DWORD*) {
  return ERROR_SUCCESS;
}
LONG __stdcall RegCreateKeyA(HKEY, const char*, HKEY*) { return ERROR_SUCCESS; }
LONG __stdcall RegCreateKeyW(HKEY, const wchar_t*, HKEY*) { return ERROR_SUCCESS; }
LONG __stdcall RegFlushKey(HKEY) { return ERROR_SUCCESS; }

LONG __stdcall RegSetValueExA(HKEY, const char*, DWORD, DWORD, const unsigned char*, DWORD) { return ERROR_ACCESS_DENIED; }
LONG __stdcall RegSetValueExW(HKEY, const wchar_t*, DWORD, DWORD, const unsigned char*, DWORD) { return ERROR_ACCESS_DENIED; }
LONG __stdcall RegDeleteValueA(HKEY, const char*) { return ERROR_ACCESS_DENIED; }
LONG __stdcall RegDeleteValueW(HKEY, const wchar_t*) { return ERROR_ACCESS_DENIED; }
LONG __stdcall RegDeleteKeyA(HKEY, const char*) { return ERROR_ACCESS_DENIED; }
LONG __stdcall RegDeleteKeyW(HKEY, const wchar_t*) { return ERROR_ACCESS_DENIED; }

LONG __stdcall RegEnumKeyExA(HKEY, DWORD, char*, DWORD*, DWORD*, char*, DWORD*, void*) { return ERROR_NO_MORE_ITEMS; }
LONG __stdcall RegEnumKeyExW(HKEY, DWORD, wchar_t*, DWORD*, DWORD*, wchar_t*, DWORD*, void*) { return ERROR_NO_MORE_ITEMS; }
LONG __stdcall RegEnumValueA(HKEY, DWORD, char*, DWORD*, DWORD*, DWORD*, unsigned char*, DWORD*) { return ERROR_NO_MORE_ITEMS; }
LONG __stdcall RegEnumValueW(HKEY, DWORD, wchar_t*, DWORD*, DWORD*, DWORD*, unsigned char*, DWORD*) { return ERROR_NO_MORE_ITEMS; }

LONG __stdcall RegQueryInfoKeyA(HKEY, char* class_text, DWORD* class_size, DWORD*, DWORD* a, DWORD* b, DWORD* c,
                                DWORD* d, DWORD* e, DWORD* f, DWORD* g, DWORD* time) {
  DWORD* counts[8] = {a, b, c, d, e, f, g, nullptr};
  return query_info_key(class_text, class_size, counts, time);
}
LONG __stdcall RegQueryInfoKeyW(HKEY, wchar_t* class_text, DWORD* class_size, DWORD*, DWORD* a, DWORD* b, DWORD* c,
                                DWORD* d, DWORD* e, DWORD* f, DWORD* g, DWORD* time) {
  DWORD* counts[8] = {a, b, c, d, e, f, g, nullptr};
  return query_info_key(class_text, class_size, counts, time);
}

// Any machine's registry is this same one.
LONG __stdcall RegConnectRegistryA(const char*, HKEY, HKEY*) { return ERROR_SUCCESS; }
LONG __stdcall RegConnectRegistryW(const wchar_t*, HKEY, HKEY*) { return ERROR_SUCCESS; }

// Hive files: loading, saving, restoring and replacing all change what is stored.
LONG __stdcall RegSaveKeyA(HKEY, const char*, void*) { return ERROR_ACCESS_DENIED; }
LONG __stdcall RegSaveKeyW(HKEY, const wchar_t*, void*) { return ERROR_ACCESS_DENIED; }
LONG __stdcall RegRestoreKeyA(HKEY, const char*, DWORD) { return ERROR_ACCESS_DENIED; }
LONG __stdcall RegRestoreKeyW(HKEY, const wchar_t*, DWORD) { return ERROR_ACCESS_DENIED; }
LONG __stdcall RegLoadKeyA(HKEY, const char*, const char*) { return ERROR_ACCESS_DENIED; }
LONG __stdcall RegLoadKeyW(HKEY, const wchar_t*, const wchar_t*) { return ERROR_ACCESS_DENIED; }
LONG __stdcall RegUnLoadKeyA(HKEY, const char*) { return ERROR_ACCESS_DENIED; }
LONG __stdcall RegUnLoadKeyW(HKEY, const wchar_t*) { return ERROR_ACCESS_DENIED; }
LONG __stdcall RegReplaceKeyA(HKEY, const char*, const char*, const char*) { return ERROR_ACCESS_DENIED; }
LONG __stdcall RegReplaceKeyW(HKEY, const wchar_t*, const wchar_t*, const wchar_t*) { return ERROR_ACCESS_DENIED; }

// There is no event log: it does not open, and no event is kept.
void* __stdcall OpenEventLogA(const char*, const char*) { return nullptr; }
void* __stdcall OpenEventLogW(const wchar_t*, const wchar_t*) { return nullptr; }
int __stdcall ReportEventA(void*, uint16_t, uint16_t, DWORD, void*, uint16_t, DWORD, const char**, void*) { return 0; }
int __stdcall ReportEventW(void*, uint16_t, uint16_t, DWORD, void*, uint16_t, DWORD, const wchar_t**, void*) { return 0; }
int __stdcall CloseEventLog(void*) { return 1; }

}
