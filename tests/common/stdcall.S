/* stdcall.S -- kit_call_stdcall: push n argument words, call, measure the stack on return. */
        .text
        .globl _kit_call_stdcall
_kit_call_stdcall:
        push    %ebp
        mov     %esp, %ebp
        push    %ebx
        push    %esi
        push    %edi
        mov     %esp, %edi              /* stack as it must be after a correct callee */
        mov     16(%ebp), %ecx          /* n */
        mov     12(%ebp), %esi          /* args */
1:      test    %ecx, %ecx
        jz      2f
        dec     %ecx
        pushl   (%esi,%ecx,4)
        jmp     1b
2:      call    *8(%ebp)
        mov     %edi, %ecx
        sub     %esp, %ecx
        mov     20(%ebp), %edx
        mov     %ecx, (%edx)
        mov     %edi, %esp
        pop     %edi
        pop     %esi
        pop     %ebx
        pop     %ebp
        ret
