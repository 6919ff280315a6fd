// kit_client.cpp -- a client program of the kind the kit serves: it imports user32.dll,
// advapi32.dll, ole32.dll (and OleAut32.dll) by module name and runs inside the emulated extender.
//
// It first reports whose each module is ("kit" when it lacks a function that only the system's
// module has, else "system") and stops with exit code 2 unless every one is the kit's. Then it
// calls each module and prints the answers, one line each, with non-printing bytes as \xNN.
#include "host.h"
#include <windows.h>
#include <objbase.h>
#ifdef KIT_HAS_OLEAUT32
#include <oleauto.h>
#endif
#include <cstdio>
#include <string>

namespace {

std::string shown(const std::string& bytes) {
  std::string out;
  for (unsigned char c : bytes) {
    char hex[8];
    if (c >= 0x20 && c < 0x7F && c != '\\') out += static_cast<char>(c);
    else snprintf(hex, sizeof hex, "\\x%02X", c), out += hex;
  }
  return out;
}

// Each module with a function the system's module has and the kit's has not.
const char* const kModules[][2] = {
    {"user32.dll", "CreateWindowExA"}, {"advapi32.dll", "OpenProcessToken"}, {"ole32.dll", "OleInitialize"},
#ifdef KIT_HAS_OLEAUT32
    {"OleAut32.dll", "SysAllocStringByteLen"},
#endif
};

}  // namespace

int main() {
  bool all_kit = true;
  for (auto& m : kModules) {
    HMODULE module = GetModuleHandleA(m[0]);
    bool kit = module && !GetProcAddress(module, m[1]);
    printf("%s: %s\n", m[0], kit ? "kit" : "system");
    all_kit = all_kit && kit;
  }
  if (!all_kit) return 2;

  host::install();
  host::video_mode() = 0x13;
  int answer = MessageBoxA(nullptr, "kit\nclient", "user32", MB_YESNO);
  printf("MessageBoxA: %d \"%s\", video mode %u after %u set\n", answer, shown(host::dos_output()).c_str(),
         host::video_mode(), host::video_mode_sets());
  char text[64];
  int n = wsprintfA(text, "%5d|%08X|%d", 42, 255, -7);
  printf("wsprintfA: %d \"%s\"\n", n, text);
  char oem[4];
  CharToOemA("\xE9\x91", oem);
  printf("CharToOemA: \"%s\"; GetKeyboardType(0) %d, (2) %d\n", shown(oem).c_str(), GetKeyboardType(0), GetKeyboardType(2));
  n = LoadStringA(GetModuleHandleA(nullptr), 17, text, sizeof text);
  printf("LoadStringA: %d \"%s\"\n", n, shown(std::string(text, n)).c_str());

  HKEY key = nullptr;
  LONG opened = RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\No such key here", 0, KEY_READ, &key);
  DWORD size = sizeof text;
  LONG queried = RegQueryValueExA(key, "Nothing", nullptr, nullptr, reinterpret_cast<BYTE*>(text), &size);
  printf("advapi32: open %ld, query %ld, close %ld\n", opened, queried, RegCloseKey(key));

  CLSID clsid;
  HRESULT hr = CLSIDFromString(L"{00000000-0000-0000-C000-000000000046}", &clsid);
  printf("ole32: CLSIDFromString 0x%08lX\n", static_cast<unsigned long>(hr));
#ifdef KIT_HAS_OLEAUT32
  BSTR s = SysAllocString(L"kit");
  printf("OleAut32: SysStringLen %u\n", SysStringLen(s));
  SysFreeString(s);
#endif
  return 0;
}
