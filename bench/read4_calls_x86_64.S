/* Benchmark loops that call read entries the way a host's compiled code does, x86-64 System V:
 * the descriptor and coordinates go straight into the entry's registers, one indirect call, and
 * the results are stored from the result registers. No wrapper function, save or reload sits
 * between the loop and the entry, so a loop's time over `count` calls is the entry's own cost
 * plus what any caller pays: its loads, its call, its stores and one loop step.
 *
 *   void vvbench_read4_2d_calls_sse(entry, descriptor, const float* groups, float results[16], size_t count);
 *   void vvbench_read4_2d_calls_avx(entry, descriptor, const float* groups, float results[16], size_t count);
 *   void vvbench_read4_3d_calls_sse(entry, descriptor, const float* groups, float results[16], size_t count);
 *   void vvbench_read4_3d_calls_avx(entry, descriptor, const float* groups, float results[16], size_t count);
 *       Call n loads x (and y, z) from the 48 bytes at groups + 48 n (x[4], y[4], z[4]; a 2D
 *       read loads no z) into xmm0 (-2) and stores its results to results[0..15]: SSE tiers
 *       xmm0-3, AVX tier ymm0, ymm1.
 *   void vvbench_read1_calls_x4_sse(entry, descriptor, const float* positions, float results[16], size_t count);
 *   void vvbench_read1_calls_x4_avx(entry, descriptor, const float* positions, float results[16], size_t count);
 *       Group n makes four single-sample calls, call k loading its coordinate vector from the
 *       16 bytes at positions + 64 n + 16 k into xmm0 and storing its sample to results[4 k ..].
 *
 * Every loop keeps its state in callee-saved registers, so the entry may change every other
 * register; after five pushes the stack is 16-byte aligned at each call. The AVX loops use VEX
 * forms throughout (as code compiled for AVX would) and clear the upper halves once, on return.
 */
    .text

/* Prologue: rbx = entry, r12 = descriptor, r13 = cursor, r14 = results, r15 = end of the data
 * (cursor + count * \stride). */
.macro LOOP_BEGIN name, stride
    .globl \name
    .type \name, @function
\name:
    pushq %rbx
    pushq %r12
    pushq %r13
    pushq %r14
    pushq %r15
    movq %rdi, %rbx
    movq %rsi, %r12
    movq %rdx, %r13
    movq %rcx, %r14
    imulq $\stride, %r8, %r15
    addq %rdx, %r15
    cmpq %r13, %r15
    je 2f
1:
.endm

.macro LOOP_END name, stride, upper
    addq $\stride, %r13
    cmpq %r13, %r15
    jne 1b
2:
    \upper
    popq %r15
    popq %r14
    popq %r13
    popq %r12
    popq %rbx
    ret
    .size \name, . - \name
.endm

/* One four-sample call: \v is empty (SSE) or v (VEX); \coords is 2 or 3. */
.macro READ4_CALL v, coords
    movq %r12, %rdi
    \v\()movups (%r13), %xmm0
    \v\()movups 16(%r13), %xmm1
    .if \coords == 3
    \v\()movups 32(%r13), %xmm2
    .endif
    call *%rbx
.endm

.macro READ4_CALLS_SSE name, coords
    LOOP_BEGIN \name, 48
    READ4_CALL , \coords
    movups %xmm0, (%r14)
    movups %xmm1, 16(%r14)
    movups %xmm2, 32(%r14)
    movups %xmm3, 48(%r14)
    LOOP_END \name, 48
.endm

.macro READ4_CALLS_AVX name, coords
    LOOP_BEGIN \name, 48
    READ4_CALL v, \coords
    vmovups %ymm0, (%r14)
    vmovups %ymm1, 32(%r14)
    LOOP_END \name, 48, vzeroupper
.endm

.macro READ1_CALL v, k
    movq %r12, %rdi
    \v\()movups 16*\k(%r13), %xmm0
    call *%rbx
    \v\()movups %xmm0, 16*\k(%r14)
.endm

.macro READ1_CALLS_X4 name, v, upper
    LOOP_BEGIN \name, 64
    READ1_CALL \v, 0
    READ1_CALL \v, 1
    READ1_CALL \v, 2
    READ1_CALL \v, 3
    LOOP_END \name, 64, \upper
.endm

    READ4_CALLS_SSE vvbench_read4_2d_calls_sse, 2
    READ4_CALLS_AVX vvbench_read4_2d_calls_avx, 2
    READ4_CALLS_SSE vvbench_read4_3d_calls_sse, 3
    READ4_CALLS_AVX vvbench_read4_3d_calls_avx, 3
    READ1_CALLS_X4 vvbench_read1_calls_x4_sse, ,
    READ1_CALLS_X4 vvbench_read1_calls_x4_avx, v, vzeroupper

    .section .note.GNU-stack,"",@progbits
