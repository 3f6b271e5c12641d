/* Convention-checking call stubs, 32-bit x86 (cdecl, SSE vector registers). See host/call.hpp
 * for what a stub checks and how to add a calling shape. Every stub is
 * `void stub(call_frame* frame)`. Position independent without a GOT: the only non-stack data
 * is thread-local, reached local-exec through %gs. */

#include "stub_macros.inc"

/* Single-sample read: descriptor as the one 4-byte stack argument, coordinate in xmm0, sample
 * in xmm0. */
    DEFINE_STUB vvtest_stub_read1, xmm, 1


/* Self-check fixtures of test_host_selfcheck only: known good and bad callees. */
.macro SELFTEST name
    .globl \name
    .type \name, @function
    .balign 16
\name:
.endm

    SELFTEST vvtest_selftest_identity           /* returns xmm0 as it came */
    ret
    .size vvtest_selftest_identity, . - vvtest_selftest_identity

    SELFTEST vvtest_selftest_clobber_two     /* breaks two callee-saved registers: ebx, edi */
    movl $1, %ebx
    xorl %edi, %edi
    ret
    .size vvtest_selftest_clobber_two, . - vvtest_selftest_clobber_two

    SELFTEST vvtest_selftest_pop_four           /* removes 4 bytes of the caller's stack */
    ret $4
    .size vvtest_selftest_pop_four, . - vvtest_selftest_pop_four

    SELFTEST vvtest_selftest_round_down         /* leaves MXCSR rounding toward -inf */
    subl $4, %esp
    stmxcsr (%esp)
    orl $0x2000, (%esp)
    ldmxcsr (%esp)
    addl $4, %esp
    ret
    .size vvtest_selftest_round_down, . - vvtest_selftest_round_down

    SELFTEST vvtest_selftest_mxcsr              /* xmm0 lane 0 = MXCSR at entry */
    subl $4, %esp
    stmxcsr (%esp)
    movd (%esp), %xmm0
    addl $4, %esp
    ret
    .size vvtest_selftest_mxcsr, . - vvtest_selftest_mxcsr

    SELFTEST vvtest_selftest_return_xmm1        /* returns a register that is not an argument */
    movaps %xmm1, %xmm0
    ret
    .size vvtest_selftest_return_xmm1, . - vvtest_selftest_return_xmm1

    SELFTEST vvtest_selftest_first_argument     /* xmm0 = the 16 bytes at the first argument */
    movl 4(%esp), %eax
    movdqu (%eax), %xmm0
    ret
    .size vvtest_selftest_first_argument, . - vvtest_selftest_first_argument

    SELFTEST vvtest_selftest_entry_sp           /* xmm0 lane 0 = stack pointer at entry */
    movd %esp, %xmm0
    ret
    .size vvtest_selftest_entry_sp, . - vvtest_selftest_entry_sp

    .section .note.GNU-stack,"",@progbits
