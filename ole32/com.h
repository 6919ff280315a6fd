// com.h -- what ole32's entry point needs of the object-library functions in com.cpp.
#pragma once

// Gives the per-thread slot back to the kernel (the library unloads).
void com_unload();
