// advapi32.cpp -- fixed-answer registry: every key opens and closes, no value is ever found.
// No argument is read and nothing is written, so any pointer, NULL included, is safe.

extern "C" {

typedef long LONG;
const LONG ERROR_SUCCESS = 0;
const LONG VALUE_ABSENT = -1;

int __stdcall DllMain(void*, unsigned long, void*) { return 1; }

LONG __stdcall RegOpenKeyExA(void*, const char*, unsigned long, unsigned long, void**) { return ERROR_SUCCESS; }
LONG __stdcall RegOpenKeyA(void*, const char*, void**) { return ERROR_SUCCESS; }
LONG __stdcall RegQueryValueExA(void*, const char*, unsigned long*, unsigned long*, unsigned char*,
                                unsigned long*) {
  return VALUE_ABSENT;
}
LONG __stdcall RegCloseKey(void*) { return ERROR_SUCCESS; }

}
