// Bilinear single-sample reads of 2D images, and the linear clamp-to-border reads of 1D images.
// The 2D-array reads run the same paths inside their layer (read_array_filtered.hpp).
#pragma once

#include "access/filter_axis.hpp"

namespace velvane::VELVANE_TIER_NS {

// The bilinear blend inside one 2D image whose pixel (0, 0) lies at `base`, from the axes
// already computed. InArray: an array read skips a collapsed y on the wrapped-x path, where the
// 2D read blends the row with itself.
template <class S, bool InArray>
VV_INLINE f32x4 bilinear_in_plane(const image_descriptor* d, const uint8_t* base, const filter_axes& a) {
    using I = isa;
    const x_corners x = x_corners_of(a);
    const int32_t y0 = I::lane<1>(a.i0), y1 = I::lane<1>(a.i1);
    const f32x4 ty = I::broadcast<1>(a.t);
    if constexpr (S::mode == address::clamp) {
        constexpr int plane = lane_x | lane_y;
        if (__builtin_expect(((a.low_out | a.high_out) & plane) != 0, 0)) {
            // Border path: rows with a negative y index are zero and are not blended along x.
            const bool lo = a.low_out & lane_x, hi = a.high_out & lane_x;
            const f32x4 top = (a.low_out & lane_y) ? border_colour()
                                                    : fetch_border_row(base + row_offset(d, y0), x, lo, hi);
            if (a.y_collapsed()) return top;
            const f32x4 bottom = (a.high_out & lane_y) ? border_colour()
                                                        : fetch_border_row(base + row_offset(d, y1), x, lo, hi);
            return lerp(top, bottom, ty);
        }
    }
    // General path; under clamp_repeat a wrapped x pair is the wrapped path (two 8-byte loads
    // per row, see fetch_row), which the 2D read always blends along y.
    const f32x4 top = fetch_row(base + row_offset(d, y0), x);
    if (a.y_collapsed()) {
        if (InArray || S::mode != address::repeat || x.single || !x.wrapped) return top;
    }
    // Row i1y: the next row, or row 0 after the last one under clamp_repeat.
    const f32x4 bottom = fetch_row(base + row_offset(d, y1), x);
    return lerp(top, bottom, ty);
}

template <class S>
VV_INLINE f32x4 read_bilinear_2d(const image_descriptor* d, f32x4 c) {
    return bilinear_in_plane<S, false>(d, pixel_pointer(d, 0), filter_axes_of<S>(d, c));
}

// Linear clamp to border along x within one row; only x is tested against the border.
VV_INLINE f32x4 linear_clamp_in_row(const uint8_t* row, const filter_axes& a) {
    const x_corners x = x_corners_of(a);
    const bool lo = a.low_out & lane_x, hi = a.high_out & lane_x;
    if (!lo && !hi) return x.single ? widen_pixel(row + x.first) : lerp_pixel_pair(row + x.first, x.t);
    // A NaN or infinite weight never reaches a result whose corners are both border.
    if (x.single || (lo && hi)) return border_colour();
    if (hi) return lerp(widen_pixel(row + x.first), border_colour(), x.t);
    return lerp(border_colour(), widen_pixel(row + x.second), x.t);
}

// 1D image: lane 1 only picks the row, never blended and never a border. The host's 1D
// convention (lane 1 = 0.0, a one-row extent, row_pitch 0) makes that row -1, which addresses
// row 0; the row is pinned to 0 from below, which changes no address under that convention and
// keeps any other lane 1 inside the image.
template <class S>
VV_INLINE f32x4 read_linear_1d_clamp(const image_descriptor* d, f32x4 c) {
    static_assert(S::mode == address::clamp, "1D kernels exist for clamp to border only");
    const filter_axes a = filter_axes_of<S>(d, c);
    const int32_t row = isa::lane<1>(isa::max0_i(a.i0));
    return linear_clamp_in_row(pixel_pointer(d, row_offset(d, row)), a);
}

}  // namespace velvane::VELVANE_TIER_NS
