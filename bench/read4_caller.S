// Callers of the four- and eight-sample read shapes for the benchmarks (x86-64 only): no C++
// call produces the first, nor the SSE tiers' second. They load the coordinates from memory,
// call the entry and, for the four-sample reads, store its four results, as compiled code would
// around its use of them.
//   void vvbench_call_read4_{sse,avx}(entry, descriptor, const float coords[12], float results[16])
//   void vvbench_call_read8_{sse,avx}(entry, result_area, descriptor, const float coords[16])
//     (coords: x[8], then y[8]; the entry writes the 128-byte, 32-byte aligned result_area)
    .text

.macro FUNCTION name
    .p2align 4
    .globl \name
    .type \name, @function
\name:
.endm

/* The eight-sample callers: the entry (rdi) called with the result area (rsi) and the
 * descriptor (rdx) as its first two integer arguments. */
.macro CALL_READ8_ENTRY
    movq %rdi, %rax
    movq %rsi, %rdi
    movq %rdx, %rsi
    call *%rax
.endm

    FUNCTION vvbench_call_read4_sse
    pushq %rbx
    movq %rcx, %rbx
    movq %rdi, %rax
    movq %rsi, %rdi
    movups (%rdx), %xmm0
    movups 16(%rdx), %xmm1
    movups 32(%rdx), %xmm2
    call *%rax
    movups %xmm0, (%rbx)
    movups %xmm1, 16(%rbx)
    movups %xmm2, 32(%rbx)
    movups %xmm3, 48(%rbx)
    popq %rbx
    ret
    .size vvbench_call_read4_sse, . - vvbench_call_read4_sse

    FUNCTION vvbench_call_read4_avx
    pushq %rbx
    movq %rcx, %rbx
    movq %rdi, %rax
    movq %rsi, %rdi
    vmovups (%rdx), %xmm0
    vmovups 16(%rdx), %xmm1
    vmovups 32(%rdx), %xmm2
    call *%rax
    vmovups %ymm0, (%rbx)
    vmovups %ymm1, 32(%rbx)
    vzeroupper
    popq %rbx
    ret
    .size vvbench_call_read4_avx, . - vvbench_call_read4_avx

/* An eight-sample caller: a frame of `frame` bytes (the stack 16-byte aligned at the call),
 * the coordinates put in place by the macro `arguments`, the call, then `after`. */
.macro READ8_CALLER name, frame, arguments, after=
    FUNCTION \name
    subq $\frame, %rsp
    \arguments
    CALL_READ8_ENTRY
    \after
    addq $\frame, %rsp
    ret
    .size \name, . - \name
.endm

/* SSE tiers: x[8] and y[8] as the first 64 bytes of stack arguments, 16-byte aligned. */
.macro READ8_SSE_ARGUMENTS
    movups (%rcx), %xmm0
    movups 16(%rcx), %xmm1
    movups 32(%rcx), %xmm2
    movups 48(%rcx), %xmm3
    movaps %xmm0, (%rsp)
    movaps %xmm1, 16(%rsp)
    movaps %xmm2, 32(%rsp)
    movaps %xmm3, 48(%rsp)
.endm
/* AVX tier: x in ymm0, y in ymm1. */
.macro READ8_AVX_ARGUMENTS
    vmovups (%rcx), %ymm0
    vmovups 32(%rcx), %ymm1
.endm

    READ8_CALLER vvbench_call_read8_sse, 72, READ8_SSE_ARGUMENTS
    READ8_CALLER vvbench_call_read8_avx, 8, READ8_AVX_ARGUMENTS, vzeroupper

    .section .note.GNU-stack, "", @progbits
