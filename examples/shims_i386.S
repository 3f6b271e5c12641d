/* Callers of the shapes a C++ function pointer cannot express, 32-bit x86 (cdecl: the shims'
 * own arguments are on the stack, at 8(%ebp) onwards once the frame is set up).
 *
 *   void call_read4_sse(entry, descriptor, const float coords[12], float results[16]);
 *   void call_read4_avx(entry, descriptor, const float coords[12], float results[16]);
 *       coords: x[4], y[4], z[4] (a 2D read ignores z). results: four 16-byte values in order:
 *       SSE tiers xmm0, xmm1, xmm2, xmm3; AVX tier ymm0 (low, high), ymm1 (low, high).
 *       The descriptor is the entry's only stack argument; the shim removes it.
 *   void* call_read8_sse(entry, result_area, descriptor, const float x[8], const float y[8]);
 *   void* call_read8_avx(entry, result_area, descriptor, const float x[8], const float y[8]);
 *       Stack: result area, then descriptor; the entry removes the result area's slot and
 *       returns its address. x and y: halves in xmm0-xmm3 (SSE tiers) or ymm0 and ymm1 (AVX).
 */
    .text

    .globl call_read4_sse
    .type call_read4_sse, @function
call_read4_sse:
    pushl %ebp
    movl %esp, %ebp
    andl $-16, %esp
    subl $16, %esp              /* the call happens on a 16-byte aligned stack */
    movl 12(%ebp), %eax
    movl %eax, (%esp)           /* descriptor */
    movl 16(%ebp), %eax
    movups (%eax), %xmm0        /* x */
    movups 16(%eax), %xmm1      /* y */
    movups 32(%eax), %xmm2      /* z */
    call *8(%ebp)
    movl 20(%ebp), %eax
    movups %xmm0, (%eax)
    movups %xmm1, 16(%eax)
    movups %xmm2, 32(%eax)
    movups %xmm3, 48(%eax)
    leave
    ret
    .size call_read4_sse, . - call_read4_sse

    .globl call_read4_avx
    .type call_read4_avx, @function
call_read4_avx:
    pushl %ebp
    movl %esp, %ebp
    andl $-16, %esp
    subl $16, %esp
    movl 12(%ebp), %eax
    movl %eax, (%esp)
    movl 16(%ebp), %eax
    vmovups (%eax), %xmm0
    vmovups 16(%eax), %xmm1
    vmovups 32(%eax), %xmm2
    call *8(%ebp)
    movl 20(%ebp), %eax
    vmovups %ymm0, (%eax)       /* results 0 and 1 */
    vmovups %ymm1, 32(%eax)     /* results 2 and 3 */
    vzeroupper
    leave
    ret
    .size call_read4_avx, . - call_read4_avx

    .globl call_read8_sse
    .type call_read8_sse, @function
call_read8_sse:
    pushl %ebp
    movl %esp, %ebp
    andl $-16, %esp
    subl $16, %esp
    movl 12(%ebp), %eax
    movl %eax, (%esp)           /* result area (the entry pops this slot) */
    movl 16(%ebp), %eax
    movl %eax, 4(%esp)          /* descriptor */
    movl 20(%ebp), %eax
    movups (%eax), %xmm0        /* x lanes 0-3 */
    movups 16(%eax), %xmm1      /* x lanes 4-7 */
    movl 24(%ebp), %eax
    movups (%eax), %xmm2        /* y lanes 0-3 */
    movups 16(%eax), %xmm3      /* y lanes 4-7 */
    call *8(%ebp)               /* eax = result area */
    leave                       /* also undoes the entry's pop */
    ret
    .size call_read8_sse, . - call_read8_sse

    .globl call_read8_avx
    .type call_read8_avx, @function
call_read8_avx:
    pushl %ebp
    movl %esp, %ebp
    andl $-16, %esp
    subl $16, %esp
    movl 12(%ebp), %eax
    movl %eax, (%esp)
    movl 16(%ebp), %eax
    movl %eax, 4(%esp)
    movl 20(%ebp), %eax
    vmovups (%eax), %ymm0       /* x[8] */
    movl 24(%ebp), %eax
    vmovups (%eax), %ymm1       /* y[8] */
    call *8(%ebp)
    vzeroupper
    leave
    ret
    .size call_read8_avx, . - call_read8_avx

    .section .note.GNU-stack,"",@progbits
