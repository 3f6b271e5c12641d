// Samples and their layouts: a stored pixel (R, G) widened to a sample (R, G, 0.0, 1.0), the
// four-sample value of the multi-sample reads in either layout, the R and G channel vectors of
// four samples, and the conversions between them. Only bits move here: no arithmetic touches a
// channel.
#pragma once

#include "access/sampler.hpp"
#include "simd/isa.hpp"
#include "simd/run_loads.hpp"

namespace velvane::VELVANE_TIER_NS {

// Four samples. Plain layout: samples 0-3. Transposed layout: channels R, G, B, A, lane i for
// sample i.
struct four_samples {
    f32x4 v[4];
};

// R and G of four samples, lane i for sample i.
struct channels {
    f32x4 r, g;
};

// A stored pixel (R, G) becomes (R, G, +0.0, 1.0) bit for bit.
VV_INLINE f32x4 widen_pixel(const void* p) { return isa::or_(isa::load8(p), isa::alpha_one()); }

VV_INLINE f32x4 border_colour() { return isa::zero(); }

// The channels of four pixels given as two pixel pairs (R0, G0, R1, G1), (R2, G2, R3, G3).
VV_INLINE channels split_channels(f32x4 pixels01, f32x4 pixels23) {
    return {isa::even_lanes(pixels01, pixels23), isa::odd_lanes(pixels01, pixels23)};
}

// The channels of four consecutive pixels at `p`: exactly 32 bytes, no alignment needed.
VV_INLINE channels run_channels(const uint8_t* p) { return split_channels(isa::loadu(p), isa::loadu(p + 16)); }

// The channels of four separately addressed pixels, one 8-byte load each.
VV_INLINE channels pixel_channels(const uint8_t* p0, const uint8_t* p1, const uint8_t* p2, const uint8_t* p3) {
    return split_channels(isa::low_halves(isa::load8(p0), isa::load8(p1)),
                          isa::low_halves(isa::load8(p2), isa::load8(p3)));
}

// Plain samples 0-3 from two pixel pairs (R0, G0, R1, G1), (R2, G2, R3, G3): each widened.
VV_INLINE four_samples widen_pairs(f32x4 pixels01, f32x4 pixels23) {
    const f32x4 fill = isa::ba_fill();
    return {{isa::low_halves(pixels01, fill), isa::high_halves(pixels01, fill), isa::low_halves(pixels23, fill),
             isa::high_halves(pixels23, fill)}};
}

// Plain samples 0 and 1 from a pixel pair (R0, G0, R1, G1), given alpha = alpha_one(): pixel 0
// keeps its lanes and takes alpha's upper half (a blend), pixel 1 moves down beside it (one
// shuffle). alpha_one also widens a lone pixel, so a whole run needs one constant; widen_pairs'
// fill, read through both of its halves, is compiled as two.
struct widened_pair {
    f32x4 first, second;
};
VV_INLINE widened_pair widen_pair(f32x4 pixels01, f32x4 alpha) {
    return {isa::low_then_high(pixels01, alpha), isa::high_halves(pixels01, alpha)};
}

// Four samples in the layout's order: plain as they are, transposed as R, G, B, A vectors.
template <pixel_layout L>
VV_INLINE four_samples from_samples(f32x4 s0, f32x4 s1, f32x4 s2, f32x4 s3) {
    if constexpr (L == pixel_layout::transposed) isa::transpose(s0, s1, s2, s3);
    return {{s0, s1, s2, s3}};
}

// Four samples from their R and G channels: plain (R, G, 0.0, 1.0) each, or the channels with
// B = 0.0 and the given alpha.
template <pixel_layout L>
VV_INLINE four_samples from_channels(const channels& c, f32x4 alpha) {
    if constexpr (L == pixel_layout::plain) {
        (void)alpha;
        return widen_pairs(isa::interleave_lo(c.r, c.g), isa::interleave_hi(c.r, c.g));
    } else {
        return {{c.r, c.g, isa::zero(), alpha}};
    }
}

// Four consecutive pixels at `first` (32 bytes, no alignment assumed) as samples; in the
// transposed layout A is `alpha` as given.
template <pixel_layout L>
VV_INLINE four_samples pixel_run(const uint8_t* first, f32x4 alpha) {
    if constexpr (L == pixel_layout::transposed) {
        return from_channels<L>(run_channels(first), alpha);
    } else {
        (void)alpha;
        return widen_pairs(isa::loadu(first), isa::loadu(first + 16));
    }
}

// How the four-sample reads of this tier load their runs (the tier's row in capabilities.hpp):
// - nearest, four pixels (32 bytes): by layout, as run_load says;
// - bilinear row run, five pixels when x is blended: each pixel once (two 16-byte loads and one
//   8-byte load), or pixels 0-3 and, shifted by one pixel, 1-4, as four 16-byte loads.
template <pixel_layout L>
inline constexpr run_load nearest_run_load =
    L == pixel_layout::plain ? caps.nearest_run_plain : caps.nearest_run_transposed;

inline constexpr bool row_run_reads_each_pixel_once = caps.row_run_once;

// The nearest run of four pixels at `first` as samples, loaded as nearest_run_load says; in the
// transposed layout A is `alpha` as given.
template <pixel_layout L>
VV_INLINE four_samples four_sample_run(const uint8_t* first, f32x4 alpha) {
    if constexpr (nearest_run_load<L> == run_load::by_pixel) {
        (void)alpha;
        const f32x4 alpha_one = isa::alpha_one();
        return {{widen_pixel(first), isa::or_(run_loads::pixel(first + 8), alpha_one),
                 isa::or_(run_loads::pixel(first + 16), alpha_one),
                 isa::or_(run_loads::pixel(first + 24), alpha_one)}};
    } else if constexpr (nearest_run_load<L> == run_load::tail_by_pixel) {
        const f32x4 pixels01 = isa::loadu(first);
        if constexpr (L == pixel_layout::transposed) {
            return from_channels<L>(split_channels(pixels01, run_loads::pixel_pair(first + 16)), alpha);
        } else {
            // Pixels 2 and 3 stay apart as loaded: each is widened by itself, against the same
            // constant as pixels 0 and 1.
            (void)alpha;
            const f32x4 alpha_one = isa::alpha_one();
            const widened_pair s01 = widen_pair(pixels01, alpha_one);
            return {{s01.first, s01.second, isa::low_then_high(run_loads::pixel(first + 16), alpha_one),
                     isa::low_then_high(run_loads::pixel(first + 24), alpha_one)}};
        }
    } else if constexpr (L == pixel_layout::plain) {
        (void)alpha;
        const f32x4 alpha_one = isa::alpha_one();
        const widened_pair s01 = widen_pair(isa::loadu(first), alpha_one),
                           s23 = widen_pair(isa::loadu(first + 16), alpha_one);
        return {{s01.first, s01.second, s23.first, s23.second}};
    } else {
        return pixel_run<L>(first, alpha);
    }
}

// A row run's left corners (pixels 0-3 at `p`) and, unless skip_x, its right corners (pixels
// 1-4), each as two pixel pairs (R, G, R, G), loaded as row_run_reads_each_pixel_once says.
struct row_run_pixels {
    f32x4 left01, left23, right01, right23;
};
VV_INLINE row_run_pixels row_run_pixel_pairs(const uint8_t* p, bool skip_x) {
    f32x4 pixels01 = isa::loadu(p), pixels23 = isa::loadu(p + 16);
    if (skip_x) return {pixels01, pixels23, {}, {}};
    if constexpr (row_run_reads_each_pixel_once) {
        // Kept as the two 16-byte loads the right corners are formed from: paired into one
        // register, they would otherwise be read a second time as one 32-byte load.
        isa::settle(pixels01);
        isa::settle(pixels23);
        const f32x4 pixel4 = isa::load8(p + 32);
        return {pixels01, pixels23, isa::straddle(pixels01, pixels23), isa::straddle(pixels23, pixel4)};
    } else {
        return {pixels01, pixels23, isa::loadu(p + 8), isa::loadu(p + 24)};
    }
}

}  // namespace velvane::VELVANE_TIER_NS
