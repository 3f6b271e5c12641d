/* Convention-checking call stub of the span reads, x86-64 System V. See host/span_calls.hpp for
 * where the arguments go. The caller removes every stack argument, so expected_pop stays 0. */

#include "stub_macros.inc"

/* Span reads: descriptor, start_index, sample_count and the destination arrays in rdi, rsi,
 * rdx, rcx (, r8, r9, and the A array at stack bytes 0-7); origin in xmm0, step in xmm1; the
 * result in eax. */
    DEFINE_STUB vvtest_stub_read_span, xmm, 0

    .section .note.GNU-stack,"",@progbits
