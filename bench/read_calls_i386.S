/* Benchmark loops of the 32-bit bench (bench32_reads.cpp) that call read entries the way a
 * host's compiled code does, 32-bit x86 (cdecl; the loops' own arguments are on the stack): the
 * entry's stack arguments stored into the outgoing slots before every call (the callee owns
 * them), coordinates loaded straight into the entry's registers, one indirect call, the results
 * stored from the result registers. So a loop's time over `count` calls is the entry's own cost
 * plus what any caller pays.
 *
 *   void vvbench32_read1_calls_x4_{sse,avx}(entry, descriptor, const float* positions, float* results, size_t count);
 *       Group n: four single-sample calls, call k with the coordinate vector at
 *       positions + 16 n + 4 k in xmm0, its sample stored to results + 16 n + 4 k.
 *   void vvbench32_read4_{2d,3d}_calls_{sse,avx}(entry, descriptor, const float* groups, float* results, size_t count);
 *       Call n: x, y (, z) from the 48 bytes at groups + 12 n into xmm0-2; results stored to
 *       results + 16 n: SSE tiers xmm0-3, AVX tier ymm0, ymm1.
 *   void vvbench32_read8_calls_{sse,avx}(entry, descriptor, const float* coords, float* areas, size_t count);
 *       Call n: x[8], y[8] from the 64 bytes at coords + 16 n, result area areas + 32 n
 *       (32-byte aligned); area and descriptor as the entry's stack arguments (the entry pops
 *       the area's slot); SSE tiers x halves in xmm0-1 and y halves in xmm2-3, AVX tier x in
 *       ymm0, y in ymm1.
 *   void vvbench32_read4_pairs_{plain,transposed}_{sse,avx}(entry, descriptor, const float* coords, float* areas, size_t count);
 *       The eight-sample read as two four-sample calls: per iteration n the four-sample entry
 *       with lanes 0-3 of x[8], y[8] at coords + 16 n, then with lanes 4-7, each call's
 *       results stored into areas + 32 n where the eight-sample read puts them (plain: samples
 *       0-3 at bytes 0-63, 4-7 at 64-127; transposed: channel c of samples 0-3 at 32 c, of 4-7
 *       at 32 c + 16).
 *   void vvbench32_group_calls_{plain,transposed}_{sse,avx}(entry, descriptor, const group_setup*, float* const dst[4], size_t groups);
 *       A span as a group loop of four-sample calls: group g at X = dx K + x0, Y = dy K + y0
 *       (multiply, then add), K advancing by the setup's lane step per group; its results
 *       stored to dst[0] + 16 g floats (plain) or to dst[c] + 4 g (transposed, channel c).
 *       group_setup: six 16-byte vectors, x0, y0, dx, dy (broadcast), K of group 0, lane step.
 *
 * Every loop keeps its state in callee-saved registers and its frame; esp is 16-byte aligned at
 * each call. The AVX loops use VEX forms throughout and clear the upper halves once, on return.
 */
    .text

/* Every loop's frame: four pushes, then FRAME bytes of locals (outgoing slots at 0 and 4, a
 * 16-byte local at 16), which leave esp 16-byte aligned; argument i is then at ARG(i). */
#define FRAME 44
#define ARG(i) (20 + FRAME + 4 * (i))(%esp)

/* Prologue: ebx = entry, esi = argument 2 (the data), edi = argument 3, ebp = argument 4
 * (count), esp 16-byte aligned with FRAME bytes of locals. */
/* A loop function's entry: the four pushes and FRAME bytes of locals, ebx = entry. */
.macro FRAME_ENTER name
    .globl \name
    .type \name, @function
    .balign 16
\name:
    pushl %ebp
    pushl %ebx
    pushl %esi
    pushl %edi
    subl $FRAME, %esp
    movl ARG(0), %ebx
.endm

.macro LOOP_BEGIN name
    FRAME_ENTER \name
    movl ARG(2), %esi
    movl ARG(3), %edi
    movl ARG(4), %ebp
    testl %ebp, %ebp
    je 2f
1:
.endm

.macro LOOP_END name, upper
    decl %ebp
    jne 1b
2:
    \upper
    addl $FRAME, %esp
    popl %edi
    popl %esi
    popl %ebx
    popl %ebp
    ret
    .size \name, . - \name
.endm

/* The descriptor into the outgoing slot at \slot(%esp). */
.macro DESCRIPTOR_TO slot
    movl ARG(1), %eax
    movl %eax, \slot(%esp)
.endm

/* ------------------------------------------------------------------------------------------ */

.macro READ1_CALL v, k
    DESCRIPTOR_TO 0
    \v\()movups 16*\k(%esi), %xmm0
    call *%ebx
    \v\()movups %xmm0, 16*\k(%edi)
.endm

.macro READ1_CALLS_X4 name, v, upper
    LOOP_BEGIN \name
    READ1_CALL \v, 0
    READ1_CALL \v, 1
    READ1_CALL \v, 2
    READ1_CALL \v, 3
    addl $64, %esi
    addl $64, %edi
    LOOP_END \name, \upper
.endm

.macro READ4_CALL v, coords, x=0, y=16
    DESCRIPTOR_TO 0
    \v\()movups \x(%esi), %xmm0
    \v\()movups \y(%esi), %xmm1
    .if \coords == 3
    \v\()movups 32(%esi), %xmm2
    .endif
    call *%ebx
.endm

.macro READ4_CALLS_SSE name, coords
    LOOP_BEGIN \name
    READ4_CALL , \coords
    movups %xmm0, (%edi)
    movups %xmm1, 16(%edi)
    movups %xmm2, 32(%edi)
    movups %xmm3, 48(%edi)
    addl $48, %esi
    addl $64, %edi
    LOOP_END \name,
.endm

.macro READ4_CALLS_AVX name, coords
    LOOP_BEGIN \name
    READ4_CALL v, \coords
    vmovups %ymm0, (%edi)
    vmovups %ymm1, 32(%edi)
    addl $48, %esi
    addl $64, %edi
    LOOP_END \name, vzeroupper
.endm

    READ1_CALLS_X4 vvbench32_read1_calls_x4_sse, ,
    READ1_CALLS_X4 vvbench32_read1_calls_x4_avx, v, vzeroupper
    READ4_CALLS_SSE vvbench32_read4_2d_calls_sse, 2
    READ4_CALLS_AVX vvbench32_read4_2d_calls_avx, 2
    READ4_CALLS_SSE vvbench32_read4_3d_calls_sse, 3
    READ4_CALLS_AVX vvbench32_read4_3d_calls_avx, 3

/* Eight-sample reads: area at 0(%esp), descriptor at 4(%esp); the entry pops the area's slot. */
.macro READ8_CALLS name, v, upper
    LOOP_BEGIN \name
    movl %edi, 0(%esp)
    DESCRIPTOR_TO 4
    .ifc \v, v
    vmovups (%esi), %ymm0
    vmovups 32(%esi), %ymm1
    .else
    movups (%esi), %xmm0
    movups 16(%esi), %xmm1
    movups 32(%esi), %xmm2
    movups 48(%esi), %xmm3
    .endif
    call *%ebx
    subl $4, %esp
    addl $64, %esi
    addl $128, %edi
    LOOP_END \name, \upper
.endm

    READ8_CALLS vvbench32_read8_calls_sse, ,
    READ8_CALLS vvbench32_read8_calls_avx, v, vzeroupper

/* The eight-sample read as two four-sample calls; \half is 0 (lanes 0-3) or 16 (lanes 4-7). */
.macro PAIR_STORES_SSE plain, half
    .if \plain
    movaps %xmm0, 4*\half(%edi)
    movaps %xmm1, 4*\half + 16(%edi)
    movaps %xmm2, 4*\half + 32(%edi)
    movaps %xmm3, 4*\half + 48(%edi)
    .else
    movaps %xmm0, \half(%edi)
    movaps %xmm1, \half + 32(%edi)
    movaps %xmm2, \half + 64(%edi)
    movaps %xmm3, \half + 96(%edi)
    .endif
.endm

.macro PAIR_STORES_AVX plain, half
    .if \plain
    vmovaps %ymm0, 4*\half(%edi)
    vmovaps %ymm1, 4*\half + 32(%edi)
    .else
    vmovaps %xmm0, \half(%edi)
    vextractf128 $1, %ymm0, \half + 32(%edi)
    vmovaps %xmm1, \half + 64(%edi)
    vextractf128 $1, %ymm1, \half + 96(%edi)
    .endif
.endm

.macro READ4_PAIRS name, v, plain, upper
    LOOP_BEGIN \name
    READ4_CALL \v, 2, 0, 32
    .ifc \v, v
    PAIR_STORES_AVX \plain, 0
    .else
    PAIR_STORES_SSE \plain, 0
    .endif
    READ4_CALL \v, 2, 16, 48
    .ifc \v, v
    PAIR_STORES_AVX \plain, 16
    .else
    PAIR_STORES_SSE \plain, 16
    .endif
    addl $64, %esi
    addl $128, %edi
    LOOP_END \name, \upper
.endm

    READ4_PAIRS vvbench32_read4_pairs_plain_sse, , 1,
    READ4_PAIRS vvbench32_read4_pairs_transposed_sse, , 0,
    READ4_PAIRS vvbench32_read4_pairs_plain_avx, v, 1, vzeroupper
    READ4_PAIRS vvbench32_read4_pairs_transposed_avx, v, 0, vzeroupper

/* ------------------------------------------------------------------------------------------ */
/* Group loops: the outgoing slot at 0(%esp), K at 16(%esp); esi = setup, edi = dst (plain: the
 * sample cursor; transposed: the byte offset 16 g into each channel array). */

/* dst = dst op src, SSE or VEX form. */
.macro ARITH v, op, src, dst
    .ifc \v, v
    v\op \src, \dst, \dst
    .else
    \op \src, \dst
    .endif
.endm

.macro GROUP_CALLS name, v, plain, upper
    FRAME_ENTER \name
    movl ARG(2), %esi
    movl ARG(4), %ebp
    .if \plain
    movl ARG(3), %eax
    movl (%eax), %edi
    .else
    xorl %edi, %edi
    .endif
    \v\()movaps 64(%esi), %xmm0
    \v\()movaps %xmm0, 16(%esp)
    testl %ebp, %ebp
    je 2f
1:
    \v\()movaps 16(%esp), %xmm2
    \v\()movaps 32(%esi), %xmm0
    ARITH \v, mulps, %xmm2, %xmm0
    ARITH \v, addps, 0(%esi), %xmm0
    \v\()movaps 48(%esi), %xmm1
    ARITH \v, mulps, %xmm2, %xmm1
    ARITH \v, addps, 16(%esi), %xmm1
    ARITH \v, addps, 80(%esi), %xmm2
    \v\()movaps %xmm2, 16(%esp)
    DESCRIPTOR_TO 0
    call *%ebx
    .if \plain
    .ifc \v, v
    vmovaps %ymm0, (%edi)
    vmovaps %ymm1, 32(%edi)
    .else
    movaps %xmm0, (%edi)
    movaps %xmm1, 16(%edi)
    movaps %xmm2, 32(%edi)
    movaps %xmm3, 48(%edi)
    .endif
    addl $64, %edi
    .else
    movl ARG(3), %eax
    movl 0(%eax), %ecx
    movl 4(%eax), %edx
    .ifc \v, v
    vmovaps %xmm0, (%ecx,%edi)
    vextractf128 $1, %ymm0, (%edx,%edi)
    movl 8(%eax), %ecx
    movl 12(%eax), %edx
    vmovaps %xmm1, (%ecx,%edi)
    vextractf128 $1, %ymm1, (%edx,%edi)
    .else
    movaps %xmm0, (%ecx,%edi)
    movaps %xmm1, (%edx,%edi)
    movl 8(%eax), %ecx
    movl 12(%eax), %edx
    movaps %xmm2, (%ecx,%edi)
    movaps %xmm3, (%edx,%edi)
    .endif
    addl $16, %edi
    .endif
    LOOP_END \name, \upper
.endm

    GROUP_CALLS vvbench32_group_calls_plain_sse, , 1,
    GROUP_CALLS vvbench32_group_calls_transposed_sse, , 0,
    GROUP_CALLS vvbench32_group_calls_plain_avx, v, 1, vzeroupper
    GROUP_CALLS vvbench32_group_calls_transposed_avx, v, 0, vzeroupper

    .section .note.GNU-stack,"",@progbits
