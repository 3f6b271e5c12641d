// The tier primitives: everything above this header is written once against `isa`.
//
// Conventions shared by all tiers:
// - min(a, b) is a when a < b, else b; max(a, b) is a when a > b, else b. So a NaN operand or a
//   pair of zeros yields b, and the operand order at every call site is deliberate.
// - trunc and cvt give INT32_MIN (0x80000000) for NaN, infinities and out-of-range values.
// - floor and rint are exact for every finite value; a tier without the rounding instruction
//   builds them from 32-bit conversions below 2^23 and keeps larger magnitudes, which are whole, as they are.
#pragma once

#include <immintrin.h>
#include <stdint.h>

#include "simd/capabilities.hpp"
#include "simd/constant_forms.hpp"

namespace velvane::VELVANE_TIER_NS {

using f32x4 = __m128;
using i32x4 = __m128i;

// Eight float lanes, lanes 0-3 in lo() and 4-7 in hi(): one 256-bit register in the AVX tier,
// two 16-byte values elsewhere (a 32-byte struct, 16-byte aligned, when passed by value). Every
// lane sees the same single-precision operations either way.
#if VV_CAP_WIDE_VECTORS
struct f32x8 {
    __m256 v;
    VV_INLINE f32x4 lo() const { return _mm256_castps256_ps128(v); }
    VV_INLINE f32x4 hi() const { return _mm256_extractf128_ps(v, 1); }
};
#else
struct f32x8 {
    f32x4 low, high;
    VV_INLINE f32x4 lo() const { return low; }
    VV_INLINE f32x4 hi() const { return high; }
};
#endif

// Eight integer lanes as two halves: lanes 0-3 in lo, 4-7 in hi.
struct i32x4_pair {
    i32x4 lo, hi;
};

struct isa {
    // Vector registers the build has: xmm0-15 in x86-64, xmm0-7 in the 32-bit build.
#if defined(__x86_64__)
    static constexpr int vector_registers = 16;
#else
    static constexpr int vector_registers = 8;
#endif
    // --- constants and casts -------------------------------------------------------------
    // Constants are made as constant_forms.hpp says: loaded in x86-64, formed in registers in
    // the 32-bit build.
    static VV_INLINE f32x4 splat(float v) { return as_f(constant_form::splat(int32_t(constant_form::bits_of(v)))); }
    static VV_INLINE i32x4 splat_i(int32_t v) { return constant_form::splat(v); }
    static VV_INLINE f32x4 zero() { return _mm_setzero_ps(); }
    static VV_INLINE i32x4 zero_i() { return _mm_setzero_si128(); }
    static VV_INLINE f32x4 as_f(i32x4 v) { return _mm_castsi128_ps(v); }
    static VV_INLINE i32x4 as_i(f32x4 v) { return _mm_castps_si128(v); }

    // Named constants.
    // 1.0 in every lane (constant_form::one_bits).
    static VV_INLINE f32x4 one() { return as_f(constant_form::splat(int32_t(constant_form::one_bits))); }
    // (0, 0, 0, 1): B = 0.0, A = 1.0 of one sample; an 8-byte pixel widens into lanes 0-1.
    static VV_INLINE f32x4 alpha_one() { return as_f(constant_form::in_lanes<0b1000>(constant_form::one_bits)); }
    // (0, 1, 0, 1): B and A of two samples, the upper halves that two widened pixels pick up.
    static VV_INLINE f32x4 ba_fill() { return as_f(constant_form::in_lanes<0b1010>(constant_form::one_bits)); }
    // (0, 1, 2, 3): each lane's number.
    static VV_INLINE i32x4 lane_numbers() { return constant_form::small_lanes<0, 1, 2, 3>(); }
    // (1, 2, 4, 8): each lane's bit in a lane mask.
    static VV_INLINE i32x4 lane_bits() { return constant_form::small_lanes<1, 2, 4, 8>(); }
    // one(), formed in registers where it is used (all ones shifted into 0x3F800000): a loaded
    // constant would be loaded once and kept live to the end, which the 32-bit build's eight
    // registers pay for with a spill. The optimiser barrier (barrier.hpp) keeps the compiler
    // from folding the shifts back into a loaded constant. In the 32-bit build the all-ones is
    // settled, so that each use forms its own rather than share one kept (and spilled) across
    // the kernel, and a second barrier keeps the second shift from becoming an and with a loaded
    // mask, which would need the program counter.
    static VV_INLINE f32x4 one_formed() {
        i32x4 all = _mm_set1_epi32(-1);
#if defined(__i386__)
        velvane::VELVANE_TIER_NS::settle(all);
        return as_f(_mm_srli_epi32(opaque(_mm_slli_epi32(all, 25)), 2));
#else
        return as_f(_mm_srli_epi32(_mm_slli_epi32(opaque(all), 25), 2));
#endif
    }

    // --- float arithmetic (each one IEEE operation, round to nearest even) ----------------
    static VV_INLINE f32x4 add(f32x4 a, f32x4 b) { return _mm_add_ps(a, b); }
    static VV_INLINE f32x4 sub(f32x4 a, f32x4 b) { return _mm_sub_ps(a, b); }
    static VV_INLINE f32x4 mul(f32x4 a, f32x4 b) { return _mm_mul_ps(a, b); }
    static VV_INLINE f32x4 min(f32x4 a, f32x4 b) { return _mm_min_ps(a, b); }
    static VV_INLINE f32x4 max(f32x4 a, f32x4 b) { return _mm_max_ps(a, b); }
    static VV_INLINE f32x4 abs(f32x4 v) { return _mm_and_ps(v, as_f(splat_i(0x7FFFFFFF))); }

    // --- float comparisons: all-ones lanes where true (ordered unless stated) -------------
    static VV_INLINE f32x4 lt(f32x4 a, f32x4 b) { return _mm_cmplt_ps(a, b); }
    static VV_INLINE f32x4 le(f32x4 a, f32x4 b) { return _mm_cmple_ps(a, b); }
    static VV_INLINE f32x4 eq(f32x4 a, f32x4 b) { return _mm_cmpeq_ps(a, b); }
    static VV_INLINE f32x4 neq_unordered(f32x4 a, f32x4 b) { return _mm_cmpneq_ps(a, b); }

    // --- bitwise ---------------------------------------------------------------------------
    static VV_INLINE f32x4 and_(f32x4 a, f32x4 b) { return _mm_and_ps(a, b); }
    static VV_INLINE f32x4 or_(f32x4 a, f32x4 b) { return _mm_or_ps(a, b); }
    static VV_INLINE f32x4 andnot(f32x4 mask, f32x4 v) { return _mm_andnot_ps(mask, v); }
    static VV_INLINE i32x4 and_i(i32x4 a, i32x4 b) { return _mm_and_si128(a, b); }
    static VV_INLINE i32x4 or_i(i32x4 a, i32x4 b) { return _mm_or_si128(a, b); }
    static VV_INLINE i32x4 xor_i(i32x4 a, i32x4 b) { return _mm_xor_si128(a, b); }
    static VV_INLINE i32x4 andnot_i(i32x4 mask, i32x4 v) { return _mm_andnot_si128(mask, v); }
    // Lanes of mask (all ones or zero) pick b, the others a.
    static VV_INLINE f32x4 select(f32x4 mask, f32x4 a, f32x4 b) {
        return _mm_or_ps(_mm_and_ps(mask, b), _mm_andnot_ps(mask, a));
    }
    static VV_INLINE i32x4 select_i(i32x4 mask, i32x4 a, i32x4 b) {
        return _mm_or_si128(_mm_and_si128(mask, b), _mm_andnot_si128(mask, a));
    }
    // Whether a equals b and c equals d in every lane: where the tier has the test, one test of
    // the OR of both differences; without it, compare, AND and take the mask.
#if !VV_CAP_SSE41_OPERATIONS
    static VV_INLINE bool all_equal_i(i32x4 a, i32x4 b, i32x4 c, i32x4 d) {
        return _mm_movemask_ps(as_f(_mm_and_si128(_mm_cmpeq_epi32(a, b), _mm_cmpeq_epi32(c, d)))) == 0xF;
    }
#else
    static VV_INLINE bool all_equal_i(i32x4 a, i32x4 b, i32x4 c, i32x4 d) {
        const i32x4 differ = _mm_or_si128(_mm_xor_si128(a, b), _mm_xor_si128(c, d));
        return _mm_testz_si128(differ, differ) != 0;
    }
#endif
    // Sign bits of the four lanes, lane i in bit i.
    static VV_INLINE int sign_bits(f32x4 v) { return _mm_movemask_ps(v); }
    static VV_INLINE int sign_bits_i(i32x4 v) { return _mm_movemask_ps(as_f(v)); }

    // --- integer lanes -----------------------------------------------------------------------
    static VV_INLINE i32x4 add_i(i32x4 a, i32x4 b) { return _mm_add_epi32(a, b); }
    static VV_INLINE i32x4 sub_i(i32x4 a, i32x4 b) { return _mm_sub_epi32(a, b); }
    static VV_INLINE i32x4 gt_i(i32x4 a, i32x4 b) { return _mm_cmpgt_epi32(a, b); }
    static VV_INLINE i32x4 lt_i(i32x4 a, i32x4 b) { return _mm_cmplt_epi32(a, b); }
    static VV_INLINE i32x4 eq_i(i32x4 a, i32x4 b) { return _mm_cmpeq_epi32(a, b); }
    static VV_INLINE i32x4 shl_i(i32x4 v, int bits) { return _mm_slli_epi32(v, bits); }
    static VV_INLINE i32x4 shr_logical_i(i32x4 v, int bits) { return _mm_srli_epi32(v, bits); }
    // All ones where the lane is negative, else zero.
    static VV_INLINE i32x4 sign_mask_i(i32x4 v) { return _mm_srai_epi32(v, 31); }

    // --- conversions ---------------------------------------------------------------------------
    static VV_INLINE i32x4 trunc(f32x4 v) { return _mm_cvttps_epi32(v); }
    static VV_INLINE i32x4 cvt(f32x4 v) { return _mm_cvtps_epi32(v); }
    static VV_INLINE f32x4 to_float(i32x4 v) { return _mm_cvtepi32_ps(v); }

    // --- lanes ------------------------------------------------------------------------------------
    // Lane K of a vector, K a constant: as a scalar, or copied into every lane.
    template <int K>
    static VV_INLINE int32_t lane(i32x4 v) {
        if constexpr (K == 0) return _mm_cvtsi128_si32(v);
        else return _mm_cvtsi128_si32(_mm_shuffle_epi32(v, K * 0x55));
    }
    template <int K>
    static VV_INLINE float lane(f32x4 v) {
        if constexpr (K == 0) return _mm_cvtss_f32(v);
        else return _mm_cvtss_f32(broadcast<K>(v));
    }
    template <int K>
    static VV_INLINE f32x4 broadcast(f32x4 v) { return _mm_shuffle_ps(v, v, K * 0x55); }
    template <int K>
    static VV_INLINE i32x4 broadcast_i(i32x4 v) { return _mm_shuffle_epi32(v, K * 0x55); }
    // (b0, a1, a2, a3): lane 0 of b, lanes 1-3 of a.
    static VV_INLINE f32x4 with_lane0(f32x4 a, f32x4 b) { return _mm_move_ss(a, b); }
    // The even and the odd floats of a:b, (a0, a2, b0, b2) and (a1, a3, b1, b3): the R and the G
    // values of four pixels given as two pixel pairs.
    static VV_INLINE f32x4 even_lanes(f32x4 a, f32x4 b) { return shuffle<_MM_SHUFFLE(2, 0, 2, 0)>(a, b); }
    static VV_INLINE f32x4 odd_lanes(f32x4 a, f32x4 b) { return shuffle<_MM_SHUFFLE(3, 1, 3, 1)>(a, b); }
    // Every lane the least of the four: min with the lanes swapped in pairs, then min with the
    // 64-bit halves swapped (the operand order of min as written).
    static VV_INLINE f32x4 min_across(f32x4 v) {
        const f32x4 m = min(v, _mm_shuffle_ps(v, v, _MM_SHUFFLE(2, 3, 0, 1)));
        return min(m, _mm_shuffle_ps(m, m, _MM_SHUFFLE(1, 0, 3, 2)));
    }
    // The 4 x 4 block a, b, c, d transposed in place: rows become columns; bits only move.
    static VV_INLINE void transpose(f32x4& a, f32x4& b, f32x4& c, f32x4& d) {
        const f32x4 t0 = interleave_lo(a, b), t1 = interleave_lo(c, d);
        const f32x4 t2 = interleave_hi(a, b), t3 = interleave_hi(c, d);
        a = low_halves(t0, t1);
        b = high_halves(t0, t1);
        c = low_halves(t2, t3);
        d = high_halves(t2, t3);
    }
    // Lanes (a[i], a[j], b[k], b[l]) with the selector packed as _MM_SHUFFLE(l, k, j, i).
    template <int Selector>
    static VV_INLINE f32x4 shuffle(f32x4 a, f32x4 b) { return _mm_shuffle_ps(a, b, Selector); }
    // (a0, b0, a1, b1) and (a2, b2, a3, b3): two channel vectors interleaved into pixel pairs.
    static VV_INLINE f32x4 interleave_lo(f32x4 a, f32x4 b) { return _mm_unpacklo_ps(a, b); }
    static VV_INLINE f32x4 interleave_hi(f32x4 a, f32x4 b) { return _mm_unpackhi_ps(a, b); }
    // 64-bit halves: (a0, a1, b0, b1) and (a2, a3, b2, b3); bits are moved, never computed.
    static VV_INLINE f32x4 low_halves(f32x4 a, f32x4 b) { return _mm_movelh_ps(a, b); }
    static VV_INLINE f32x4 high_halves(f32x4 a, f32x4 b) { return _mm_movehl_ps(b, a); }
    // (a0, a1, b2, b3): the lower half of a, the upper half of b (a blend where the tier has one).
    static VV_INLINE f32x4 low_then_high(f32x4 a, f32x4 b) { return shuffle<_MM_SHUFFLE(3, 2, 1, 0)>(a, b); }
    // (a2, a3, b0, b1): the upper half of a, then the lower half of b.
    static VV_INLINE f32x4 straddle(f32x4 a, f32x4 b) { return shuffle<_MM_SHUFFLE(1, 0, 3, 2)>(a, b); }
    // The even and the odd floats of a:b in reverse order, (b2, b0, a2, a0) and (b3, b1, a3, a1):
    // the R and the G values of four pixels given as two pixel pairs, the last pixel first.
    static VV_INLINE f32x4 even_lanes_reversed(f32x4 a, f32x4 b) { return shuffle<_MM_SHUFFLE(0, 2, 0, 2)>(b, a); }
    static VV_INLINE f32x4 odd_lanes_reversed(f32x4 a, f32x4 b) { return shuffle<_MM_SHUFFLE(1, 3, 1, 3)>(b, a); }

    // --- eight lanes ---------------------------------------------------------------------------
    // pair(lo, hi): lanes 0-3 from lo, 4-7 from hi. load8_pair(lo, hi): the 8 bytes at lo in
    // lanes 0-1 and those at hi in lanes 4-5, the other lanes cleared. broadcast_lanes<Lo, Hi>(v):
    // lane Lo of v in lanes 0-3, lane Hi in lanes 4-7.
    // settle(v), for an f32x4 or f32x8: the volatile optimiser barrier of barrier.hpp, v formed at
    // this point of the code, in registers.
#if VV_CAP_WIDE_VECTORS
    static VV_INLINE f32x8 pair(f32x4 lo, f32x4 hi) {
        return {_mm256_insertf128_ps(_mm256_castps128_ps256(lo), hi, 1)};
    }
    static VV_INLINE f32x8 add(f32x8 a, f32x8 b) { return {_mm256_add_ps(a.v, b.v)}; }
    static VV_INLINE f32x8 sub(f32x8 a, f32x8 b) { return {_mm256_sub_ps(a.v, b.v)}; }
    static VV_INLINE f32x8 mul(f32x8 a, f32x8 b) { return {_mm256_mul_ps(a.v, b.v)}; }
    static VV_INLINE f32x8 or_(f32x8 a, f32x8 b) { return {_mm256_or_ps(a.v, b.v)}; }
    static VV_INLINE f32x8 min(f32x8 a, f32x8 b) { return {_mm256_min_ps(a.v, b.v)}; }
    static VV_INLINE f32x8 max(f32x8 a, f32x8 b) { return {_mm256_max_ps(a.v, b.v)}; }
    static VV_INLINE f32x8 floor(f32x8 v) { return {_mm256_round_ps(v.v, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC)}; }
    static VV_INLINE f32x8 neq_unordered(f32x8 a, f32x8 b) { return {_mm256_cmp_ps(a.v, b.v, _CMP_NEQ_UQ)}; }
    static VV_INLINE f32x8 and_(f32x8 a, f32x8 b) { return {_mm256_and_ps(a.v, b.v)}; }
    static VV_INLINE f32x8 lt(f32x8 a, f32x8 b) { return {_mm256_cmp_ps(a.v, b.v, _CMP_LT_OQ)}; }
    static VV_INLINE f32x8 le(f32x8 a, f32x8 b) { return {_mm256_cmp_ps(a.v, b.v, _CMP_LE_OQ)}; }
    // Lanes of mask (all ones or zero) pick b, the others a.
    static VV_INLINE f32x8 select(f32x8 mask, f32x8 a, f32x8 b) { return {_mm256_blendv_ps(a.v, b.v, mask.v)}; }
    // Whether every lane of a comparison's mask is set.
    static VV_INLINE bool all_set(f32x8 mask) { return _mm256_movemask_ps(mask.v) == 0xFF; }
    // All ones where 0 <= v < limit, for a limit above 0 (ordered: never for NaN); a -0.0 lane
    // may count either way.
    static VV_INLINE f32x8 within(f32x8 v, f32x8 limit) { return and_(le(pair(zero(), zero()), v), lt(v, limit)); }
    // Within each four-lane half: lanes 0, 0, 1, 1 (twice_lo) or 2, 2, 3, 3 (twice_hi).
    static VV_INLINE f32x8 twice_lo(f32x8 v) { return {_mm256_permute_ps(v.v, _MM_SHUFFLE(1, 1, 0, 0))}; }
    static VV_INLINE f32x8 twice_hi(f32x8 v) { return {_mm256_permute_ps(v.v, _MM_SHUFFLE(3, 3, 2, 2))}; }
    // The eight lanes' bits, or their conversion as cvt converts four, in integer halves.
    static VV_INLINE i32x4_pair as_i(f32x8 v) {
        return {_mm_castps_si128(v.lo()), _mm_castps_si128(_mm256_extractf128_ps(v.v, 1))};
    }
    static VV_INLINE i32x4_pair cvt(f32x8 v) {
        const __m256i r = _mm256_cvtps_epi32(v.v);
        return {_mm256_castsi256_si128(r), _mm256_extractf128_si256(r, 1)};
    }
    static VV_INLINE i32x4_pair trunc(f32x8 v) {
        const __m256i r = _mm256_cvttps_epi32(v.v);
        return {_mm256_castsi256_si128(r), _mm256_extractf128_si256(r, 1)};
    }
    static VV_INLINE f32x8 to_float(i32x4_pair v) {
        return {_mm256_cvtepi32_ps(_mm256_insertf128_si256(_mm256_castsi128_si256(v.lo), v.hi, 1))};
    }
    // Within each four-lane half, as the four-lane operations of the same names.
    static VV_INLINE f32x8 low_halves(f32x8 a, f32x8 b) {
        return {_mm256_shuffle_ps(a.v, b.v, _MM_SHUFFLE(1, 0, 1, 0))};
    }
    static VV_INLINE f32x8 high_halves(f32x8 a, f32x8 b) {
        return {_mm256_shuffle_ps(a.v, b.v, _MM_SHUFFLE(3, 2, 3, 2))};
    }
    static VV_INLINE f32x8 straddle(f32x8 a, f32x8 b) { return {_mm256_shuffle_ps(a.v, b.v, _MM_SHUFFLE(1, 0, 3, 2))}; }
    static VV_INLINE f32x8 even_lanes(f32x8 a, f32x8 b) { return {_mm256_shuffle_ps(a.v, b.v, _MM_SHUFFLE(2, 0, 2, 0))}; }
    static VV_INLINE f32x8 odd_lanes(f32x8 a, f32x8 b) { return {_mm256_shuffle_ps(a.v, b.v, _MM_SHUFFLE(3, 1, 3, 1))}; }
    // Four-lane halves across the pair: (a.lo | b.lo), (a.hi | b.hi), (a.hi | b.lo).
    static VV_INLINE f32x8 pair_lows(f32x8 a, f32x8 b) { return {_mm256_permute2f128_ps(a.v, b.v, 0x20)}; }
    static VV_INLINE f32x8 pair_highs(f32x8 a, f32x8 b) { return {_mm256_permute2f128_ps(a.v, b.v, 0x31)}; }
    static VV_INLINE f32x8 pair_high_low(f32x8 a, f32x8 b) { return {_mm256_permute2f128_ps(a.v, b.v, 0x21)}; }
    // (a.lo | b.hi): a blend, no lane move.
    static VV_INLINE f32x8 pair_low_high(f32x8 a, f32x8 b) { return {_mm256_blend_ps(a.v, b.v, 0xF0)}; }
    // 64-bit halves picked within each four-lane half: the low half (a.h[I0], b.h[I1]), the high
    // half (a.h[I2], b.h[I3]), h[0] and h[1] being the lower and upper 8 bytes of that half.
    template <int I0, int I1, int I2, int I3>
    static VV_INLINE f32x8 pick_halves(f32x8 a, f32x8 b) {
        return {_mm256_castpd_ps(_mm256_shuffle_pd(_mm256_castps_pd(a.v), _mm256_castps_pd(b.v),
                                                   I0 | I1 << 1 | I2 << 2 | I3 << 3))};
    }
    // The 16 bytes at p in both halves, loaded once.
    static VV_INLINE f32x8 broadcast_pair(const void* p) {
        return {_mm256_broadcast_ps(static_cast<const __m128*>(p))};
    }
    // The 8 bytes at p in all four 8-byte places, loaded once.
    static VV_INLINE f32x8 broadcast8_pair(const void* p) {
        return {_mm256_castpd_ps(_mm256_broadcast_sd(static_cast<const double*>(p)))};
    }
    // Whether the pair is one register, so that moving a half across costs an instruction.
    static constexpr bool pair_is_one_register = true;
    // 32 bytes: at any address (loadu_pair); at a 16-byte aligned one (load_pair, store_pair).
    static VV_INLINE f32x8 loadu_pair(const void* p) { return {_mm256_loadu_ps(static_cast<const float*>(p))}; }
    static VV_INLINE f32x8 load_pair(const void* p) { return loadu_pair(p); }
    static VV_INLINE void store_pair(void* p, f32x8 v) { _mm256_storeu_ps(static_cast<float*>(p), v.v); }
    static VV_INLINE void settle(f32x8& v) { velvane::VELVANE_TIER_NS::settle(v.v); }
    // The second 8 bytes come in as a broadcast load and a blend: no shuffle, which would compete
    // with the other lane moves of a kernel for the one shuffle unit.
    static VV_INLINE f32x8 load8_pair(const void* lo, const void* hi) {
        const __m256 h = _mm256_castpd_ps(_mm256_broadcast_sd(static_cast<const double*>(hi)));
        return {_mm256_blend_ps(_mm256_zextps128_ps256(load8(lo)), h, 0x30)};
    }
#else
    static VV_INLINE f32x8 pair(f32x4 lo, f32x4 hi) { return {lo, hi}; }
    static VV_INLINE f32x8 add(f32x8 a, f32x8 b) { return {add(a.low, b.low), add(a.high, b.high)}; }
    static VV_INLINE f32x8 sub(f32x8 a, f32x8 b) { return {sub(a.low, b.low), sub(a.high, b.high)}; }
    static VV_INLINE f32x8 mul(f32x8 a, f32x8 b) { return {mul(a.low, b.low), mul(a.high, b.high)}; }
    static VV_INLINE f32x8 or_(f32x8 a, f32x8 b) { return {or_(a.low, b.low), or_(a.high, b.high)}; }
    static VV_INLINE f32x8 min(f32x8 a, f32x8 b) { return {min(a.low, b.low), min(a.high, b.high)}; }
    static VV_INLINE f32x8 max(f32x8 a, f32x8 b) { return {max(a.low, b.low), max(a.high, b.high)}; }
    static VV_INLINE f32x8 floor(f32x8 v) { return {floor(v.low), floor(v.high)}; }
    static VV_INLINE f32x8 neq_unordered(f32x8 a, f32x8 b) {
        return {neq_unordered(a.low, b.low), neq_unordered(a.high, b.high)};
    }
    static VV_INLINE f32x8 and_(f32x8 a, f32x8 b) { return {and_(a.low, b.low), and_(a.high, b.high)}; }
    static VV_INLINE f32x8 lt(f32x8 a, f32x8 b) { return {lt(a.low, b.low), lt(a.high, b.high)}; }
    static VV_INLINE f32x8 le(f32x8 a, f32x8 b) { return {le(a.low, b.low), le(a.high, b.high)}; }
    static VV_INLINE f32x8 select(f32x8 mask, f32x8 a, f32x8 b) {
        return {select(mask.low, a.low, b.low), select(mask.high, a.high, b.high)};
    }
    static VV_INLINE bool all_set(f32x8 mask) { return sign_bits(and_(mask.low, mask.high)) == 0xF; }
    // Non-negative floats order as their bit patterns, and every negative one (sign bit set) and
    // every NaN lies above a finite limit's when taken unsigned: one unsigned integer compare,
    // made signed by flipping the sign bits.
    static VV_INLINE f32x8 within(f32x8 v, f32x8 limit) {
        const i32x4 flip = splat_i(int32_t(0x80000000u));
        const auto below = [&](f32x4 a, f32x4 b) VV_INLINE_LAMBDA {
            return as_f(gt_i(xor_i(as_i(b), flip), xor_i(as_i(a), flip)));
        };
        return {below(v.low, limit.low), below(v.high, limit.high)};
    }
    static VV_INLINE f32x8 twice_lo(f32x8 v) { return {interleave_lo(v.low, v.low), interleave_lo(v.high, v.high)}; }
    static VV_INLINE f32x8 twice_hi(f32x8 v) { return {interleave_hi(v.low, v.low), interleave_hi(v.high, v.high)}; }
    static VV_INLINE i32x4_pair as_i(f32x8 v) { return {as_i(v.low), as_i(v.high)}; }
    static VV_INLINE i32x4_pair cvt(f32x8 v) { return {cvt(v.low), cvt(v.high)}; }
    static VV_INLINE i32x4_pair trunc(f32x8 v) { return {trunc(v.low), trunc(v.high)}; }
    static VV_INLINE f32x8 to_float(i32x4_pair v) { return {to_float(v.lo), to_float(v.hi)}; }
    static VV_INLINE f32x8 low_halves(f32x8 a, f32x8 b) {
        return {low_halves(a.low, b.low), low_halves(a.high, b.high)};
    }
    static VV_INLINE f32x8 high_halves(f32x8 a, f32x8 b) {
        return {high_halves(a.low, b.low), high_halves(a.high, b.high)};
    }
    static VV_INLINE f32x8 straddle(f32x8 a, f32x8 b) { return {straddle(a.low, b.low), straddle(a.high, b.high)}; }
    static VV_INLINE f32x8 even_lanes(f32x8 a, f32x8 b) { return {even_lanes(a.low, b.low), even_lanes(a.high, b.high)}; }
    static VV_INLINE f32x8 odd_lanes(f32x8 a, f32x8 b) { return {odd_lanes(a.low, b.low), odd_lanes(a.high, b.high)}; }
    static VV_INLINE f32x8 pair_lows(f32x8 a, f32x8 b) { return {a.low, b.low}; }
    static VV_INLINE f32x8 pair_highs(f32x8 a, f32x8 b) { return {a.high, b.high}; }
    static VV_INLINE f32x8 pair_high_low(f32x8 a, f32x8 b) { return {a.high, b.low}; }
    static VV_INLINE f32x8 pair_low_high(f32x8 a, f32x8 b) { return {a.low, b.high}; }
    template <int I0, int I1, int I2, int I3>
    static VV_INLINE f32x8 pick_halves(f32x8 a, f32x8 b) {
        return {shuffle<(I0 ? 0x0E : 0x04) | (I1 ? 0xE0 : 0x40)>(a.low, b.low),
                shuffle<(I2 ? 0x0E : 0x04) | (I3 ? 0xE0 : 0x40)>(a.high, b.high)};
    }
    static VV_INLINE f32x8 broadcast_pair(const void* p) {
        const f32x4 v = loadu(p);
        return {v, v};
    }
    static VV_INLINE f32x8 broadcast8_pair(const void* p) {
        const f32x4 v = _mm_castpd_ps(_mm_loaddup_pd(static_cast<const double*>(p)));
        return {v, v};
    }
    static constexpr bool pair_is_one_register = false;
    static VV_INLINE f32x8 loadu_pair(const void* p) {
        return {loadu(p), loadu(static_cast<const uint8_t*>(p) + 16)};
    }
    static VV_INLINE f32x8 load_pair(const void* p) { return {load(p), load(static_cast<const uint8_t*>(p) + 16)}; }
    static VV_INLINE void store_pair(void* p, f32x8 v) {
        store(p, v.low);
        store(static_cast<uint8_t*>(p) + 16, v.high);
    }
    // One volatile statement for both halves, as barrier.hpp's settle is for one register.
    static VV_INLINE void settle(f32x8& v) { __asm__ volatile("" : "+x"(v.low), "+x"(v.high)); }
    static VV_INLINE f32x8 load8_pair(const void* lo, const void* hi) { return {load8(lo), load8(hi)}; }
#endif
    template <int Lo, int Hi>
    static VV_INLINE f32x8 broadcast_lanes(f32x4 v) { return pair(broadcast<Lo>(v), broadcast<Hi>(v)); }
    static VV_INLINE void settle(f32x4& v) { velvane::VELVANE_TIER_NS::settle(v); }

    // --- memory ---------------------------------------------------------------------------------
    static VV_INLINE f32x4 load(const void* p) { return _mm_load_ps(static_cast<const float*>(p)); }
    static VV_INLINE i32x4 load_i(const void* p) { return _mm_load_si128(static_cast<const __m128i*>(p)); }
    static VV_INLINE f32x4 loadu(const void* p) { return _mm_loadu_ps(static_cast<const float*>(p)); }
    // 8 bytes into lanes 0-1, lanes 2-3 cleared. The 32-bit build loads them as one double:
    // there a 64-bit integer load is split into two 4-byte loads (movd, then an insert).
    static VV_INLINE f32x4 load8(const void* p) {
#if defined(__i386__)
        return _mm_castpd_ps(_mm_load_sd(static_cast<const double*>(p)));
#else
        return as_f(_mm_loadl_epi64(static_cast<const __m128i*>(p)));
#endif
    }
    static VV_INLINE void store(void* p, f32x4 v) { _mm_store_ps(static_cast<float*>(p), v); }
    static VV_INLINE void storeu(void* p, f32x4 v) { _mm_storeu_ps(static_cast<float*>(p), v); }
    static VV_INLINE void store8(void* p, f32x4 v) { _mm_storel_epi64(static_cast<__m128i*>(p), as_i(v)); }
    // v with lanes 2-3 replaced by the 8 bytes at p.
    static VV_INLINE f32x4 load8_high(f32x4 v, const void* p) {
        return _mm_loadh_pi(v, static_cast<const __m64*>(p));
    }
    static VV_INLINE void store_i(void* p, i32x4 v) { _mm_store_si128(static_cast<__m128i*>(p), v); }
    // The four lanes as integers through memory: one 16-byte store and four 4-byte loads, which
    // the compiler may not fold back into vector-to-integer lane moves (the narrow path on these
    // cores when a group needs sixteen lanes).
    static VV_INLINE void spill_lanes(int32_t (&out)[4], i32x4 v) {
        store_i(out, v);
        __asm__("" : "+m"(out));
    }
    // Lanes 2-3 as one 8-byte store.
    static VV_INLINE void store8_high(void* p, f32x4 v) { _mm_storeh_pi(static_cast<__m64*>(p), v); }
    // 4 bytes into lane 0, lanes 1-3 cleared.
    static VV_INLINE f32x4 load4(const void* p) { return _mm_load_ss(static_cast<const float*>(p)); }

#if !VV_CAP_SSE41_OPERATIONS
    // --- SSE and SSE2 only ---------------------------------------------------------------------
    // rint converts to int32 under the host's rounding mode (floor truncates, whatever the mode).
    static constexpr bool rint_follows_rounding_mode = true;
    static VV_INLINE f32x4 below_2_23(f32x4 v) { return lt(abs(v), splat(8388608.0f)); }
#if defined(__i386__)
    // The 32-bit build forms its constants in registers and has few of them, so it keeps v
    // where the conversion overflowed rather than where |v| >= 2^23: every float from 2^23 up
    // to 2^31 in magnitude is whole and converts exactly, so both give the same bits.
    static VV_INLINE f32x4 overflowed(i32x4 converted) {
        return as_f(eq_i(converted, splat_i(int32_t(0x80000000u))));
    }
    static VV_INLINE f32x4 floor(f32x4 v) {
        const i32x4 t = trunc(v);
        // Truncation rounded a negative fraction up: step down by one (the mask is -1).
        const i32x4 down = add_i(t, as_i(lt(v, to_float(t))));
        return select(overflowed(t), to_float(down), v);
    }
    static VV_INLINE f32x4 rint(f32x4 v) {
        const i32x4 r = cvt(v);
        return select(overflowed(r), to_float(r), v);
    }
#else
    static VV_INLINE f32x4 floor(f32x4 v) {
        i32x4 t = trunc(v);
        // Truncation rounded a negative fraction up: step down by one (the mask is -1).
        t = add_i(t, as_i(lt(v, to_float(t))));
        return select(below_2_23(v), v, to_float(t));
    }
    static VV_INLINE f32x4 rint(f32x4 v) { return select(below_2_23(v), v, to_float(cvt(v))); }
#endif
    // Round half to even for a layer coordinate, bounded by the host's limit (2^23 or more);
    // a rounded lane keeps the sign of its input so that -0.3 gives -0.0.
    static VV_INLINE f32x4 rint_layer(f32x4 v, f32x4 limit) {
        f32x4 sign = and_(v, as_f(splat_i(int32_t(0x80000000u))));
        f32x4 is_zero = eq(v, zero());
        f32x4 small = lt(abs(v), limit);
        f32x4 rounded = or_(to_float(cvt(v)), sign);
        return select(andnot(is_zero, small), v, rounded);
    }
    static VV_INLINE i32x4 min_i(i32x4 a, i32x4 b) { return select_i(lt_i(a, b), b, a); }
    // max(v, 0) without a compare: keep v where its sign bit is clear.
    static VV_INLINE i32x4 max0_i(i32x4 v) { return andnot_i(sign_mask_i(v), v); }
    // (a1, a2, a3, b0): a moved down one lane, b's lane 0 entering lane 3.
    static VV_INLINE f32x4 shift_in(f32x4 a, f32x4 b) {
        const f32x4 t = shuffle<_MM_SHUFFLE(0, 0, 3, 3)>(a, b);  // (a3, a3, b0, b0)
        return shuffle<_MM_SHUFFLE(2, 0, 2, 1)>(a, t);
    }
    // Low 32 bits of each lane's product: the unsigned 32 x 32 -> 64-bit multiply on lanes 0
    // and 2, then on lanes 1 and 3 (the low words do not depend on the signs).
    static VV_INLINE i32x4 mul_lo_i(i32x4 a, i32x4 b) {
        const i32x4 even = _mm_mul_epu32(a, b);
        const i32x4 odd = _mm_mul_epu32(_mm_srli_epi64(a, 32), _mm_srli_epi64(b, 32));
        return _mm_unpacklo_epi32(_mm_shuffle_epi32(even, 0x08), _mm_shuffle_epi32(odd, 0x08));
    }
#else
    // --- SSE4.1's instructions: the rounding instruction, signed integer min/max -------------
    static VV_INLINE f32x4 floor(f32x4 v) { return _mm_round_ps(v, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC); }
    // The rounding instruction names its mode, so rint rounds to nearest whatever MXCSR says.
    static constexpr bool rint_follows_rounding_mode = false;
    static VV_INLINE f32x4 rint(f32x4 v) { return _mm_round_ps(v, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC); }
    static VV_INLINE f32x4 rint_layer(f32x4 v, f32x4) { return rint(v); }
    static VV_INLINE i32x4 min_i(i32x4 a, i32x4 b) { return _mm_min_epi32(a, b); }
    static VV_INLINE i32x4 max0_i(i32x4 v) { return _mm_max_epi32(v, zero_i()); }
    static VV_INLINE i32x4 mul_lo_i(i32x4 a, i32x4 b) { return _mm_mullo_epi32(a, b); }
    static VV_INLINE f32x4 shift_in(f32x4 a, f32x4 b) { return as_f(_mm_alignr_epi8(as_i(b), as_i(a), 4)); }
#endif
};

}  // namespace velvane::VELVANE_TIER_NS
