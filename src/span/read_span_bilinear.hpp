// The unnormalized bilinear span reads under clamp to border and clamp to edge. Once per call
// they look at the whole span and pick one case:
//   outside (clamp to border: the requested samples lie wholly outside on x or y): zeros;
//   general: the y step is not a usable whole number;
//   fractional row: step (dx, 0), dx not usable, both origin rows inside the image;
//   row: step (q, 0), q a usable whole number other than 0;
//   point: step (0, 0), both usable;
//   stepped: both usable, the y step not 0.
// A step lane is usable when it is a whole number (in the int32 range) and the exactness guard
// holds: frac(origin - 0.5) < 1 - |last requested index| * 2^-23, so that no requested sample's
// float position can round across a pixel boundary; the whole-number cases then reuse the
// origin's weights for every sample and step the corners in integers.
#pragma once

#include "span/read_span_bilinear_fractional_row.hpp"
#include "span/read_span_bilinear_general.hpp"
#include "span/read_span_bilinear_row.hpp"
#include "span/read_span_bilinear_setup.hpp"
#include "span/read_span_bilinear_stepped.hpp"

namespace velvane::VELVANE_TIER_NS {

namespace bilinear_case {

using I = isa;

// Clamp to border, whole span outside: on x or y, every requested position at -0.5 or below, or
// every one at extent + 0.5 or beyond. Lanes 2 and 3 are not the image's and are not looked at.
template <address A, pixel_layout L>
VV_INLINE bool wholly_outside(const span_setup<A, L>& setup, int32_t last_index, f32x4 half) {
    const f32x4 first = I::add(setup.origin, I::mul(setup.step, I::splat(float(setup.start))));
    const f32x4 last = I::add(setup.origin, I::mul(setup.step, I::splat(float(last_index))));
    const f32x4 hi = I::max(first, last), lo = I::min(first, last);
    const f32x4 out = I::or_(I::le(hi, I::sub(I::zero(), half)), I::le(load_extent(setup.d), I::sub(lo, half)));
    return (I::sign_bits(out) & 0b11) != 0;
}

// The lanes whose step is usable (lane i in bit i): a whole number, the exactness guard holds,
// and the origin has an int32 corner (a lane at 2^31 or beyond has none; the general cases
// compute its samples where they lie).
template <address A, pixel_layout L>
VV_INLINE int usable_steps(const span_setup<A, L>& setup, i32x4 q, int32_t last_index, f32x4 half) {
    const image_descriptor* d = setup.d;
    const f32x4 integral = I::eq(I::to_float(q), setup.step);
    const f32x4 shifted = I::sub(setup.origin, half);
    const f32x4 fraction = I::sub(shifted, I::floor(shifted));
    // |last index| * 2^-23, exact; the scale is formed as a vector constant (a scalar one would
    // be a load from static data).
    const f32x4 slack = I::and_(I::mul(I::to_float(I::splat_i(last_index)), I::splat(0x1p-23f)),
                                constant_b(d, constant_b_abs_mask));
    const f32x4 guard = I::lt(fraction, I::sub(constant_a(d, constant_a_ones), slack));
    const f32x4 in_range =
        I::lt(I::abs(I::floor(I::add(setup.origin, I::splat(-0.5f)))), I::splat(2147483648.0f));
    return I::sign_bits(I::and_(I::and_(integral, guard), in_range));
}

// The origin's corners and weights, the whole steps and the last indices.
// Origin corners: u = o + (-0.5), i0 = floor(u), i1 = i0 + 1 unless u is whole, t = u - i0.
template <address A, pixel_layout L>
VV_INLINE void set_origin_corners(span_setup<A, L>& setup, const corners_x4& p, i32x4 q) {
    const i32x4 m = load_max_index(setup.d);
    setup.max_x = I::lane<0>(m);
    setup.max_y = I::lane<1>(m);
    setup.i0x = I::lane<0>(p.i0);
    setup.i0y = I::lane<1>(p.i0);
    setup.ex = I::lane<0>(p.i1) - setup.i0x;
    setup.ey = I::lane<1>(p.i1) - setup.i0y;
    setup.tx = I::broadcast<0>(p.t);
    setup.ty = I::broadcast<1>(p.t);
    setup.qx = I::lane<0>(q);
    setup.qy = I::lane<1>(q);
}

}  // namespace bilinear_case

template <address A, pixel_layout L>
VV_INLINE int read_span_bilinear(const span_args<L>& a) {
    using I = isa;
    static_assert(A == address::clamp || A == address::edge, "clamp to border or to edge only");
    span_setup<A, L> setup;
    setup.d = a.d;
    setup.dst = a.dst;
    setup.start = a.start_index;
    setup.groups = span_groups(a.sample_count);
    setup.step = a.step;
    // Clamp to edge: every later use of the origin sees it limited to 2^30 (NaN becomes 2^30).
    setup.origin = A == address::edge ? I::min(a.origin, I::splat(1073741824.0f)) : a.origin;
    const int32_t last_index = last_requested_index(a.start_index, a.sample_count);
    const f32x4 half = constant_a(a.d, constant_a_half);
    if constexpr (A == address::clamp) {
        if (bilinear_case::wholly_outside(setup, last_index, half)) {
            setup.fill_border(0, setup.groups);
            return 0;
        }
    }
    const i32x4 q = I::cvt(setup.step);
    const int usable = bilinear_case::usable_steps(setup, q, last_index, half);
    const bool x_usable = usable & 1, y_usable = usable & 2;
    bilinear_case::set_origin_corners(setup, corner_index(setup.origin), q);
    const bool row_step = (I::sign_bits(I::eq(setup.step, I::zero())) & 2) != 0;  // step.y == 0, -0.0 too

    if (!y_usable) {
        bilinear_general_span(setup);
    } else if (!x_usable) {
        const bool rows_inside = setup.i0y >= 0 && setup.i0y + setup.ey <= setup.max_y;
        if (row_step && rows_inside) bilinear_fractional_row_span(setup);
        else bilinear_general_span(setup);
    } else if (row_step && setup.qx == 0) {
        const f32x4 sample = read_bilinear_2d<sampler<A, false, filter_linear>>(setup.d, setup.origin);
        setup.fill(0, setup.groups, sample);
    } else if (setup.groups > (uintptr_t(1) << 28)) {
        // More than 2^30 samples: beyond what 64-bit corner arithmetic holds for every step.
        bilinear_general_span(setup);
    } else if (row_step) {
        bilinear_row_span(setup);
    } else {
        bilinear_stepped_span(setup);
    }
    return 0;
}

}  // namespace velvane::VELVANE_TIER_NS
