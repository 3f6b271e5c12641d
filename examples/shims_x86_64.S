/* Callers of the shapes a C++ function pointer cannot express, x86-64 System V.
 *
 *   void call_read4_sse(entry, descriptor, const float coords[12], float results[16]);
 *   void call_read4_avx(entry, descriptor, const float coords[12], float results[16]);
 *       coords: x[4], y[4], z[4] (a 2D read ignores z). results: four 16-byte values in order:
 *       SSE tiers xmm0, xmm1, xmm2, xmm3; AVX tier ymm0 (low, high), ymm1 (low, high).
 *   void* call_read8_sse(entry, result_area, descriptor, const float x[8], const float y[8]);
 *   void* call_read8_avx(entry, result_area, descriptor, const float x[8], const float y[8]);
 *       x and y travel on the stack (SSE tiers) or in ymm0 and ymm1 (AVX tier); the entry
 *       returns result_area.
 */
    .text

/* Descriptor in rdi, x, y, z in xmm0-2, then the call; rbx keeps the results address (the push
 * also aligns the stack to 16 bytes). The AVX entries ignore the upper halves of ymm0-2. */
.macro CALL_READ4
    pushq %rbx
    movq %rcx, %rbx
    movq %rdi, %rax
    movq %rsi, %rdi             /* descriptor */
    movups (%rdx), %xmm0        /* x */
    movups 16(%rdx), %xmm1      /* y */
    movups 32(%rdx), %xmm2      /* z */
    call *%rax
.endm

    .globl call_read4_sse
    .type call_read4_sse, @function
call_read4_sse:
    CALL_READ4
    movups %xmm0, (%rbx)
    movups %xmm1, 16(%rbx)
    movups %xmm2, 32(%rbx)
    movups %xmm3, 48(%rbx)
    popq %rbx
    ret
    .size call_read4_sse, . - call_read4_sse

    .globl call_read4_avx
    .type call_read4_avx, @function
call_read4_avx:
    CALL_READ4
    vmovups %ymm0, (%rbx)       /* results 0 and 1 */
    vmovups %ymm1, 32(%rbx)     /* results 2 and 3 */
    vzeroupper
    popq %rbx
    ret
    .size call_read4_avx, . - call_read4_avx

    .globl call_read8_sse
    .type call_read8_sse, @function
call_read8_sse:
    pushq %rbp
    movq %rsp, %rbp
    subq $64, %rsp              /* x at stack bytes 0-31, y at 32-63, 16-byte aligned */
    movups (%rcx), %xmm0
    movaps %xmm0, (%rsp)
    movups 16(%rcx), %xmm0
    movaps %xmm0, 16(%rsp)
    movups (%r8), %xmm0
    movaps %xmm0, 32(%rsp)
    movups 16(%r8), %xmm0
    movaps %xmm0, 48(%rsp)
    movq %rdi, %rax
    movq %rsi, %rdi             /* result area in rdi */
    movq %rdx, %rsi             /* descriptor in rsi */
    call *%rax                  /* rax = result area */
    leave
    ret
    .size call_read8_sse, . - call_read8_sse

    .globl call_read8_avx
    .type call_read8_avx, @function
call_read8_avx:
    pushq %rbp
    movq %rsp, %rbp
    movq %rdi, %rax
    movq %rsi, %rdi
    movq %rdx, %rsi
    vmovups (%rcx), %ymm0       /* x[8] */
    vmovups (%r8), %ymm1        /* y[8] */
    call *%rax
    vzeroupper
    popq %rbp
    ret
    .size call_read8_avx, . - call_read8_avx

    .section .note.GNU-stack,"",@progbits
