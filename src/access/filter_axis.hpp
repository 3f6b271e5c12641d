// Per-axis arithmetic of the filtered reads, shared by the bilinear, trilinear and array reads:
// the two corner indices and the weight of each axis, the fix-up of each address mode, the lane
// masks the reads branch on, the blend, and the fetch of one row of corners.
// All axes are computed at once on one vector; lanes an image kind does not use are computed
// and never tested (callers mask the lane bits they own).
#pragma once

#include "access/axis.hpp"

namespace velvane::VELVANE_TIER_NS {

// Lane bits of the image axes.
constexpr int lane_x = 0b001, lane_y = 0b010, lane_z = 0b100;

// The corners of four lanes (F = f32x4, I32 = i32x4) or of eight (f32x8, i32x4_pair).
template <class F, class I32>
struct corner_lanes {
    F t;         // weight: the share of the second corner
    I32 i0, i1;  // first and second index, before the fix-up
};
using corners_x4 = corner_lanes<f32x4, i32x4>;

// i + 1 in the lanes where `mask` is set (all ones, -1: subtracting it adds one), i elsewhere.
VV_INLINE i32x4 plus_one_where(i32x4 i, i32x4 mask) { return isa::sub_i(i, mask); }
VV_INLINE i32x4_pair plus_one_where(i32x4_pair i, i32x4_pair mask) {
    return {plus_one_where(i.lo, mask.lo), plus_one_where(i.hi, mask.hi)};
}

// u' = u + (-0.5) measures from the first pixel centre. A position exactly on a centre (u'
// whole) gets i1 = i0 and t = 0; NaN compares unequal and gets i1 = i0 + 1.
template <class F>
VV_INLINE auto corner_index(F u) {
    using I = isa;
    const F up = I::add(u, every_lane<F>(-0.5f));
    const F f = I::floor(up);
    using I32 = decltype(I::cvt(f));
    const I32 i0 = I::cvt(f);
    return corner_lanes<F, I32>{I::sub(up, f), i0, plus_one_where(i0, I::as_i(I::neq_unordered(up, f)))};
}

// The address mode's adjustment of each index; m is max_index, compared as signed.
template <address A>
VV_INLINE void index_fixup(i32x4& i0, i32x4& i1, i32x4 m) {
    using I = isa;
    if constexpr (A == address::clamp) {
        // Above the last pixel becomes -1 (the all-ones mask); negatives stay as they are.
        i0 = I::or_i(i0, I::gt_i(i0, m));
        i1 = I::or_i(i1, I::gt_i(i1, m));
    } else if constexpr (A == address::edge) {
        // i0 is also at most m: the same as i0 wherever i0 is in range; on an axis of 2^23
        // pixels or more u + (-0.5) can round up to w, putting i0 past the last pixel, and this
        // pins it to m, collapsing the pair onto the edge pixel. Where SSE4.1's min is missing,
        // min(i0, i1) comes cheaper: as i1 <= i0 + 1, it is i1 - 1 where i1 > i0, else i1.
        i1 = I::min_i(i1, m);
        if constexpr (caps.sse41_operations) i0 = I::min_i(I::max0_i(i0), m);
        else i0 = I::add_i(i1, I::gt_i(i1, I::max0_i(i0)));
    } else if constexpr (A == address::mirrored) {
        i0 = I::max0_i(i0);
        i1 = I::min_i(i1, m);
    } else if constexpr (A == address::repeat) {
        const i32x4 width = I::add_i(m, I::splat_i(1));
        // Both tests of i1 look at the unadjusted value.
        const i32x4 i1_low = I::lt_i(i1, I::zero_i()), i1_high = I::gt_i(i1, m);
        i0 = I::add_i(i0, I::and_i(width, I::lt_i(i0, I::zero_i())));
        i1 = I::sub_i(I::add_i(i1, I::and_i(width, i1_low)), I::and_i(width, i1_high));
    }
}

// Memory guard for the modes whose indices the caller's obligations confine (clamp_none inside
// [0.5, w - 0.5], the repeat modes for finite coordinates): pins both indices into [0, m].
// Every index those obligations allow is already there, so only calls outside them change.
// clamp and clamp_edge need nothing: their indices are in range (or marked) for every input.
template <address A>
VV_INLINE void index_guard(i32x4& i0, i32x4& i1, i32x4 m) {
    using I = isa;
    if constexpr (A == address::none || A == address::repeat) {
        i0 = I::max0_i(I::min_i(i0, m));
        i1 = I::max0_i(I::min_i(i1, m));
    } else if constexpr (A == address::mirrored) {
        // The fix-up already raised i0 and lowered i1.
        i0 = I::min_i(i0, m);
        i1 = I::max0_i(i1);
    }
}

template <class S>
constexpr bool reads_extent = S::normalized || S::address_mode == address::edge;

// The corners of every lane of one coordinate vector: the weight, both indices after the fix-up
// and the memory guard, and the lanes that collapse after the fix-up (lane i in bit i).
struct axis_corners {
    f32x4 t;
    i32x4 i0, i1;
    int collapsed;  // i0 == i1 after the fix-up: the axis is not blended
};

// Corner set-up of coordinates c under sampler S: u from the address mode (w the extent in the
// lanes that use it), corners, fix-up against m (max_index in the same lanes), then the guard.
// Single-sample reads pass all axes in one vector; four-sample and span reads one axis per
// vector, broadcast.
template <class S>
VV_INLINE axis_corners axis_corners_of(f32x4 c, f32x4 w, i32x4 m) {
    corners_x4 p = corner_index(pixel_coord<S>(c, w));
    index_fixup<S::address_mode>(p.i0, p.i1, m);
    const int collapsed = isa::sign_bits_i(isa::eq_i(p.i0, p.i1));
    index_guard<S::address_mode>(p.i0, p.i1, m);
    return {p.t, p.i0, p.i1, collapsed};
}

// The corners of four positions on both axes, from eight lanes: x in the low four, y in the
// high four (c the positions, w the extents), each axis fixed up and guarded against its own
// max_index as above.
struct xy_corners {
    axis_corners x, y;
};

template <class S>
VV_INLINE xy_corners axis_corners_of(f32x8 c, f32x8 w, i32x4 mx, i32x4 my) {
    const corner_lanes<f32x8, i32x4_pair> p = corner_index(pixel_coord<S>(c, w));
    const auto axis = [](f32x4 t, i32x4 i0, i32x4 i1, i32x4 m) VV_INLINE_LAMBDA {
        index_fixup<S::address_mode>(i0, i1, m);
        const int collapsed = isa::sign_bits_i(isa::eq_i(i0, i1));
        index_guard<S::address_mode>(i0, i1, m);
        return axis_corners{t, i0, i1, collapsed};
    };
    return {axis(p.t.lo(), p.i0.lo, p.i1.lo, mx), axis(p.t.hi(), p.i0.hi, p.i1.hi, my)};
}

// The single-sample reads' axes: the corners of every axis at once, and the lane masks they
// branch on.
struct filter_axes : axis_corners {
    // Lane bits (x bit 0, y bit 1, z bit 2):
    int single;     // i0 == i1 after the guard: one pixel per row; decides the x load width
    int low_out;    // clamp: i0 < 0
    int high_out;   // clamp: i1 < 0
    int wrapped;    // repeat modes: i0 > i1, the last pixel paired with the first
    // The guard can join a pair only outside the caller's obligations. x then reads the one
    // pixel, since no second one need lie beside it; y and z keep blending when their fix-up
    // pair differs, each row or slice addressed by its guarded index. That keeps the host's 1D
    // convention exact: clamp_none blends rows -1 and 0 there, both row 0 as row_pitch is 0.
    bool x_single() const { return single & lane_x; }
    bool y_collapsed() const { return collapsed & lane_y; }
    bool z_collapsed() const { return collapsed & lane_z; }
};

// u, corners, weights, fix-up, guard and masks of every lane from the coordinate vector.
template <class S>
VV_INLINE filter_axes filter_axes_of(const image_descriptor* d, f32x4 c, f32x4 extent) {
    using I = isa;
    constexpr bool guarded = S::address_mode == address::none || S::address_mode == address::repeat ||
                             S::address_mode == address::mirrored;
    // clamp_none reads max_index only for the guard; the host fills it for every image.
    const axis_corners p = axis_corners_of<S>(c, extent, load_max_index(d));
    constexpr bool clamp = S::address_mode == address::clamp;
    constexpr bool wraps = S::address_mode == address::repeat || S::address_mode == address::mirrored;
    return {p, guarded ? I::sign_bits_i(I::eq_i(p.i0, p.i1)) : p.collapsed, clamp ? I::sign_bits_i(p.i0) : 0,
            clamp ? I::sign_bits_i(p.i1) : 0, wraps ? I::sign_bits_i(I::gt_i(p.i0, p.i1)) : 0};
}

template <class S>
VV_INLINE filter_axes filter_axes_of(const image_descriptor* d, f32x4 c) {
    return filter_axes_of<S>(d, c, reads_extent<S> ? load_extent(d) : isa::zero());
}

// p + t * (q - p) as three rounded operations on all four channels; p is the first corner.
VV_INLINE f32x4 lerp(f32x4 p, f32x4 q, f32x4 t) {
    using I = isa;
    return I::add(p, I::mul(t, I::sub(q, p)));
}
// The same blend on eight lanes, and on the R and G channels of four samples.
VV_INLINE f32x8 lerp(f32x8 p, f32x8 q, f32x8 t) {
    using I = isa;
    return I::add(p, I::mul(t, I::sub(q, p)));
}
VV_INLINE channels lerp(const channels& p, const channels& q, f32x4 t) {
    return {lerp(p.r, q.r, t), lerp(p.g, q.g, t)};
}

// Two adjacent pixels from one unaligned 16-byte load, each widened to (R, G, 0.0, 1.0).
VV_INLINE f32x4 lerp_pixel_pair(const uint8_t* first, f32x4 t) {
    const f32x4 pair = isa::loadu(first);
    const f32x4 fill = isa::ba_fill();
    return lerp(isa::low_halves(pair, fill), isa::high_halves(pair, fill), t);
}

// The x side of a filtered read: byte offsets of both x corners within a row, and its weight.
struct x_corners {
    uintptr_t first, second;
    f32x4 t;
    bool single, wrapped;
};

VV_INLINE x_corners x_corners_of(const filter_axes& a) {
    return {uintptr_t(intptr_t(isa::lane<0>(a.i0))) * 8u, uintptr_t(intptr_t(isa::lane<0>(a.i1))) * 8u,
            isa::broadcast<0>(a.t), a.x_single(), (a.wrapped & lane_x) != 0};
}

// One row's corners by address: the first corner, and the second at `second` bytes from it
// (an address computation only; a border corner's address is formed and never read).
struct corner_row {
    uintptr_t first, second;
};

VV_INLINE corner_row corner_row_at(const uint8_t* base, uintptr_t row, const x_corners& x) {
    const uintptr_t start = uintptr_t(base) + row;
    return {start + x.first, start + x.second};
}

VV_INLINE const uint8_t* address_of(uintptr_t a) { return reinterpret_cast<const uint8_t*>(a); }

// One row of corners blended along x. Adjacent corners come in one 16-byte load; the wrapped
// pair (last pixel, first pixel) is two 8-byte loads; a single corner is one 8-byte load.
VV_INLINE f32x4 fetch_row(const corner_row& r, const x_corners& x) {
    if (x.single) return widen_pixel(address_of(r.first));
    if (x.wrapped) return lerp(widen_pixel(address_of(r.first)), widen_pixel(address_of(r.second)), x.t);
    return lerp_pixel_pair(address_of(r.first), x.t);
}

// One row under clamp to border, on the border path: each inside corner is its own 8-byte load
// and a corner with a negative x index is (0, 0, 0, 0) without a load.
VV_INLINE f32x4 fetch_border_row(const corner_row& r, const x_corners& x, bool low_out, bool high_out) {
    const f32x4 p = low_out ? border_colour() : widen_pixel(address_of(r.first));
    if (x.single) return p;
    const f32x4 q = high_out ? border_colour() : widen_pixel(address_of(r.second));
    return lerp(p, q, x.t);
}

// The same from the row's start.
VV_INLINE f32x4 fetch_row(const uint8_t* row, const x_corners& x) { return fetch_row(corner_row_at(row, 0, x), x); }
VV_INLINE f32x4 fetch_border_row(const uint8_t* row, const x_corners& x, bool low_out, bool high_out) {
    return fetch_border_row(corner_row_at(row, 0, x), x, low_out, high_out);
}

// Byte offset of row y (and slice or layer z) from pixel_base.
VV_INLINE uintptr_t row_offset(const image_descriptor* d, int32_t y) { return pixel_offset(d, 0, y); }
VV_INLINE uintptr_t row_offset(const image_descriptor* d, int32_t y, int32_t z) {
    return pixel_offset(d, 0, y, z);
}

}  // namespace velvane::VELVANE_TIER_NS
