// How the tier layer's constant vectors are made in each build.
//
// The x86-64 build loads a constant from .rodata through a RIP-relative operand, which costs
// nothing beyond the load. The 32-bit build has no program-counter-relative addressing: a kernel
// that loads a constant must first find its own address with a call (call; pop; add), and its
// entries are to make no calls. So the 32-bit build forms each constant in registers, by the
// first of these recipes that fits its word (every lane of a splat alike):
//   1. zero, all ones: the zeroing idiom, the self-compare;
//   2. a single run of ones (0x7FFFFFFF, 0x80000000, 1, 1.0f, 0.5f): all ones shifted once or
//      twice;
//   3. the float of an integer that is such a run (-1.0f, 2^23): the run, converted;
//   4. a run with the sign bit flipped (-0.5f), or the negated float of a run (2^31): as 2 or 3,
//      then the sign bit flipped;
//   5. any other word: an immediate moved through an integer register into lane 0 and copied.
// Four different small words (lane numbers, lane bits) go the way of 5 as four bytes of one
// immediate, widened into the lanes.
// Recipes 1-4 use only compares, shifts, conversions and logic; 5 costs an integer register and
// two moves on the shuffle port, which the kernels' own lane moves also need, so it comes last.
// Two lane patterns have their own shift: (0, w, 0, w) and (0, 0, 0, w). The optimiser barrier
// (barrier.hpp) hides the all-ones vector (and the first of two shifts) from the optimiser,
// which would otherwise fold the recipe back into a load from .rodata.
#pragma once

#include <immintrin.h>
#include <stdint.h>

#include "simd/barrier.hpp"

namespace velvane::VELVANE_TIER_NS::constant_form {

constexpr int all_lanes = 0b1111;
constexpr uint32_t sign_bit = 0x80000000u;

constexpr uint32_t bits_of(float v) { return __builtin_bit_cast(uint32_t, v); }

// The float 1.0, the one constant the kernels spell out: an opaque alpha, the complement of a
// weight, the bound of a normalized coordinate. isa::one() is it in every lane; alpha_one,
// ba_fill and one_formed (isa.hpp) are its other forms.
constexpr uint32_t one_bits = bits_of(1.0f);

#if defined(__i386__)
namespace recipe {

constexpr bool is_run(uint32_t w) {
    return w != 0 && ((w >> __builtin_ctz(w)) & ((w >> __builtin_ctz(w)) + 1)) == 0;
}

// Recipes 1 and 2; w is zero, all ones or a run.
VV_INLINE __m128i run(uint32_t w) {
    if (w == 0) return _mm_setzero_si128();
    const __m128i ones = opaque(_mm_set1_epi32(-1));
    if (w == ~0u) return ones;
    // The run covers bits low_zeros to 31 - high_zeros.
    const int high_zeros = __builtin_clz(w), low_zeros = __builtin_ctz(w);
    if (low_zeros == 0) return _mm_srli_epi32(ones, high_zeros);
    const __m128i up = _mm_slli_epi32(ones, high_zeros + low_zeros);
    return high_zeros == 0 ? up : _mm_srli_epi32(opaque(up), high_zeros);
}

// Recipe 3: true, with the run in `n`, when w is the float of an integer that is a run.
constexpr bool converted_run(uint32_t w, uint32_t& n) {
    const float f = __builtin_bit_cast(float, w);
    if (!(f >= -2147483648.0f && f < 2147483648.0f)) return false;
    const int32_t i = int32_t(f);
    n = uint32_t(i);
    return bits_of(float(i)) == w && (is_run(n) || n == ~0u);
}

VV_INLINE __m128i splat(uint32_t w) {
    uint32_t n = 0;
    if (w == 0 || w == ~0u || is_run(w)) return run(w);
    if (converted_run(w, n)) return _mm_castps_si128(_mm_cvtepi32_ps(run(n)));
    if (is_run(w ^ sign_bit)) return _mm_xor_si128(run(w ^ sign_bit), run(sign_bit));
    if (converted_run(w ^ sign_bit, n))
        return _mm_xor_si128(_mm_castps_si128(_mm_cvtepi32_ps(run(n))), run(sign_bit));
    int32_t word = int32_t(w);
    __asm__("" : "+r"(word));
    return _mm_shuffle_epi32(_mm_cvtsi32_si128(word), 0);
}

}  // namespace recipe
#endif

// The word w in the lanes of `Lanes` (bit i for lane i), zero in the others.
template <int Lanes>
VV_INLINE __m128i in_lanes(uint32_t w) {
    static_assert(Lanes == all_lanes || Lanes == 0b1010 || Lanes == 0b1000, "a pattern with a recipe");
#if defined(__i386__)
    const __m128i every = recipe::splat(w);
    if constexpr (Lanes == 0b1010) return _mm_slli_epi64(every, 32);
    else if constexpr (Lanes == 0b1000) return _mm_slli_si128(every, 12);
    else return every;
#else
    const auto lane = [w](int i) { return Lanes >> i & 1 ? int32_t(w) : 0; };
    return _mm_setr_epi32(lane(0), lane(1), lane(2), lane(3));
#endif
}

// Four small words (each below 256), lane i holding b_i: in the 32-bit build the four bytes as
// one immediate, moved into lane 0 and widened with zeros to words, then to 32-bit lanes.
template <uint8_t B0, uint8_t B1, uint8_t B2, uint8_t B3>
VV_INLINE __m128i small_lanes() {
#if defined(__i386__)
    int32_t bytes = int32_t(B0 | B1 << 8 | B2 << 16 | uint32_t(B3) << 24);
    __asm__("" : "+r"(bytes));
    const __m128i zero = _mm_setzero_si128();
    return _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(bytes), zero), zero);
#else
    return _mm_setr_epi32(B0, B1, B2, B3);
#endif
}

// One word in every lane: by a recipe when the compiler knows the word (every literal does),
// else the usual broadcast of a run-time value.
VV_INLINE __m128i splat(int32_t w) {
#if defined(__i386__)
    if (__builtin_constant_p(w)) return recipe::splat(uint32_t(w));
#endif
    return _mm_set1_epi32(w);
}

}  // namespace velvane::VELVANE_TIER_NS::constant_form
