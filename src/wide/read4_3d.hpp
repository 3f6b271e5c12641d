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

namespace read4_3d_detail {

using I = isa;

// Per lane, the address of the start of row y in slice z: each index taken as an unsigned
// 32-bit number times the low 32 bits of the pitch (scale_index()). Only indices of pixels
// inside the image reach a load, so this gives every pixel's exact address.
VV_INLINE lane_offsets rows_of(addrx4 y, addrx4 z) { return lane_sum(y, z); }

VV_INLINE const uint8_t* pixel_at(const lane_offsets& rows, const lane_offsets& cols, int lane) {
    return reinterpret_cast<const uint8_t*>(rows.at[lane] + cols.at[lane]);
}

// Two pixels side by side, (R0, G0, R1, G1), one 8-byte load each; a skipped pixel is loaded
// from nowhere and reads as (0, 0). Two pairs make the R and G vectors of four lanes.
VV_INLINE f32x4 pixel_pair(const uint8_t* first, const uint8_t* second, bool skip_first, bool skip_second) {
    f32x4 v = skip_first ? I::zero() : I::load8(first);
    if (!skip_second) v = I::load8_high(v, second);
    return v;
}

// A sample from a pixel, or (0, 0, 0, 0) without a load.
VV_INLINE f32x4 sample_or_border(const uint8_t* p, bool outside) {
    return outside ? border_colour() : widen_pixel(p);
}

// The seven blends of one sample (or channel pair): x within each row, then y within each slice,
// then z; `corner(a, b, c)` is c_abc, at x index a, y index b, z index c.
template <class Corner>
VV_INLINE f32x8 blend_corners(Corner corner, f32x8 tx, f32x8 ty, f32x8 tz) {
    const f32x8 x00 = lerp(corner(0, 0, 0), corner(1, 0, 0), tx);
    const f32x8 x10 = lerp(corner(0, 1, 0), corner(1, 1, 0), tx);
    const f32x8 y0 = lerp(x00, x10, ty);
    const f32x8 x01 = lerp(corner(0, 0, 1), corner(1, 0, 1), tx);
    const f32x8 x11 = lerp(corner(0, 1, 1), corner(1, 1, 1), tx);
    const f32x8 y1 = lerp(x01, x11, ty);
    return lerp(y0, y1, tz);
}

}  // namespace read4_3d_detail

// Nearest reads: one pixel per sample, or under clamp (0, 0, 0, 0) for a lane outside the image.
template <class S, pixel_layout L>
VV_INLINE four_samples read4_3d_nearest(const image_descriptor* d, f32x4 x, f32x4 y, f32x4 z) {
    using namespace read4_3d_detail;
    const f32x4 e = load_extent(d);
    const nearest_indices nx = nearest_index<S>(pixel_coord<S>(x, I::broadcast0(e)), I::broadcast0(e));
    const nearest_indices ny = nearest_index<S>(pixel_coord<S>(y, I::broadcast1(e)), I::broadcast1(e));
    const nearest_indices nz = nearest_index<S>(pixel_coord<S>(z, I::broadcast2(e)), I::broadcast2(e));
    const lane_pitches pt = load_pitches(d);
    const lane_offsets rows =
        rows_of(scale_index(ny.index, pt.row), add_base(scale_index(nz.index, pt.slice), d->pixel_base));
    const lane_offsets cols = column_offsets(nx.index);
    const uint8_t* p[4] = {pixel_at(rows, cols, 0), pixel_at(rows, cols, 1), pixel_at(rows, cols, 2),
                           pixel_at(rows, cols, 3)};

    int outside = 0;
    if constexpr (S::mode == address::clamp) outside = nx.outside_lanes | ny.outside_lanes | nz.outside_lanes;

    four_samples out;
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
            const i32x4 lane_bit = I::lane_bits();
            const i32x4 out_mask = I::eq_i(I::and_i(I::splat_i(outside), lane_bit), lane_bit);
            alpha = I::andnot(I::as_f(out_mask), alpha);
        }
        const channels rg = split_channels(p01, p23);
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
VV_INLINE four_samples read4_3d_trilinear(const image_descriptor* d, f32x4 x, f32x4 y, f32x4 z) {
    using namespace read4_3d_detail;
    const f32x4 e = reads_extent<S> ? load_extent(d) : I::zero();
    // clamp_none reads max_index only for the memory guard; the host fills it for every image.
    const i32x4 m = load_max_index(d);
    // Every axis blended: the collapsed lanes are not looked at.
    const axis_corners ax = axis_corners_of<S>(x, I::broadcast0(e), I::broadcast_i<0>(m));
    const axis_corners ay = axis_corners_of<S>(y, I::broadcast1(e), I::broadcast_i<1>(m));
    const axis_corners az = axis_corners_of<S>(z, I::broadcast2(e), I::broadcast_i<2>(m));

    const lane_pitches pt = load_pitches(d);
    const addrx4 y0 = scale_index(ay.i0, pt.row), y1 = scale_index(ay.i1, pt.row);
    const addrx4 z0 = add_base(scale_index(az.i0, pt.slice), d->pixel_base);
    const addrx4 z1 = add_base(scale_index(az.i1, pt.slice), d->pixel_base);
    // rows[b][c]: row y_b of slice z_c, per lane.
    const lane_offsets rows[2][2] = {{rows_of(y0, z0), rows_of(y0, z1)}, {rows_of(y1, z0), rows_of(y1, z1)}};
    const lane_offsets cols[2] = {column_offsets(ax.i0), column_offsets(ax.i1)};

    // Outside masks of the eight corners, bit i for lane i: the sign of x_a | y_b | z_c.
    constexpr bool border = S::mode == address::clamp;
    i32x4 out_v[2][2][2] = {};
    int out[2][2][2] = {};
    if constexpr (border) {
        const i32x4 xi[2] = {ax.i0, ax.i1}, yi[2] = {ay.i0, ay.i1}, zi[2] = {az.i0, az.i1};
        for (int a = 0; a < 2; ++a)
            for (int b = 0; b < 2; ++b)
                for (int c = 0; c < 2; ++c) {
                    out_v[a][b][c] = I::sign_mask_i(I::or_i(xi[a], I::or_i(yi[b], zi[c])));
                    out[a][b][c] = I::sign_bits_i(out_v[a][b][c]);
                }
    }
    const auto pixel = [&](int a, int b, int c, int lane) VV_INLINE_LAMBDA {
        return pixel_at(rows[b][c], cols[a], lane);
    };
    const auto skipped = [&](int a, int b, int c, int lane) VV_INLINE_LAMBDA {
        return border && ((out[a][b][c] >> lane) & 1);
    };

    four_samples result;
    if constexpr (L == pixel_layout::plain) {
        // Samples 0 and 1 blended together, then samples 2 and 3; each half's weights come
        // from its own lane.
        for (int pair = 0; pair < 2; ++pair) {
            const int lo = 2 * pair, hi = lo + 1;
            const auto corner = [&](int a, int b, int c) VV_INLINE_LAMBDA {
                return I::pair(sample_or_border(pixel(a, b, c, lo), skipped(a, b, c, lo)),
                               sample_or_border(pixel(a, b, c, hi), skipped(a, b, c, hi)));
            };
            const auto weight = [&](f32x4 t) VV_INLINE_LAMBDA {
                return I::pair(I::broadcast_at(t, lo), I::broadcast_at(t, hi));
            };
            const f32x8 s = blend_corners(corner, weight(ax.t), weight(ay.t), weight(az.t));
            result.v[lo] = s.lo();
            result.v[hi] = s.hi();
        }
    } else {
        // Channel vectors: R with G (from the loads), B with A (0.0, and 1.0 or 0.0 for a border
        // corner); the weight vectors apply lane by lane to both halves.
        const auto rg_corner = [&](int a, int b, int c) VV_INLINE_LAMBDA {
            const channels rg = split_channels(
                pixel_pair(pixel(a, b, c, 0), pixel(a, b, c, 1), skipped(a, b, c, 0), skipped(a, b, c, 1)),
                pixel_pair(pixel(a, b, c, 2), pixel(a, b, c, 3), skipped(a, b, c, 2), skipped(a, b, c, 3)));
            return I::pair(rg.r, rg.g);
        };
        const auto ba_corner = [&](int a, int b, int c) VV_INLINE_LAMBDA {
            const f32x4 one = I::splat(1.0f);
            return I::pair(I::zero(), border ? I::andnot(I::as_f(out_v[a][b][c]), one) : one);
        };
        const f32x8 tx = I::pair(ax.t, ax.t), ty = I::pair(ay.t, ay.t), tz = I::pair(az.t, az.t);
        const f32x8 rg = blend_corners(rg_corner, tx, ty, tz);
        const f32x8 ba = blend_corners(ba_corner, tx, ty, tz);
        result.v[0] = rg.lo();
        result.v[1] = rg.hi();
        result.v[2] = ba.lo();
        result.v[3] = ba.hi();
    }
    return result;
}

template <class S, pixel_layout L>
VV_INLINE four_samples read4_3d(const image_descriptor* d, f32x4 x, f32x4 y, f32x4 z) {
    if constexpr (S::linear) {
        return read4_3d_trilinear<S, L>(d, x, y, z);
    } else {
        return read4_3d_nearest<S, L>(d, x, y, z);
    }
}

}  // namespace velvane::VELVANE_TIER_NS
