/* Convention-checking call stubs of the write entries, 32-bit x86. One stub per calling shape;
 * see host/write_calls.hpp for where each shape's arguments go. Every write leaves its stack
 * arguments to the caller, so expected_pop stays 0. */

#include "stub_macros.inc"

/* Single-pixel writes: descriptor at stack bytes 0-3, value in xmm0, coordinate in xmm1. */
    DEFINE_STUB vvtest_stub_write1, xmm, 0
/* Four-pixel writes: descriptor at stack bytes 0-3, values in xmm0-3, coordinate at 16-31. */
    DEFINE_STUB vvtest_stub_write4, xmm, 0
/* Eight-pixel writes, SSE tiers: value 0 in xmm0/xmm1, value 1 in xmm2/xmm3, values 2 and 3 at
 * stack bytes 0-63, descriptor at 64-67, coordinate at 80-95. */
    DEFINE_STUB vvtest_stub_write8_sse, xmm, 0
/* Eight-pixel writes, AVX tier: values in ymm0-3, descriptor at stack bytes 0-3, coordinate at
 * 16-31. */
    DEFINE_STUB vvtest_stub_write8_avx, ymm, 0
/* Span writes: five or six 4-byte stack arguments; the result in eax. */
    DEFINE_STUB vvtest_stub_write_span, xmm, 0
/* Pixel conversion: value address at stack bytes 0-3, pixel address at 4-7. */
    DEFINE_STUB vvtest_stub_convert_pixel, xmm, 0
/* Eight-wide span write entries: no argument; the result in eax. */
    DEFINE_STUB vvtest_stub_write8_array, xmm, 0

    .section .note.GNU-stack,"",@progbits
