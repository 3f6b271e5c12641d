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
    // Both rows' first corners are addressed before any branch, so the branches hold two
    // addresses rather than the base, both rows and x (the 32-bit build has seven registers).
    // A border row or corner is addressed too but never read.
    const corner_row top_row = corner_row_at(base, row_offset(d, I::lane<1>(a.i0)), x);
    const corner_row bottom_row = corner_row_at(base, row_offset(d, I::lane<1>(a.i1)), x);
    const f32x4 ty = I::broadcast<1>(a.t);
    if constexpr (S::address_mode == address::clamp) {
        // The low_out and high_out bits of x and y in one mask (one register on the border
        // path): i0's signs in bits 0-1, i1's in bits 2-3.
        const int out = I::sign_bits(I::low_halves(I::as_f(a.i0), I::as_f(a.i1)));
        constexpr int x_low = lane_x, y_low = lane_y, x_high = lane_x << 2, y_high = lane_y << 2;
        if (__builtin_expect(out != 0, 0)) {
            // Border path: rows with a negative y index are zero and are not blended along x.
            const bool lo = out & x_low, hi = out & x_high;
            const f32x4 top = (out & y_low) ? border_colour() : fetch_border_row(top_row, x, lo, hi);
            if (a.y_collapsed()) return top;
            const f32x4 bottom = (out & y_high) ? border_colour() : fetch_border_row(bottom_row, x, lo, hi);
            return lerp(top, bottom, ty);
        }
    }
    // General path; under clamp_repeat a wrapped x pair is the wrapped path (two 8-byte loads
    // per row, see fetch_row), which the 2D read always blends along y.
    const f32x4 top = fetch_row(top_row, x);
    if (a.y_collapsed()) {
        if (InArray || S::address_mode != address::repeat || x.single || !x.wrapped) return top;
    }
    // Row i1y: the next row, or row 0 after the last one under clamp_repeat.
    const f32x4 bottom = fetch_row(bottom_row, x);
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
    static_assert(S::address_mode == address::clamp, "1D kernels exist for clamp to border only");
    const filter_axes a = filter_axes_of<S>(d, c);
    const int32_t row = isa::lane<1>(isa::max0_i(a.i0));
    return linear_clamp_in_row(pixel_pointer(d, row_offset(d, row)), a);
}

}  // namespace velvane::VELVANE_TIER_NS
