// Trilinear single-sample reads of 3D images: x blended within each row, then y within each
// slice, then z. Corners are fetched in the order c000, c100, c010, c110, c001, c101, c011, c111.
#pragma once

#include "access/filter_axis.hpp"

namespace velvane::VELVANE_TIER_NS {

// One slice of the general path: rows i0y and, unless y collapsed, i1y blended along y.
VV_INLINE f32x4 trilinear_slice(const image_descriptor* d, const uint8_t* base, const filter_axes& a,
                                const x_corners& x, int32_t z) {
    using I = isa;
    const f32x4 near_row = fetch_row(base + row_offset(d, I::lane<1>(a.i0), z), x);
    if (a.y_collapsed()) return near_row;
    return lerp(near_row, fetch_row(base + row_offset(d, I::lane<1>(a.i1), z), x), I::broadcast<1>(a.t));
}

// One slice of the clamp border path: a row with a negative y index is zero without a blend.
VV_INLINE f32x4 trilinear_border_slice(const image_descriptor* d, const uint8_t* base, const filter_axes& a,
                                       const x_corners& x, int32_t z) {
    using I = isa;
    const bool lo = a.low_out & lane_x, hi = a.high_out & lane_x;
    const f32x4 near_row = (a.low_out & lane_y) ? border_colour()
                                                 : fetch_border_row(base + row_offset(d, I::lane<1>(a.i0), z), x, lo, hi);
    if (a.y_collapsed()) return near_row;
    const f32x4 far_row = (a.high_out & lane_y) ? border_colour()
                                                 : fetch_border_row(base + row_offset(d, I::lane<1>(a.i1), z), x, lo, hi);
    return lerp(near_row, far_row, I::broadcast<1>(a.t));
}

template <class S>
VV_INLINE f32x4 read_trilinear(const image_descriptor* d, f32x4 c) {
    using I = isa;
    const filter_axes a = filter_axes_of<S>(d, c);
    const x_corners x = x_corners_of(a);
    const int32_t z0 = I::lane<2>(a.i0), z1 = I::lane<2>(a.i1);
    const f32x4 tz = I::broadcast<2>(a.t);
    const uint8_t* base = pixel_pointer(d, 0);

    if constexpr (S::address_mode == address::clamp) {
        constexpr int volume = lane_x | lane_y | lane_z;
        if (__builtin_expect(((a.low_out | a.high_out) & volume) != 0, 0)) {
            // Border path: one 8-byte load per inside corner; slices with a negative z index
            // are zero without a blend.
            const f32x4 front = (a.low_out & lane_z) ? border_colour() : trilinear_border_slice(d, base, a, x, z0);
            if (a.z_collapsed()) return front;
            const f32x4 back = (a.high_out & lane_z) ? border_colour() : trilinear_border_slice(d, base, a, x, z1);
            return lerp(front, back, tz);
        }
    }

    // General path (the fast path of clamp, the run path of the repeat modes when no axis is
    // collapsed and x does not wrap): each row one 16-byte load, or one or two 8-byte loads when
    // x is a single pixel or wraps. The second row and slice are rows i1y and slices i1z: the
    // next ones, or the first after the last one when y or z wraps.
    const f32x4 front = trilinear_slice(d, base, a, x, z0);
    if (a.z_collapsed()) return front;
    return lerp(front, trilinear_slice(d, base, a, x, z1), tz);
}

}  // namespace velvane::VELVANE_TIER_NS
