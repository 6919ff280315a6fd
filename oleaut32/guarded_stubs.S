/* guarded_stubs.S -- the exports of guarded_exports.h as stubs that run their work under the fault
 * guard (freestanding/fault_frame.inc). */
#include "freestanding/fault_frame.inc"
#include "guarded_exports.h"

        .text
#define OA_STUB(name, bytes, work, on_fault, ...) GUARDED_EXPORT name, bytes, work, on_fault;
        OA_GUARDED_EXPORTS(OA_STUB)
