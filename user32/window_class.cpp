// window_class.cpp -- window classes, for a console with no window system.
//
// No class can be registered: RegisterClassA/W answer 0 with the last error
// ERROR_CALL_NOT_IMPLEMENTED ("this function is not supported on this system"), whatever the
// record holds (it is not read). So no class ever exists, and UnregisterClassA/W answer FALSE with
// ERROR_CLASS_DOES_NOT_EXIST, as the system module does for a class nobody registered.
#include "freestanding/kernel.h"

namespace {
constexpr DWORD ERROR_CALL_NOT_IMPLEMENTED = 120;
constexpr DWORD ERROR_CLASS_DOES_NOT_EXIST = 1411;

template <typename Answer>
Answer fail(DWORD code) {
  SetLastError(code);
  return 0;
}
}  // namespace

extern "C" {

WORD __stdcall RegisterClassA(const void*) { return fail<WORD>(ERROR_CALL_NOT_IMPLEMENTED); }
WORD __stdcall RegisterClassW(const void*) { return fail<WORD>(ERROR_CALL_NOT_IMPLEMENTED); }
BOOL __stdcall UnregisterClassA(const char*, void*) { return fail<BOOL>(ERROR_CLASS_DOES_NOT_EXIST); }
BOOL __stdcall UnregisterClassW(const WCHAR*, void*) { return fail<BOOL>(ERROR_CLASS_DOES_NOT_EXIST); }

}  // extern "C"
