/* seh_probe.S -- a client routine with an exception frame of its own, for the fault tests.
 *
 * void probe_fault_in_frame(int* unwound)   (cdecl)
 * Registers a frame at FS:[0] whose handler declines the exception but, when the frame is unwound,
 * stores 1 in *unwound; then faults by reading address 0. It never returns normally.
 */
        .text
        .globl  _probe_fault_in_frame
_probe_fault_in_frame:
        mov     4(%esp), %eax
        push    %eax                    /* +8 unwound */
        pushl   $probe_handler          /* +4 */
        pushl   %fs:0                   /* +0 */
        mov     %esp, %fs:0
        mov     0, %eax                 /* the fault */
        ud2

probe_handler:
        mov     4(%esp), %eax           /* EXCEPTION_RECORD */
        testl   $6, 4(%eax)
        jz      1f
        mov     8(%esp), %eax           /* our frame */
        mov     8(%eax), %eax
        movl    $1, (%eax)
1:      mov     $1, %eax                /* ExceptionContinueSearch */
        ret
