/* fault_i386.S -- oa_guard: call a piece of work under a hand-registered exception frame.
 *
 * HRESULT oa_guard(FaultBody body, void* ctx, HRESULT on_fault)   (cdecl)
 *
 * The registration record lies on the stack and is linked at FS:[0]:
 *   +0 previous record   +4 handler   +8 saved EBP of oa_guard   +12 on_fault
 * The handler ignores unwinding passes; for an exception it lets RtlUnwind call the handlers of the
 * frames registered inside the work, then drops back onto the record with EBP restored and resumes
 * at the common exit with EAX = on_fault. EBX, ESI and EDI come back from oa_guard's own frame.
 */
        .text
        .globl  _oa_guard
_oa_guard:
        push    %ebp
        mov     %esp, %ebp
        push    %ebx
        push    %esi
        push    %edi
        pushl   16(%ebp)                /* +12 on_fault */
        push    %ebp                    /* +8  saved EBP */
        pushl   $guard_handler          /* +4  handler */
        pushl   %fs:0                   /* +0  previous record */
        mov     %esp, %fs:0
        pushl   12(%ebp)
        call    *8(%ebp)
        add     $4, %esp
guard_exit:                             /* ESP at the record, EAX = result */
        mov     (%esp), %ecx
        mov     %ecx, %fs:0
        lea     -12(%ebp), %esp
        pop     %edi
        pop     %esi
        pop     %ebx
        pop     %ebp
        ret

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
        jmp     guard_exit
1:      mov     $1, %eax                /* ExceptionContinueSearch */
        ret
