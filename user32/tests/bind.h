// bind.h -- load a copy of the kit's user32 the way the extender's loader would, with the kernel
// answering GetOEMCP as a test chooses.
//
// The copy is mapped without letting the platform's loader bind it; its import table is then filled
// in here (GetOEMCP with the test's stand-in, FindResourceA with the kernel's own) and its entry point
// is run. Each BoundUser32 maps a fresh copy, so its code-page choice starts from the beginning.
#pragma once
#include <windows.h>
#include <string>

class BoundUser32 {
 public:
  static UINT oem_code_page;  // what the stand-in GetOEMCP answers
  static unsigned oemcp_calls;

  explicit BoundUser32(UINT code_page);
  ~BoundUser32();
  BoundUser32(const BoundUser32&) = delete;
  BoundUser32& operator=(const BoundUser32&) = delete;

  bool ok() const { return module_ != nullptr; }
  BOOL enter(DWORD reason);  // runs the entry point again, with GetOEMCP answering oem_code_page
  template <typename F>
  F proc(const char* name) const {
    return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module_, name)));
  }

 private:
  std::string path_;
  HMODULE module_ = nullptr;
};
