/* Convention-checking call stub of the span reads, 32-bit x86. See host/span_calls.hpp for
 * where the arguments go. The caller removes every stack argument, so expected_pop stays 0. */

#include "stub_macros.inc"

/* Span reads: descriptor, start_index, sample_count and the destination arrays as 4-byte
 * stack words from byte 0; origin in xmm0, step in xmm1; the result in eax. */
    DEFINE_STUB vvtest_stub_read_span, xmm, 0

    .section .note.GNU-stack,"",@progbits
