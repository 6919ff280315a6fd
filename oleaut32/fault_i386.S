/* fault_i386.S -- the fault guard: work run under a hand-registered exception frame.
 *
 * The registration record lies on the stack and is linked at FS:[0]:
 *   +0 previous record   +4 handler   +8 saved EBP   +12 result on a fault   +16 resume address
 * The handler ignores unwinding passes; for an exception it lets RtlUnwind call the handlers of the
 * frames registered inside the work, then drops back onto the record with EBP restored and jumps
 * to the resume address with EAX = the fault result. Both users restore EBX, ESI and EDI from
 * their own frame there, so the work may have left them in any state.
 *
 * HRESULT oa_guard(FaultBody body, void* ctx, HRESULT on_fault)   (cdecl)
 *     calls body(ctx) under the frame.
 * GUARDED_EXPORT name, bytes, work, on_fault
 *     the stdcall export name (removing `bytes` bytes of arguments) that calls the cdecl function
 *     work with the same arguments under the frame: no closure, one call. One for each row of
 *     guarded_exports.h.
 */
#include "guarded_exports.h"
        .text

/* Saves EBX, ESI and EDI in an EBP frame and links the registration record. */
.macro FRAME_ENTER resume, on_fault
        push    %ebp
        mov     %esp, %ebp
        push    %ebx
        push    %esi
        push    %edi
        pushl   \resume                 /* +16 resume */
        pushl   \on_fault               /* +12 on_fault */
        push    %ebp                    /* +8  saved EBP */
        pushl   $guard_handler          /* +4  handler */
        pushl   %fs:0                   /* +0  previous record */
        mov     %esp, %fs:0
.endm

/* The resume point: unlinks the record, restores the registers, returns EAX. */
.macro FRAME_EXIT ret_bytes
        mov     -32(%ebp), %ecx
        mov     %ecx, %fs:0
        lea     -12(%ebp), %esp
        pop     %edi
        pop     %esi
        pop     %ebx
        pop     %ebp
        ret     $\ret_bytes
.endm

        .globl  _oa_guard
_oa_guard:
        FRAME_ENTER $guard_exit, 16(%ebp)
        pushl   12(%ebp)
        call    *8(%ebp)
guard_exit:
        FRAME_EXIT 0

.macro GUARDED_EXPORT name, bytes, work, on_fault
        .globl  _\name\()@\bytes
_\name\()@\bytes:
        FRAME_ENTER $9f, $\on_fault
        .set    offset, 4 + \bytes
        .rept   \bytes / 4
        pushl   offset(%ebp)
        .set    offset, offset - 4
        .endr
        call    _\work
9:
        FRAME_EXIT \bytes
.endm

#define OA_STUB(name, bytes, work, on_fault, ...) GUARDED_EXPORT name, bytes, work, on_fault;
        OA_GUARDED_EXPORTS(OA_STUB)

/* EXCEPTION_DISPOSITION guard_handler(record, frame, context, dispatcher)   (cdecl) */
guard_handler:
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
