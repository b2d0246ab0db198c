# int Call_Measuring_Stack(const void* function, const unsigned* arguments,
#                          int count, int* bytes_removed)
#
# Pushes count 32-bit arguments (the last first, as a C caller does), calls
# function, and stores how many bytes of them the callee took off the
# stack: 4 * count for a standard-call callee, 0 for a cdecl one.  The
# caller's stack pointer is then restored from a saved copy, so a callee
# that removes the wrong amount cannot derail the test.  Returns the
# callee's result.
        .intel_syntax noprefix
        .text
        .globl  _Call_Measuring_Stack
_Call_Measuring_Stack:
        push    ebp
        mov     ebp, esp
        push    ebx
        push    esi
        push    edi
        mov     esi, [ebp + 12]         # arguments
        mov     ecx, [ebp + 16]         # count
        mov     edi, esp                # the stack before any argument
1:      test    ecx, ecx
        jz      2f
        dec     ecx
        push    dword ptr [esi + ecx * 4]
        jmp     1b
2:      mov     ebx, esp                # the stack with every argument on it
        call    dword ptr [ebp + 8]
        mov     ecx, esp
        sub     ecx, ebx                # what the callee popped
        mov     edx, [ebp + 20]
        mov     [edx], ecx
        mov     esp, edi
        pop     edi
        pop     esi
        pop     ebx
        pop     ebp
        ret
