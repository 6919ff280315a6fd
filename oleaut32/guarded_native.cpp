// guarded_native.cpp -- natively (no structured exceptions) each export of guarded_exports.h
// calls its work directly.
#include "oleaut.h"

#define OA_CALL_WORK(name, bytes, work, on_fault, result, params, args) \
  result OA_API name params { return work args; }
extern "C" {
OA_GUARDED_EXPORTS(OA_CALL_WORK)
}
