/* fault_i386.S -- the fault guard (fault.h): work run under a hand-registered exception frame
 * (fault_frame.inc), and the frame's handler, which unwinds the frames the work registered.
 *
 * int32_t kit_guard(FaultBody body, void* ctx, int32_t on_fault)   (cdecl)
 *     calls body(ctx) under the frame.
 */
#include "freestanding/fault_frame.inc"

        .text
        .globl  _kit_guard
_kit_guard:
        FRAME_ENTER $guard_exit, 16(%ebp)
        pushl   12(%ebp)
        call    *8(%ebp)
guard_exit:
        FRAME_EXIT 0

/* EXCEPTION_DISPOSITION kit_guard_handler(record, frame, context, dispatcher)   (cdecl) */
        .globl  _kit_guard_handler
_kit_guard_handler:
        mov     4(%esp), %eax           /* EXCEPTION_RECORD */
        testl   $6, 4(%eax)             /* EXCEPTION_UNWINDING | EXCEPTION_EXIT_UNWIND */
        jnz     1f
        mov     8(%esp), %ebx           /* our registration record */
        pushl   $0
        push    %eax
        pushl   $2f
        push    %ebx
        call    *__imp__RtlUnwind@16
2:      mov     %ebx, %esp
        mov     8(%ebx), %ebp
        mov     12(%ebx), %eax
        jmp     *16(%ebx)
1:      mov     $1, %eax                /* ExceptionContinueSearch */
        ret
