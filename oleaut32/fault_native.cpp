// fault_native.cpp -- the native build has no structured exceptions: guarded work simply runs, and
// each export of guarded_exports.h calls its work directly.
#include "fault.h"

extern "C" HRESULT oa_guard(FaultBody body, void* ctx, HRESULT) { return body(ctx); }

#define OA_CALL_WORK(name, bytes, work, on_fault, result, params, args) \
  result OA_API name params { return work args; }
extern "C" {
OA_GUARDED_EXPORTS(OA_CALL_WORK)
}
