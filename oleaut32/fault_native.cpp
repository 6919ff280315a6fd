// fault_native.cpp -- the native build has no structured exceptions: the work simply runs.
#include "fault.h"

extern "C" HRESULT oa_guard(FaultBody body, void* ctx, HRESULT) { return body(ctx); }
