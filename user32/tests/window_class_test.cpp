// window_class_test.cpp -- RegisterClassA/W and UnregisterClassA/W of the kit's user32 beside the
// system module's (Wine's user32): no class can be registered on the kit, so none is there to
// unregister, with the system's answer for a class that is not there.
#include "kitdll.h"
#include <gtest/gtest.h>

namespace {

constexpr DWORD kCallNotImplemented = 120, kClassDoesNotExist = 1411;

struct Answer {
  DWORD result, error;
  bool operator==(const Answer& o) const { return result == o.result && error == o.error; }
};
std::ostream& operator<<(std::ostream& os, const Answer& a) { return os << "{" << a.result << ", " << a.error << "}"; }

template <typename F, typename... Args>
Answer call(F* f, Args... args) {
  SetLastError(0);
  DWORD r = static_cast<DWORD>(f(args...));
  return {r, r ? 0 : GetLastError()};
}

TEST(User32WindowClasses, NoClassIsRegisteredAndNoneIsThereToUnregister) {
  HMODULE kit = load_kit_dll("kit_user32.dll"), system = GetModuleHandleA("user32.dll");
  if (!system) system = LoadLibraryA("user32.dll");
  ASSERT_TRUE(kit && system && kit != system);
  auto unregister_a = kit_proc<BOOL(WINAPI*)(const char*, HINSTANCE)>(kit, "UnregisterClassA");
  auto unregister_w = kit_proc<BOOL(WINAPI*)(const wchar_t*, HINSTANCE)>(kit, "UnregisterClassW");
  auto register_a = kit_proc<ATOM(WINAPI*)(const WNDCLASSA*)>(kit, "RegisterClassA");
  auto register_w = kit_proc<ATOM(WINAPI*)(const WNDCLASSW*)>(kit, "RegisterClassW");
  ASSERT_TRUE(unregister_a && unregister_w && register_a && register_w);
  auto sys_unregister_a = kit_proc<BOOL(WINAPI*)(const char*, HINSTANCE)>(system, "UnregisterClassA");
  auto sys_unregister_w = kit_proc<BOOL(WINAPI*)(const wchar_t*, HINSTANCE)>(system, "UnregisterClassW");

  HINSTANCE self = GetModuleHandleA(nullptr);
  const Answer absent = {0, kClassDoesNotExist};
  for (HINSTANCE instance : {self, static_cast<HINSTANCE>(nullptr)}) {
    EXPECT_EQ(call(unregister_a, "KitNoSuchClass", instance), absent);
    EXPECT_EQ(call(sys_unregister_a, "KitNoSuchClass", instance), absent);
    EXPECT_EQ(call(unregister_w, L"KitNoSuchClass", instance), absent);
    EXPECT_EQ(call(sys_unregister_w, L"KitNoSuchClass", instance), absent);
  }

  // The system would register these; the kit says it cannot, and the class stays absent.
  WNDCLASSA a = {};
  a.lpszClassName = "KitTestClass";
  a.lpfnWndProc = DefWindowProcA;
  a.hInstance = self;
  WNDCLASSW w = {};
  w.lpszClassName = L"KitTestClass";
  w.lpfnWndProc = DefWindowProcW;
  w.hInstance = self;
  const Answer cannot = {0, kCallNotImplemented};
  EXPECT_EQ(call(register_a, &a), cannot);
  EXPECT_EQ(call(register_w, &w), cannot);
  EXPECT_EQ(call(register_a, static_cast<const WNDCLASSA*>(nullptr)), cannot);
  EXPECT_EQ(call(unregister_a, "KitTestClass", self), absent);
  EXPECT_EQ(call(unregister_w, L"KitTestClass", self), absent);
}

}  // namespace
