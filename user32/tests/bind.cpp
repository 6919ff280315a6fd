// bind.cpp -- binding a mapped copy of user32 by hand.
#include "bind.h"
#include "kitdll.h"

UINT BoundUser32::oem_code_page = 437;
unsigned BoundUser32::oemcp_calls = 0;

namespace {

UINT WINAPI stand_in_oemcp() {
  ++BoundUser32::oemcp_calls;
  return BoundUser32::oem_code_page;
}

void* kernel_function(const char* name) {
  if (strcmp(name, "GetOEMCP") == 0) return reinterpret_cast<void*>(stand_in_oemcp);
  return reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), name));
}

// Fills every import slot of the mapped image at `base`.
bool bind_imports(BYTE* base) {
  auto* nt = reinterpret_cast<IMAGE_NT_HEADERS*>(base + reinterpret_cast<IMAGE_DOS_HEADER*>(base)->e_lfanew);
  IMAGE_DATA_DIRECTORY dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  for (auto* d = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + dir.VirtualAddress); d->Name; ++d) {
    // Names come from one thunk array and addresses go into the parallel one, so overwriting slots
    // never disturbs the zero entry that ends the walk.
    auto* names = reinterpret_cast<IMAGE_THUNK_DATA*>(base + d->OriginalFirstThunk);
    auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + d->FirstThunk);
    for (; names->u1.AddressOfData; ++names, ++slots) {
      auto* by_name = reinterpret_cast<IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
      void* fn = kernel_function(reinterpret_cast<const char*>(by_name->Name));
      if (!fn) return false;
      DWORD old;
      VirtualProtect(&slots->u1.Function, sizeof(void*), PAGE_READWRITE, &old);
      slots->u1.Function = reinterpret_cast<DWORD_PTR>(fn);
      VirtualProtect(&slots->u1.Function, sizeof(void*), old, &old);
    }
  }
  return true;
}

unsigned copies = 0;

}  // namespace

BoundUser32::BoundUser32(UINT code_page) {
  char dir[MAX_PATH];
  GetTempPathA(MAX_PATH, dir);
  // Process id and counter make the path new each time; loading a path already mapped would only
  // add a reference to the old module, with its old state.
  path_ = std::string(dir) + "bound_user32_" + std::to_string(GetCurrentProcessId()) + "_" +
          std::to_string(++copies) + ".dll";
  if (!CopyFileA((bin_dir() + "kit_user32.dll").c_str(), path_.c_str(), FALSE)) return;
  module_ = LoadLibraryExA(path_.c_str(), nullptr, DONT_RESOLVE_DLL_REFERENCES);
  if (!module_) return;
  // Set before the entry point runs, so its first GetOEMCP call already sees this choice and is
  // counted from zero.
  oem_code_page = code_page, oemcp_calls = 0;
  if (!bind_imports(reinterpret_cast<BYTE*>(module_)) || !enter(DLL_PROCESS_ATTACH)) {
    FreeLibrary(module_);
    module_ = nullptr;
  }
}

BOOL BoundUser32::enter(DWORD reason) {
  auto* base = reinterpret_cast<BYTE*>(module_);
  auto* nt = reinterpret_cast<IMAGE_NT_HEADERS*>(base + reinterpret_cast<IMAGE_DOS_HEADER*>(base)->e_lfanew);
  auto entry = reinterpret_cast<BOOL(WINAPI*)(HINSTANCE, DWORD, void*)>(base + nt->OptionalHeader.AddressOfEntryPoint);
  return entry(module_, reason, nullptr);
}

BoundUser32::~BoundUser32() {
  if (module_) FreeLibrary(module_);
  DeleteFileA(path_.c_str());
}
