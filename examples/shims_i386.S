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

/* An ebp frame with 16 bytes for the entry's stack arguments at a 16-byte aligned esp. */
.macro OUTGOING_FRAME
    pushl %ebp
    movl %esp, %ebp
    andl $-16, %esp
    subl $16, %esp
.endm

/* Descriptor as the entry's one stack argument, x, y, z in xmm0-2, then the call; leaves the
 * results address in eax. The AVX entries ignore the upper halves of ymm0-2. */
.macro CALL_READ4
    OUTGOING_FRAME
    movl 12(%ebp), %eax
    movl %eax, (%esp)           /* descriptor */
    movl 16(%ebp), %eax
    movups (%eax), %xmm0        /* x */
    movups 16(%eax), %xmm1      /* y */
    movups 32(%eax), %xmm2      /* z */
    call *8(%ebp)
    movl 20(%ebp), %eax
.endm

/* Result area and descriptor as the entry's stack arguments; eax = the x coordinates' address,
 * ecx = the y coordinates' address. */
.macro READ8_ARGUMENTS
    OUTGOING_FRAME
    movl 12(%ebp), %eax
    movl %eax, (%esp)           /* result area (the entry pops this slot) */
    movl 16(%ebp), %eax
    movl %eax, 4(%esp)          /* descriptor */
    movl 20(%ebp), %eax
    movl 24(%ebp), %ecx
.endm

    .globl call_read4_sse
    .type call_read4_sse, @function
call_read4_sse:
    CALL_READ4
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
    CALL_READ4
    vmovups %ymm0, (%eax)       /* results 0 and 1 */
    vmovups %ymm1, 32(%eax)     /* results 2 and 3 */
    vzeroupper
    leave
    ret
    .size call_read4_avx, . - call_read4_avx

    .globl call_read8_sse
    .type call_read8_sse, @function
call_read8_sse:
    READ8_ARGUMENTS
    movups (%eax), %xmm0        /* x lanes 0-3 */
    movups 16(%eax), %xmm1      /* x lanes 4-7 */
    movups (%ecx), %xmm2        /* y lanes 0-3 */
    movups 16(%ecx), %xmm3      /* y lanes 4-7 */
    call *8(%ebp)               /* eax = result area */
    leave                       /* also undoes the entry's pop */
    ret
    .size call_read8_sse, . - call_read8_sse

    .globl call_read8_avx
    .type call_read8_avx, @function
call_read8_avx:
    READ8_ARGUMENTS
    vmovups (%eax), %ymm0       /* x[8] */
    vmovups (%ecx), %ymm1       /* y[8] */
    call *8(%ebp)
    vzeroupper
    leave
    ret
    .size call_read8_avx, . - call_read8_avx

    .section .note.GNU-stack,"",@progbits
