// The tier primitives: everything above this header is written once against `isa`.
//
// Conventions shared by all tiers:
// - min(a, b) is a when a < b, else b; max(a, b) is a when a > b, else b. So a NaN operand or a
//   pair of zeros yields b, and the operand order at every call site is deliberate.
// - trunc and cvt give INT32_MIN (0x80000000) for NaN, infinities and out-of-range values.
// - floor and rint are exact for every finite value; the SSE3 tier builds them from 32-bit
//   conversions below 2^23 and keeps larger magnitudes, which are whole, as they are.
#pragma once

#include <immintrin.h>
#include <stdint.h>

#include "simd/tier.hpp"

namespace velvane::VELVANE_TIER_NS {

using f32x4 = __m128;
using i32x4 = __m128i;

struct isa {
    // --- constants and casts -------------------------------------------------------------
    static VV_INLINE f32x4 splat(float v) { return _mm_set1_ps(v); }
    static VV_INLINE i32x4 splat_i(int32_t v) { return _mm_set1_epi32(v); }
    static VV_INLINE f32x4 zero() { return _mm_setzero_ps(); }
    static VV_INLINE i32x4 zero_i() { return _mm_setzero_si128(); }
    static VV_INLINE f32x4 as_f(i32x4 v) { return _mm_castsi128_ps(v); }
    static VV_INLINE i32x4 as_i(f32x4 v) { return _mm_castps_si128(v); }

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
    static VV_INLINE f32x4 broadcast(f32x4 v) { return _mm_shuffle_ps(v, v, K * 0x55); }
    template <int K>
    static VV_INLINE i32x4 broadcast_i(i32x4 v) { return _mm_shuffle_epi32(v, K * 0x55); }
    static VV_INLINE int32_t lane0(i32x4 v) { return lane<0>(v); }
    static VV_INLINE int32_t lane1(i32x4 v) { return lane<1>(v); }
    static VV_INLINE int32_t lane2(i32x4 v) { return lane<2>(v); }
    static VV_INLINE f32x4 broadcast0(f32x4 v) { return broadcast<0>(v); }
    static VV_INLINE f32x4 broadcast1(f32x4 v) { return broadcast<1>(v); }
    static VV_INLINE f32x4 broadcast2(f32x4 v) { return broadcast<2>(v); }
    // Lanes (a[i], a[j], b[k], b[l]) with the selector packed as _MM_SHUFFLE(l, k, j, i).
    template <int Selector>
    static VV_INLINE f32x4 shuffle(f32x4 a, f32x4 b) { return _mm_shuffle_ps(a, b, Selector); }
    // (a0, b0, a1, b1) and (a2, b2, a3, b3): two channel vectors interleaved into pixel pairs.
    static VV_INLINE f32x4 interleave_lo(f32x4 a, f32x4 b) { return _mm_unpacklo_ps(a, b); }
    static VV_INLINE f32x4 interleave_hi(f32x4 a, f32x4 b) { return _mm_unpackhi_ps(a, b); }
    // 64-bit halves: (a0, a1, b0, b1) and (a2, a3, b2, b3); bits are moved, never computed.
    static VV_INLINE f32x4 low_halves(f32x4 a, f32x4 b) { return _mm_movelh_ps(a, b); }
    static VV_INLINE f32x4 high_halves(f32x4 a, f32x4 b) { return _mm_movehl_ps(b, a); }

    // --- memory ---------------------------------------------------------------------------------
    static VV_INLINE f32x4 load(const void* p) { return _mm_load_ps(static_cast<const float*>(p)); }
    static VV_INLINE i32x4 load_i(const void* p) { return _mm_load_si128(static_cast<const __m128i*>(p)); }
    static VV_INLINE f32x4 loadu(const void* p) { return _mm_loadu_ps(static_cast<const float*>(p)); }
    // 8 bytes into lanes 0-1, lanes 2-3 cleared.
    static VV_INLINE f32x4 load8(const void* p) {
        return as_f(_mm_loadl_epi64(static_cast<const __m128i*>(p)));
    }
    static VV_INLINE void store(void* p, f32x4 v) { _mm_store_ps(static_cast<float*>(p), v); }
    static VV_INLINE void storeu(void* p, f32x4 v) { _mm_storeu_ps(static_cast<float*>(p), v); }
    static VV_INLINE void store8(void* p, f32x4 v) { _mm_storel_epi64(static_cast<__m128i*>(p), as_i(v)); }
    // Lanes 2-3 as one 8-byte store.
    static VV_INLINE void store8_high(void* p, f32x4 v) { _mm_storeh_pi(static_cast<__m64*>(p), v); }
    // 4 bytes into lane 0, lanes 1-3 cleared.
    static VV_INLINE f32x4 load4(const void* p) { return _mm_load_ss(static_cast<const float*>(p)); }

#if defined(VELVANE_TIER_SSE3)
    // --- SSE3 tier: SSE and SSE2 only --------------------------------------------------------
    static VV_INLINE f32x4 below_2_23(f32x4 v) { return lt(abs(v), splat(8388608.0f)); }
    static VV_INLINE f32x4 floor(f32x4 v) {
        i32x4 t = trunc(v);
        // Truncation rounded a negative fraction up: step down by one (the mask is -1).
        t = add_i(t, as_i(lt(v, to_float(t))));
        return select(below_2_23(v), v, to_float(t));
    }
    static VV_INLINE f32x4 rint(f32x4 v) { return select(below_2_23(v), v, to_float(cvt(v))); }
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
    static VV_INLINE i32x4 max_i(i32x4 a, i32x4 b) { return select_i(gt_i(a, b), b, a); }
    // max(v, 0) without a compare: keep v where its sign bit is clear.
    static VV_INLINE i32x4 max0_i(i32x4 v) { return andnot_i(_mm_srai_epi32(v, 31), v); }
    // Low 32 bits of each lane's product: the unsigned 32 x 32 -> 64-bit multiply on lanes 0
    // and 2, then on lanes 1 and 3 (the low words do not depend on the signs).
    static VV_INLINE i32x4 mul_lo_i(i32x4 a, i32x4 b) {
        const i32x4 even = _mm_mul_epu32(a, b);
        const i32x4 odd = _mm_mul_epu32(_mm_srli_epi64(a, 32), _mm_srli_epi64(b, 32));
        return _mm_unpacklo_epi32(_mm_shuffle_epi32(even, 0x08), _mm_shuffle_epi32(odd, 0x08));
    }
#else
    // --- SSE4.1 and AVX tiers: the rounding instruction, signed integer min/max -----------
    static VV_INLINE f32x4 floor(f32x4 v) { return _mm_round_ps(v, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC); }
    static VV_INLINE f32x4 rint(f32x4 v) { return _mm_round_ps(v, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC); }
    static VV_INLINE f32x4 rint_layer(f32x4 v, f32x4) { return rint(v); }
    static VV_INLINE i32x4 min_i(i32x4 a, i32x4 b) { return _mm_min_epi32(a, b); }
    static VV_INLINE i32x4 max_i(i32x4 a, i32x4 b) { return _mm_max_epi32(a, b); }
    static VV_INLINE i32x4 max0_i(i32x4 v) { return _mm_max_epi32(v, zero_i()); }
    static VV_INLINE i32x4 mul_lo_i(i32x4 a, i32x4 b) { return _mm_mullo_epi32(a, b); }
#endif
};

}  // namespace velvane::VELVANE_TIER_NS
