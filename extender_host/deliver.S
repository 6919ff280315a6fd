/* deliver.S -- interrupt delivery as the extender's host performs it, and the counting routines
   that stand for the vectors a DPMI host hands out before anyone hooks them. */

        .text

/* void host_deliver_regs(const HostFarPtr* target, const HostRegs* in, HostRegs* out)
   HostRegs: eax 0, ebx 4, ecx 8, edx 12, esi 16, edi 20, ebp 24, eflags 28, esp_before 32,
   esp_after 36, cs 40, ds 42, es 44, fs 46, gs 48, ss 50. */
        .globl _host_deliver_regs
_host_deliver_regs:
        push    %ebp
        push    %ebx
        push    %esi
        push    %edi
        mov     20(%esp), %eax          /* target */
        mov     (%eax), %edx
        mov     %edx, far_target
        movw    4(%eax), %dx
        movw    %dx, far_target+4
        mov     28(%esp), %edx          /* out */
        push    %edx
        mov     %esp, 32(%edx)
        mov     28(%esp), %ecx          /* in (one push deeper) */
        pushl   28(%ecx)
        popfl
        mov     0(%ecx), %eax
        mov     4(%ecx), %ebx
        mov     12(%ecx), %edx
        mov     16(%ecx), %esi
        mov     20(%ecx), %edi
        mov     24(%ecx), %ebp
        mov     8(%ecx), %ecx
        pushfl                          /* the interrupt frame: flags, cs, eip */
        lcall   *far_target
        pushfl                          /* flags exactly as the handler's iretd left them */
        cld                             /* the caller's code expects DF clear, whatever came back */
        push    %eax
        mov     8(%esp), %eax           /* out */
        mov     %ebx, 4(%eax)
        mov     %ecx, 8(%eax)
        mov     %edx, 12(%eax)
        mov     %esi, 16(%eax)
        mov     %edi, 20(%eax)
        mov     %ebp, 24(%eax)
        pop     %ebx
        mov     %ebx, 0(%eax)
        pop     %ebx
        mov     %ebx, 28(%eax)
        mov     %esp, 36(%eax)
        movw    %cs, 40(%eax)
        movw    %ds, 42(%eax)
        movw    %es, 44(%eax)
        movw    %fs, 46(%eax)
        movw    %gs, 48(%eax)
        movw    %ss, 50(%eax)
        pop     %edx
        pop     %edi
        pop     %esi
        pop     %ebx
        pop     %ebp
        ret

/* 256 routines of 8 bytes each: count one run of vector v, return from the interrupt. */
        .p2align 3
        .globl _host_counting_routines
_host_counting_routines:
        .set    v, 0
        .rept   256
        .p2align 3
        incl    _host_counts + 4*v
        iret
        .set    v, v + 1
        .endr

        .data
        .p2align 2
        .globl _host_counts
_host_counts:
        .fill   256, 4, 0
far_target:
        .long   0
        .word   0
