// Four-sample reads of 3D images with float coordinates: sample i is taken at (x_i, y_i, z_i).
// Each axis is one four-lane vector, so the per-axis arithmetic of the single-sample reads runs
// once for all four samples; only the pixel loads (one 8-byte load per pixel, no run detection
// in 3D) and the clamp-to-border tests are per lane.
//
// The trilinear reads blend every axis, also one whose two corners coincide, and load all 32
// corners (under clamp, every inside corner): a pixel channel holding -0.0 where the
// single-sample read skips the axis comes back as +0.0, and a non-finite weight gives NaN.
#pragma once

#include "access/filter_axis.hpp"

namespace velvane::VELVANE_TIER_NS {

// What a four-sample 3D read returns: plain, samples 0-3; transposed, channels R, G, B, A.
struct read4_3d_samples {
    f32x4 v[4];
};

namespace read4_3d_detail {

using I = isa;

VV_INLINE i32x4 splat_lane0(i32x4 v) { return _mm_shuffle_epi32(v, 0x00); }
VV_INLINE i32x4 splat_lane1(i32x4 v) { return _mm_shuffle_epi32(v, 0x55); }
VV_INLINE i32x4 splat_lane2(i32x4 v) { return _mm_shuffle_epi32(v, 0xAA); }

// Per lane, the address of the start of row y in slice z. The gathers take each index as an
// unsigned 32-bit number times the low 32 bits of the pitch: x86-64 keeps the full 64-bit
// products, the 32-bit build works modulo 2^32. Only indices of pixels inside the image reach
// a load, so both forms give every pixel's exact address.
struct lane_rows {
    uintptr_t at[4];
};

struct pitches {
    i32x4 row, slice;  // low 32 bits of each pitch in every lane
};

VV_INLINE pitches pitches_of(const image_descriptor* d) {
    const i32x4 both = I::load_i(&d->row_pitch);  // bytes 32-47: row_pitch, slice_pitch
    return {splat_lane0(both), splat_lane2(both)};
}

#if defined(__x86_64__)
// index x pitch as 64-bit products: lanes 0-1 in lo, lanes 2-3 in hi.
struct scaled {
    i32x4 lo, hi;
};
VV_INLINE scaled scale(i32x4 index, i32x4 pitch) {
    const i32x4 even = _mm_mul_epu32(index, pitch);
    const i32x4 odd = _mm_mul_epu32(_mm_srli_epi64(index, 32), pitch);
    return {_mm_unpacklo_epi64(even, odd), _mm_unpackhi_epi64(even, odd)};
}
VV_INLINE scaled offset_by(scaled a, const void* base) {
    const i32x4 b = _mm_set1_epi64x(int64_t(uintptr_t(base)));
    return {_mm_add_epi64(a.lo, b), _mm_add_epi64(a.hi, b)};
}
VV_INLINE lane_rows rows_of(scaled y, scaled z) {
    lane_rows r;
    _mm_storeu_si128(reinterpret_cast<__m128i*>(&r.at[0]), _mm_add_epi64(y.lo, z.lo));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(&r.at[2]), _mm_add_epi64(y.hi, z.hi));
    return r;
}
#else
struct scaled {
    i32x4 v;
};
VV_INLINE scaled scale(i32x4 index, i32x4 pitch) { return {I::mul_lo_i(index, pitch)}; }
VV_INLINE scaled offset_by(scaled a, const void* base) {
    return {I::add_i(a.v, I::splat_i(int32_t(uintptr_t(base))))};
}
VV_INLINE lane_rows rows_of(scaled y, scaled z) {
    lane_rows r;
    _mm_storeu_si128(reinterpret_cast<__m128i*>(&r.at[0]), I::add_i(y.v, z.v));
    return r;
}
#endif

// The x indices of four lanes, each sign-extended to a byte offset 8x.
struct lane_columns {
    intptr_t at[4];
};
VV_INLINE lane_columns columns_of(i32x4 x) {
    alignas(16) int32_t i[4];
    I::store(i, I::as_f(x));
    return {{intptr_t(i[0]) * 8, intptr_t(i[1]) * 8, intptr_t(i[2]) * 8, intptr_t(i[3]) * 8}};
}

VV_INLINE const uint8_t* pixel_at(const lane_rows& rows, const lane_columns& cols, int lane) {
    return reinterpret_cast<const uint8_t*>(rows.at[lane] + uintptr_t(cols.at[lane]));
}

// Two pixels side by side, (R0, G0, R1, G1), one 8-byte load each; a skipped pixel is loaded
// from nowhere and reads as (0, 0). Two pairs make the R and G vectors of four lanes.
VV_INLINE f32x4 pixel_pair(const uint8_t* first, const uint8_t* second, bool skip_first, bool skip_second) {
    f32x4 v = skip_first ? I::zero() : I::load8(first);
    if (!skip_second) v = _mm_loadh_pi(v, reinterpret_cast<const __m64*>(second));
    return v;
}
struct channels_rg {
    f32x4 r, g;
};
VV_INLINE channels_rg split_rg(f32x4 p01, f32x4 p23) {
    // p01 = (R0, G0, R1, G1), p23 = (R2, G2, R3, G3).
    return {_mm_shuffle_ps(p01, p23, 0x88), _mm_shuffle_ps(p01, p23, 0xDD)};
}

// A sample from a pixel, or (0, 0, 0, 0) without a load.
VV_INLINE f32x4 sample_or_border(const uint8_t* p, bool outside) {
    return outside ? border_colour() : widen_pixel(p);
}

// Two 16-byte values blended side by side: one 256-bit value in the AVX tier, two 16-byte
// values elsewhere. Each lane sees the same single-precision operations either way.
#if defined(VELVANE_TIER_AVX10)
struct duo {
    __m256 v;
    static VV_INLINE duo of(f32x4 lo, f32x4 hi) {
        return {_mm256_insertf128_ps(_mm256_castps128_ps256(lo), hi, 1)};
    }
    VV_INLINE f32x4 lo() const { return _mm256_castps256_ps128(v); }
    VV_INLINE f32x4 hi() const { return _mm256_extractf128_ps(v, 1); }
};
VV_INLINE duo lerp(duo p, duo q, duo t) { return {_mm256_add_ps(p.v, _mm256_mul_ps(t.v, _mm256_sub_ps(q.v, p.v)))}; }
#else
struct duo {
    f32x4 a, b;
    static VV_INLINE duo of(f32x4 lo, f32x4 hi) { return {lo, hi}; }
    VV_INLINE f32x4 lo() const { return a; }
    VV_INLINE f32x4 hi() const { return b; }
};
VV_INLINE duo lerp(duo p, duo q, duo t) {
    return {velvane::VELVANE_TIER_NS::lerp(p.a, q.a, t.a), velvane::VELVANE_TIER_NS::lerp(p.b, q.b, t.b)};
}
#endif

// The seven blends of one sample (or channel pair): x within each row, then y within each slice,
// then z; `corner(a, b, c)` is c_abc, at x index a, y index b, z index c.
template <class Corner>
VV_INLINE duo blend_corners(Corner corner, duo tx, duo ty, duo tz) {
    const duo x00 = lerp(corner(0, 0, 0), corner(1, 0, 0), tx);
    const duo x10 = lerp(corner(0, 1, 0), corner(1, 1, 0), tx);
    const duo y0 = lerp(x00, x10, ty);
    const duo x01 = lerp(corner(0, 0, 1), corner(1, 0, 1), tx);
    const duo x11 = lerp(corner(0, 1, 1), corner(1, 1, 1), tx);
    const duo y1 = lerp(x01, x11, ty);
    return lerp(y0, y1, tz);
}

VV_INLINE f32x4 broadcast_lane(f32x4 v, int lane) {
    switch (lane) {
    case 0: return I::broadcast0(v);
    case 1: return I::broadcast1(v);
    case 2: return I::broadcast2(v);
    default: return _mm_shuffle_ps(v, v, 0xFF);
    }
}

// One axis of a trilinear read on four lanes: weight and the corner indices after the fix-up.
// Under clamp_none and the repeat modes the indices are then pinned into [0, max_index]: every
// index the caller's obligations allow is there already, so only calls outside them change,
// and none of those can load outside the image. clamp marks and clamp_edge clamps by itself.
template <class S>
VV_INLINE corner_pair trilinear_axis(f32x4 c, f32x4 w, i32x4 m) {
    corner_pair p = corner_index(pixel_coord<S>(c, w));
    index_fixup<S::mode>(p.i0, p.i1, m);
    index_guard<S::mode>(p.i0, p.i1, m);
    return p;
}

}  // namespace read4_3d_detail

// Nearest reads: one pixel per sample, or under clamp (0, 0, 0, 0) for a lane outside the image.
template <class S, pixel_layout L>
VV_INLINE read4_3d_samples read4_3d_nearest(const image_descriptor* d, f32x4 x, f32x4 y, f32x4 z) {
    using namespace read4_3d_detail;
    const f32x4 e = load_extent(d);
    const nearest_indices nx = nearest_index<S>(pixel_coord<S>(x, I::broadcast0(e)), I::broadcast0(e));
    const nearest_indices ny = nearest_index<S>(pixel_coord<S>(y, I::broadcast1(e)), I::broadcast1(e));
    const nearest_indices nz = nearest_index<S>(pixel_coord<S>(z, I::broadcast2(e)), I::broadcast2(e));
    const pitches pt = pitches_of(d);
    const lane_rows rows = rows_of(scale(ny.index, pt.row), offset_by(scale(nz.index, pt.slice), d->pixel_base));
    const lane_columns cols = columns_of(nx.index);
    const uint8_t* p[4] = {pixel_at(rows, cols, 0), pixel_at(rows, cols, 1), pixel_at(rows, cols, 2),
                           pixel_at(rows, cols, 3)};

    int outside = 0;
    if constexpr (S::mode == address::clamp) outside = nx.outside_lanes | ny.outside_lanes | nz.outside_lanes;

    read4_3d_samples out;
    if constexpr (L == pixel_layout::plain) {
        if (__builtin_expect(outside == 0, 1)) {
            for (int i = 0; i < 4; ++i) out.v[i] = widen_pixel(p[i]);
        } else {
            // Lanes in order; an outside lane touches no memory.
            for (int i = 0; i < 4; ++i) out.v[i] = sample_or_border(p[i], (outside >> i) & 1);
        }
    } else {
        f32x4 p01, p23, alpha = I::splat(1.0f);
        if (__builtin_expect(outside == 0, 1)) {
            p01 = pixel_pair(p[0], p[1], false, false);
            p23 = pixel_pair(p[2], p[3], false, false);
        } else {
            p01 = pixel_pair(p[0], p[1], outside & 1, outside & 2);
            p23 = pixel_pair(p[2], p[3], outside & 4, outside & 8);
            const i32x4 lane_bit = _mm_setr_epi32(1, 2, 4, 8);
            const i32x4 out_mask = I::eq_i(I::and_i(I::splat_i(outside), lane_bit), lane_bit);
            alpha = I::andnot(I::as_f(out_mask), alpha);
        }
        const channels_rg rg = split_rg(p01, p23);
        out.v[0] = rg.r;
        out.v[1] = rg.g;
        out.v[2] = I::zero();
        out.v[3] = alpha;
    }
    return out;
}

// Trilinear reads: eight corners per sample, blended x, then y, then z, with no axis skipped.
// Under clamp a corner with a negative index on any axis is (0, 0, 0, 0) and is never loaded;
// each of the 32 lane tests guards its own load. The other modes load all 32 corners.
template <class S, pixel_layout L>
VV_INLINE read4_3d_samples read4_3d_trilinear(const image_descriptor* d, f32x4 x, f32x4 y, f32x4 z) {
    using namespace read4_3d_detail;
    const f32x4 e = reads_extent<S> ? load_extent(d) : I::zero();
    // clamp_none reads max_index only for the memory guard; the host fills it for every image.
    const i32x4 m = load_max_index(d);
    const corner_pair ax = trilinear_axis<S>(x, I::broadcast0(e), splat_lane0(m));
    const corner_pair ay = trilinear_axis<S>(y, I::broadcast1(e), splat_lane1(m));
    const corner_pair az = trilinear_axis<S>(z, I::broadcast2(e), splat_lane2(m));

    const pitches pt = pitches_of(d);
    const scaled y0 = scale(ay.i0, pt.row), y1 = scale(ay.i1, pt.row);
    const scaled z0 = offset_by(scale(az.i0, pt.slice), d->pixel_base);
    const scaled z1 = offset_by(scale(az.i1, pt.slice), d->pixel_base);
    // rows[b][c]: row y_b of slice z_c, per lane.
    const lane_rows rows[2][2] = {{rows_of(y0, z0), rows_of(y0, z1)}, {rows_of(y1, z0), rows_of(y1, z1)}};
    const lane_columns cols[2] = {columns_of(ax.i0), columns_of(ax.i1)};

    // Outside masks of the eight corners, bit i for lane i: the sign of x_a | y_b | z_c.
    constexpr bool border = S::mode == address::clamp;
    i32x4 out_v[2][2][2] = {};
    int out[2][2][2] = {};
    if constexpr (border) {
        const i32x4 xi[2] = {ax.i0, ax.i1}, yi[2] = {ay.i0, ay.i1}, zi[2] = {az.i0, az.i1};
        for (int a = 0; a < 2; ++a)
            for (int b = 0; b < 2; ++b)
                for (int c = 0; c < 2; ++c) {
                    out_v[a][b][c] = _mm_srai_epi32(I::or_i(xi[a], I::or_i(yi[b], zi[c])), 31);
                    out[a][b][c] = I::sign_bits_i(out_v[a][b][c]);
                }
    }
    const auto pixel = [&](int a, int b, int c, int lane) VV_INLINE_LAMBDA {
        return pixel_at(rows[b][c], cols[a], lane);
    };
    const auto skipped = [&](int a, int b, int c, int lane) VV_INLINE_LAMBDA {
        return border && ((out[a][b][c] >> lane) & 1);
    };

    read4_3d_samples result;
    if constexpr (L == pixel_layout::plain) {
        // Samples 0 and 1 blended together, then samples 2 and 3; each half's weights come
        // from its own lane.
        for (int pair = 0; pair < 2; ++pair) {
            const int lo = 2 * pair, hi = lo + 1;
            const auto corner = [&](int a, int b, int c) VV_INLINE_LAMBDA {
                return duo::of(sample_or_border(pixel(a, b, c, lo), skipped(a, b, c, lo)),
                               sample_or_border(pixel(a, b, c, hi), skipped(a, b, c, hi)));
            };
            const auto weight = [&](f32x4 t) VV_INLINE_LAMBDA {
                return duo::of(broadcast_lane(t, lo), broadcast_lane(t, hi));
            };
            const duo s = blend_corners(corner, weight(ax.t), weight(ay.t), weight(az.t));
            result.v[lo] = s.lo();
            result.v[hi] = s.hi();
        }
    } else {
        // Channel vectors: R with G (from the loads), B with A (0.0, and 1.0 or 0.0 for a border
        // corner); the weight vectors apply lane by lane to both halves.
        const auto rg_corner = [&](int a, int b, int c) VV_INLINE_LAMBDA {
            const channels_rg rg = split_rg(
                pixel_pair(pixel(a, b, c, 0), pixel(a, b, c, 1), skipped(a, b, c, 0), skipped(a, b, c, 1)),
                pixel_pair(pixel(a, b, c, 2), pixel(a, b, c, 3), skipped(a, b, c, 2), skipped(a, b, c, 3)));
            return duo::of(rg.r, rg.g);
        };
        const auto ba_corner = [&](int a, int b, int c) VV_INLINE_LAMBDA {
            const f32x4 one = I::splat(1.0f);
            return duo::of(I::zero(), border ? I::andnot(I::as_f(out_v[a][b][c]), one) : one);
        };
        const duo tx = duo::of(ax.t, ax.t), ty = duo::of(ay.t, ay.t), tz = duo::of(az.t, az.t);
        const duo rg = blend_corners(rg_corner, tx, ty, tz);
        const duo ba = blend_corners(ba_corner, tx, ty, tz);
        result.v[0] = rg.lo();
        result.v[1] = rg.hi();
        result.v[2] = ba.lo();
        result.v[3] = ba.hi();
    }
    return result;
}

template <class S, pixel_layout L>
VV_INLINE read4_3d_samples read4_3d(const image_descriptor* d, f32x4 x, f32x4 y, f32x4 z) {
    if constexpr (S::linear) {
        return read4_3d_trilinear<S, L>(d, x, y, z);
    } else {
        return read4_3d_nearest<S, L>(d, x, y, z);
    }
}

}  // namespace velvane::VELVANE_TIER_NS
