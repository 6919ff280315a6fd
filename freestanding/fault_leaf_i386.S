/* fault_leaf_i386.S -- the fault guard for work that registers no exception frame of its own
 * (fault.h, guarded_leaf): kit_guard_leaf's handler drops back onto the record without unwinding
 * anything, so a library that uses only this guard imports nothing for it. */
#include "freestanding/fault_frame.inc"

        GUARD kit_guard_leaf, kit_guard_leaf_handler, 0
