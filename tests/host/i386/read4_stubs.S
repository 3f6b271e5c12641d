/* Convention-checking call stubs of the four- and eight-sample reads, 32-bit x86; see
 * host/read4_calls.hpp for where each shape's arguments go. */

#include "stub_macros.inc"

/* Four-sample reads, SSE tiers: descriptor at stack bytes 0-3, coordinates in xmm0-2, results
 * in xmm0-3; the caller removes the descriptor. */
    DEFINE_STUB vvtest_stub_read4_sse, xmm, 4
/* Four-sample reads, AVX tier: the same, results in ymm0-1. */
    DEFINE_STUB vvtest_stub_read4_avx, ymm, 2
/* Eight-sample reads, SSE tiers: area and descriptor at stack bytes 0 and 4 (the callee pops
 * the area's slot: expected_pop 4), x halves in xmm0-1, y halves in xmm2-3; area back in eax. */
    DEFINE_STUB vvtest_stub_read8_sse, xmm, 0
/* Eight-sample reads, AVX tier: the same stack, x in ymm0, y in ymm1. */
    DEFINE_STUB vvtest_stub_read8_avx, ymm, 0

    .section .note.GNU-stack,"",@progbits
