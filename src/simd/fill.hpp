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
