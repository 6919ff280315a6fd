/* probe.S -- routines that see what the interrupt path hands them: a handler and a "previous"
   vector that record their stack pointer, flags and selectors on entry, a delivery with chosen
   segment registers, and a trampoline that near-calls a routine from interrupt context.

   Seen record (32 bytes): esp 0, eflags 4, cs 8, ds 10, es 12, fs 14, gs 16, ss 18, frame[3] 20
   (for the previous vector: the EIP, CS and EFLAGS of the interrupt frame it was entered with). */

        .set    SEEN, 32
        .set    SEEN_MAX, 8

/* Stores ESP (as it was before `pushed` bytes were pushed), the flags saved at 8(%esp) and the
   selectors into record number \count (capped at SEEN_MAX-1); uses EAX and ECX. Writes through SS,
   which is valid whatever DS holds. */
        .macro  RECORD count, table, pushed
        mov     %ss:\count, %ecx
        cmp     $SEEN_MAX - 1, %ecx
        jbe     1f
        mov     $SEEN_MAX - 1, %ecx
1:      shl     $5, %ecx
        add     $\table, %ecx
        lea     \pushed(%esp), %eax
        mov     %eax, %ss:0(%ecx)
        mov     8(%esp), %eax
        mov     %eax, %ss:4(%ecx)
        movw    %cs, %ss:8(%ecx)
        movw    %ds, %ss:10(%ecx)
        movw    %es, %ss:12(%ecx)
        movw    %fs, %ss:14(%ecx)
        movw    %gs, %ss:16(%ecx)
        movw    %ss, %ss:18(%ecx)
        incl    %ss:\count
        .endm

        .text
/* An IRQ handler: records, then tail-calls probe_body (a plain C routine) if one is set. */
        .globl  _probe_handler
_probe_handler:
        pushfl
        push    %eax
        push    %ecx
        RECORD  _probe_calls, _probe_seen, 12
        pop     %ecx
        pop     %eax
        popfl
        cmpl    $0, _probe_body
        je      2f
        jmp     *_probe_body
2:      ret

/* A previous vector: records its entry and the interrupt frame, returns with iretd. */
        .globl  _probe_previous
_probe_previous:
        pushfl
        push    %eax
        push    %ecx
        RECORD  _previous_calls, _previous_seen, 12
        mov     12(%esp), %eax
        mov     %eax, %ss:20(%ecx)
        mov     16(%esp), %eax
        mov     %eax, %ss:24(%ecx)
        mov     20(%esp), %eax
        mov     %eax, %ss:28(%ecx)
        pop     %ecx
        pop     %eax
        popfl
        iretl

/* Entered as an interrupt: near-calls *probe_near_target, keeps the flags it comes back with in
   probe_near_flags, returns from the interrupt. Changes no register itself. */
        .globl  _probe_near_trampoline
_probe_near_trampoline:
        call    *_probe_near_target
        pushfl
        popl    _probe_near_flags
        iretl

/* void probe_deliver_segs(const HostFarPtr* target, const uint16_t in[4], uint16_t out[4])
   Delivers an interrupt to target with DS, ES, FS, GS = in[0..3] and stores the four selectors
   found after the return in out[0..3]; the caller's selectors are restored. */
        .globl  _probe_deliver_segs
_probe_deliver_segs:
        push    %ebp
        push    %ebx
        push    %esi
        push    %edi
        push    %ds
        push    %es
        push    %fs
        push    %gs
        mov     36(%esp), %eax
        pushl   4(%eax)                 /* the target, on the stack: reachable through SS */
        pushl   (%eax)
        mov     48(%esp), %eax
        mov     6(%eax), %gs
        mov     4(%eax), %fs
        mov     2(%eax), %es
        mov     0(%eax), %ds            /* from here on, no access through DS */
        pushfl
        lcall   *4(%esp)
        lea     8(%esp), %esp
        mov     44(%esp), %eax
        movw    %ds, %ss:0(%eax)
        movw    %es, %ss:2(%eax)
        movw    %fs, %ss:4(%eax)
        movw    %gs, %ss:6(%eax)
        pop     %gs
        pop     %fs
        pop     %es
        pop     %ds
        pop     %edi
        pop     %esi
        pop     %ebx
        pop     %ebp
        ret

        .data
        .p2align 2
        .globl  _probe_body, _probe_calls, _previous_calls, _probe_near_target, _probe_near_flags
_probe_body:            .long 0
_probe_calls:           .long 0
_previous_calls:        .long 0
_probe_near_target:     .long 0
_probe_near_flags:      .long 0
        .globl  _probe_seen, _previous_seen
        .p2align 4
_probe_seen:            .fill SEEN * SEEN_MAX, 1, 0
_previous_seen:         .fill SEEN * SEEN_MAX, 1, 0
