/* fault_i386.S -- the fault guard (fault.h): kit_guard runs work under a hand-registered exception
 * frame (fault_frame.inc) whose handler, kit_guard_handler, first unwinds the frames the work
 * registered (RtlUnwind). */
#include "freestanding/fault_frame.inc"

        GUARD kit_guard, kit_guard_handler, 1
