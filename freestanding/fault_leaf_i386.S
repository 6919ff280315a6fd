/* fault_leaf_i386.S -- the fault guard for work that registers no exception frame of its own
 * (fault.h, guarded_leaf): its handler drops back onto the record without unwinding anything.
 *
 * int32_t kit_guard_leaf(FaultBody body, void* ctx, int32_t on_fault)   (cdecl)
 *     calls body(ctx) under the frame.
 */
#include "freestanding/fault_frame.inc"

        .text
        .globl  _kit_guard_leaf
_kit_guard_leaf:
        FRAME_ENTER $leaf_exit, 16(%ebp), $_kit_guard_leaf_handler
        pushl   12(%ebp)
        call    *8(%ebp)
leaf_exit:
        FRAME_EXIT 0

/* EXCEPTION_DISPOSITION kit_guard_leaf_handler(record, frame, context, dispatcher)   (cdecl) */
        .globl  _kit_guard_leaf_handler
_kit_guard_leaf_handler:
        mov     4(%esp), %eax           /* EXCEPTION_RECORD */
        testl   $6, 4(%eax)             /* EXCEPTION_UNWINDING | EXCEPTION_EXIT_UNWIND */
        jnz     1f
        mov     8(%esp), %ebx           /* our registration record */
        mov     %ebx, %esp
        mov     8(%ebx), %ebp
        mov     12(%ebx), %eax
        jmp     *16(%ebx)
1:      mov     $1, %eax                /* ExceptionContinueSearch */
        ret
