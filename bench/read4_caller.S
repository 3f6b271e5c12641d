// Callers of the four-sample read shape for the benchmarks (x86-64 only): no C++ call produces
// it. They load three coordinate vectors from memory (a 2D read ignores the third), call the
// entry and store its four results, as compiled code would around its use of them.
//   void vvbench_call_read4_{sse,avx}(entry, descriptor, const float coords[12], float results[16])
    .text
    .p2align 4
    .globl vvbench_call_read4_sse
    .type vvbench_call_read4_sse, @function
vvbench_call_read4_sse:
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

    .p2align 4
    .globl vvbench_call_read4_avx
    .type vvbench_call_read4_avx, @function
vvbench_call_read4_avx:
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

    .section .note.GNU-stack, "", @progbits
