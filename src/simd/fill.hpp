// Bulk fills of the caller's arrays, our own since the library links no C library:
//   __bzero(p, n): sets the n bytes at p to zero;
//   fill_pattern4(p, pattern, n): fills the n bytes at p with the 4 bytes at `pattern` repeated
//   (a tail shorter than 4 bytes takes the pattern's first bytes).
// Neither needs any alignment. They are one pair for the whole library (compiled in the unit
// that tier.hpp says holds them, SSE2 only, declared here for the others), hidden like every kernel and called with the
// platform's standard convention, so their names show in the symbol table like a kernel's.
#pragma once

#include <stdint.h>

#include <emmintrin.h>

#include "simd/tier.hpp"

#define VV_FILL_ATTRS VV_ENTRY_ATTRS __attribute__((noinline))

namespace velvane::fill {

VV_FILL_ATTRS void zero_bytes(void* p, uintptr_t bytes) asm("__bzero");
VV_FILL_ATTRS void fill_pattern4(void* p, const void* pattern, uintptr_t bytes) asm("fill_pattern4");

// The kernels' calls of the two. In the 32-bit build a call that the compiler makes loads the
// GOT address into ebx first (a program-counter fetch), needed or not: the kernels make these
// calls in asm instead, with the same stack arguments and the platform's clobbers.
#if defined(__i386__)
// Three stack arguments (12 bytes, padded to 16), cdecl; F is the callee's asm operand.
#define VV_FILL_CALL3(F, A0, A1, A2)                                                                \
    do {                                                                                            \
        uintptr_t a0 = (A0), a1 = (A1), a2 = (A2);                                                  \
        __asm__ volatile("sub $4, %%esp\n\tpush %2\n\tpush %1\n\tpush %0\n\tcall %P3\n\tadd $16, %%esp"     \
                         : "+a"(a0), "+c"(a1), "+d"(a2)                                             \
                         : "X"(F)                                                                   \
                         : "memory", "cc", "xmm0", "xmm1", "xmm2", "xmm3", "xmm4", "xmm5", "xmm6", "xmm7"); \
    } while (0)
VV_INLINE void zero_bytes_from_kernel(void* p, uintptr_t bytes) {
    VV_FILL_CALL3(zero_bytes, uintptr_t(p), bytes, 0);
}
VV_INLINE void fill_pattern4_from_kernel(void* p, const void* pattern, uintptr_t bytes) {
    VV_FILL_CALL3(fill_pattern4, uintptr_t(p), uintptr_t(pattern), bytes);
}
#undef VV_FILL_CALL3
#else
VV_INLINE void zero_bytes_from_kernel(void* p, uintptr_t bytes) { zero_bytes(p, bytes); }
VV_INLINE void fill_pattern4_from_kernel(void* p, const void* pattern, uintptr_t bytes) {
    fill_pattern4(p, pattern, bytes);
}
#endif

#if VV_TIER_HOLDS_FILLS
namespace detail {
// Four 16-byte stores of `v` per step while 64 bytes remain, then one per 16 bytes, then the
// tail byte by byte from `v`'s own bytes.
inline __attribute__((always_inline)) void fill16(uint8_t* p, uintptr_t bytes, __m128i v) {
    uintptr_t i = 0;
    for (; bytes - i >= 64; i += 64) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p + i), v);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p + i + 16), v);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p + i + 32), v);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p + i + 48), v);
    }
    for (; bytes - i >= 16; i += 16) _mm_storeu_si128(reinterpret_cast<__m128i*>(p + i), v);
    alignas(16) uint8_t tail[16];
    _mm_store_si128(reinterpret_cast<__m128i*>(tail), v);
    for (uintptr_t j = 0; i < bytes; ++i, ++j) {
        // volatile keeps the compiler from folding the tail into a library call.
        *static_cast<volatile uint8_t*>(p + i) = tail[j];
    }
}
}  // namespace detail

void zero_bytes(void* p, uintptr_t bytes) {
    detail::fill16(static_cast<uint8_t*>(p), bytes, _mm_setzero_si128());
}

void fill_pattern4(void* p, const void* pattern, uintptr_t bytes) {
    const uint8_t* b = static_cast<const uint8_t*>(pattern);
    const uint32_t word = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
    detail::fill16(static_cast<uint8_t*>(p), bytes, _mm_set1_epi32(int32_t(word)));
}
#endif

}  // namespace velvane::fill

#undef VV_FILL_ATTRS
