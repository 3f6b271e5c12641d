// How the tier layer's constant vectors are made in each build.
//
// The x86-64 build loads a constant from .rodata through a RIP-relative operand, which costs
// nothing beyond the load. The 32-bit build has no program-counter-relative addressing: a kernel
// that loads a constant must first find its own address with a call (call; pop; add), and its
// entries are to make no calls. So the 32-bit build forms each constant in registers:
//   - zero and all ones are the zeroing idiom and the self-compare;
//   - a single run of ones in every lane (0x7FFFFFFF, 0x80000000, 0x0000FFFF, 1, and 1.0f and
//     0.5f among the floats) comes from the all-ones compare by one or two shifts;
//   - any other word is an immediate moved through an integer register into lane 0 and copied
//     into the lanes it occupies, the others left zero.
// An empty asm statement hides the all-ones vector or the immediate from the optimiser, which
// would otherwise fold the shifts or the copy back into a load from .rodata.
#pragma once

#include <immintrin.h>
#include <stdint.h>

#include "simd/tier.hpp"

namespace velvane::VELVANE_TIER_NS::constant_form {

constexpr int all_lanes = 0b1111;

// The word `bits` in the lanes of `Lanes` (bit i for lane i), zero in the others.
template <int Lanes>
VV_INLINE __m128i in_lanes(uint32_t bits) {
#if defined(__i386__)
    if (bits == 0) return _mm_setzero_si128();
    if (Lanes == all_lanes) {
        if (bits == ~0u) return _mm_set1_epi32(-1);
        const int high_zeros = __builtin_clz(bits), low_zeros = __builtin_ctz(bits);
        if ((bits >> low_zeros) == ~0u >> (high_zeros + low_zeros)) {
            // The run of ones covers bits low_zeros to 31 - high_zeros.
            __m128i v = _mm_set1_epi32(-1);
            __asm__("" : "+x"(v));
            if (low_zeros == 0) return _mm_srli_epi32(v, high_zeros);
            v = _mm_slli_epi32(v, high_zeros + low_zeros);
            if (high_zeros == 0) return v;
            __asm__("" : "+x"(v));  // else the two shifts become one and a masking load
            return _mm_srli_epi32(v, high_zeros);
        }
    }
    int32_t word = int32_t(bits);
    __asm__("" : "+r"(word));
    const __m128i lane0 = _mm_cvtsi32_si128(word);
    if constexpr (Lanes == 0b0001) {
        return lane0;
    } else {
        // Lane i takes lane 0 (the word) where it belongs to Lanes, else lane 1 (zero).
        constexpr int selector = (Lanes & 1 ? 0 : 1) | (Lanes & 2 ? 0 : 1) << 2 |
                                 (Lanes & 4 ? 0 : 1) << 4 | (Lanes & 8 ? 0 : 1) << 6;
        return _mm_shuffle_epi32(lane0, selector);
    }
#else
    const auto lane = [bits](int i) { return Lanes >> i & 1 ? int32_t(bits) : 0; };
    return _mm_setr_epi32(lane(0), lane(1), lane(2), lane(3));
#endif
}

// One word in every lane: formed in registers as above when the compiler knows the word (every
// literal does), else the usual broadcast of a run-time value.
VV_INLINE __m128i splat(int32_t word) {
#if defined(__i386__)
    if (__builtin_constant_p(word)) return in_lanes<all_lanes>(uint32_t(word));
#endif
    return _mm_set1_epi32(word);
}

constexpr uint32_t bits_of(float v) { return __builtin_bit_cast(uint32_t, v); }

}  // namespace velvane::VELVANE_TIER_NS::constant_form
