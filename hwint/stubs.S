/* stubs.S -- interrupt entry, the common dispatch path and the chain stubs of the 16 lines.

   A vector of line k holds irq_entry_k, which pushes k and enters irq_dispatch on the interrupted
   stack. The dispatcher saves EAX, ECX, EDX and the segment registers, loads the selectors saved at
   load, moves to the next free 4 KB slice of the private stack, calls irq_handler_table[k], and
   returns from the interrupt on the interrupted stack. When all four slices are in use, the
   interrupt instead goes on, untouched, to the line's previous vector on the interrupted stack
   (through irq_pass_k), so nothing is ever written below the private stack.

   irq_chain_k is the default handler of line k: called with a near call, it turns its return
   address into an interrupt frame (EIP, CS, EFLAGS) and jumps far to the previous vector, whose
   iretd then returns to the caller. It changes no register and no flag. */

        .set    SLICE, 4096
        .set    SLICES, 4

        .data
        .p2align 2
        .globl  _irq_handler_table
_irq_handler_table:
        .irp    k, 0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15
        .long   irq_chain_\k
        .endr
        .globl  _irq_stack_top
_irq_stack_top:                         /* top of the next free slice */
        .long   irq_stack + SLICES * SLICE
        .globl  _irq_previous
_irq_previous:                          /* 16 far pointers of 8 bytes: offset, selector, unused */
        .fill   16, 8, 0
        .globl  _irq_saved_ds, _irq_saved_fs
_irq_saved_ds:
        .word   0
_irq_saved_fs:
        .word   0

        .bss
        .p2align 4
irq_stack:                              /* the private stack: four slices */
        .space  SLICES * SLICE

        .section .rdata, "dr"
        .p2align 2
        .globl  _irq_entry_stubs
_irq_entry_stubs:
        .irp    k, 0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15
        .long   irq_entry_\k
        .endr
irq_pass_stubs:
        .irp    k, 0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15
        .long   irq_pass_\k
        .endr

        .text
        .irp    k, 0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15
        .p2align 4
irq_entry_\k:
        pushl   $\k
        jmp     irq_dispatch
irq_pass_\k:                            /* the host's frame is on top of the interrupted stack */
        ljmp    *%cs:_irq_previous + 8 * \k

        .p2align 4
irq_chain_\k:                           /* stack: return address */
        lea     -8(%esp), %esp          /* lea keeps the flags */
        push    %eax
        mov     12(%esp), %eax
        mov     %eax, 4(%esp)           /* frame EIP: the return address */
        mov     %cs, %eax
        mov     %eax, 8(%esp)           /* frame CS */
        pushfl
        pop     %eax
        mov     %eax, 12(%esp)          /* frame EFLAGS: the current flags */
        pop     %eax
        ljmp    *%cs:_irq_previous + 8 * \k
        .endr

/* Pops what irq_dispatch saved on the interrupted stack: DS, ES, FS, GS, EDX, ECX, EAX. */
        .macro  RESTORE_INTERRUPTED
        pop     %ds
        pop     %es
        pop     %fs
        pop     %gs
        pop     %edx
        pop     %ecx
        pop     %eax
        .endm

/* Stack of the interrupted code on entry, from ESP up: line number, EIP, CS, EFLAGS. */
        .p2align 4
irq_dispatch:
        push    %eax
        push    %ecx
        push    %edx
        push    %gs
        push    %fs
        push    %es
        push    %ds
        mov     %cs:_irq_saved_ds, %ds  /* DS is still the interrupted code's: read through CS */
        mov     _irq_saved_fs, %fs
        mov     28(%esp), %eax          /* the line */
        cmpl    $irq_stack, _irq_stack_top
        jbe     irq_overflow            /* every slice in use */
        mov     %ss, %ecx               /* the interrupted stack, kept aside */
        mov     %esp, %edx
        mov     _irq_saved_ds, %es
        mov     _irq_saved_ds, %ss
        mov     _irq_stack_top, %esp    /* right after SS: no interrupt comes in between */
        subl    $SLICE, _irq_stack_top
        push    %ecx
        push    %edx
        cld                             /* an ordinary routine expects the direction flag clear */
        call    *_irq_handler_table(, %eax, 4)
        cli
        lss     (%esp), %esp            /* the interrupted SS:ESP in one step */
        addl    $SLICE, _irq_stack_top
        RESTORE_INTERRUPTED
        lea     4(%esp), %esp           /* drop the line number */
        iretl

irq_overflow:                           /* return into irq_pass_k with everything as it came in */
        mov     irq_pass_stubs(, %eax, 4), %eax
        mov     %eax, 28(%esp)
        RESTORE_INTERRUPTED
        ret
