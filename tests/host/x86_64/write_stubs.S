/* Convention-checking call stubs of the write entries, x86-64 System V. One stub per calling
 * shape; see host/write_calls.hpp for where each shape's arguments go. Every write leaves its
 * stack arguments to the caller, so expected_pop stays 0. */

#include "stub_macros.inc"

/* Single-pixel writes: descriptor in rdi, value in xmm0, coordinate in xmm1. */
    DEFINE_STUB vvtest_stub_write1, xmm, 0
/* Four-pixel writes: descriptor in rdi, values in xmm0-3, coordinate in xmm4. */
    DEFINE_STUB vvtest_stub_write4, xmm, 0
/* Eight-pixel writes, SSE tiers: values at stack bytes 0-127, descriptor in rdi, coordinate in
 * xmm0. */
    DEFINE_STUB vvtest_stub_write8_sse, xmm, 0
/* Eight-pixel writes, AVX tier: values in ymm0-3, descriptor in rdi, coordinate in xmm4. */
    DEFINE_STUB vvtest_stub_write8_avx, ymm, 0
/* Span writes: rdi, rsi, rdx, rcx, r8 (and r9); the result in rax. */
    DEFINE_STUB vvtest_stub_write_span, xmm, 0
/* Pixel conversion: value address in rdi, pixel address in rsi. */
    DEFINE_STUB vvtest_stub_convert_pixel, xmm, 0
/* Eight-wide span write entries: no argument; the result in rax. */
    DEFINE_STUB vvtest_stub_write8_array, xmm, 0

    .section .note.GNU-stack,"",@progbits
