// dllmain.cpp -- start-up and shut-down of OleAut32.dll.
//
// Nothing needs preparing: the heap is cellar's, the text settings are constants, and the
// conversions reach their results by explicit range and rounding checks, so the loading thread's
// floating-point control word is left exactly as the client set it.
#include "oleaut.h"

extern "C" int OA_API DllMain(void* /*instance*/, uint32_t /*reason*/, void* /*reserved*/) {
  return 1;
}
