/* Convention-checking call stubs of the four- and eight-sample reads, x86-64 System V; see
 * host/read4_calls.hpp for where each shape's arguments go. */

#include "stub_macros.inc"

/* Four-sample reads, SSE tiers: descriptor in rdi, coordinates in xmm0-2, results in xmm0-3. */
    DEFINE_STUB vvtest_stub_read4_sse, xmm, 4
/* Four-sample reads, AVX tier: coordinates in the low halves of ymm0-2, results in ymm0-1. */
    DEFINE_STUB vvtest_stub_read4_avx, ymm, 2
/* Eight-sample reads, SSE tiers: area in rdi, descriptor in rsi, x and y at stack bytes 0-63;
 * the area's address back in rax. */
    DEFINE_STUB vvtest_stub_read8_sse, xmm, 0
/* Eight-sample reads, AVX tier: area in rdi, descriptor in rsi, x in ymm0, y in ymm1. */
    DEFINE_STUB vvtest_stub_read8_avx, ymm, 0

    .section .note.GNU-stack,"",@progbits
