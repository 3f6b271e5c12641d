// Nearest span reads under clamp to border. A span one pixel per sample along a row (one image
// width per sample with normalized coordinates) copies the row four pixels per group, fills the
// groups beside the image with the border colour without reading it, and hands only the groups
// across an image edge to the four-sample read; a unit-step span on a row outside the image is
// all border colour. Every other span is computed group by group in place, with no call.
#pragma once

#include "simd/fill.hpp"
#include "span/span_contract.hpp"
#include "span/span_walk.hpp"
#include "wide/read4_2d.hpp"

namespace velvane::VELVANE_TIER_NS {

namespace nearest_span {

// Lanes with x >= 0 (NaN is not).
VV_INLINE int at_or_right_of_zero(f32x4 x) { return isa::sign_bits(isa::le(isa::zero(), x)); }

// One group of the in-place path: each lane's pixel, or the border colour where the lane lies
// outside; four pixels of one row at consecutive columns come as one run.
template <bool Normalized, pixel_layout L>
VV_INLINE four_samples general_group(const image_descriptor* d, f32x4 u, f32x4 v, f32x4 w, f32x4 h,
                                     i32x4 lanes, f32x4 ones) {
    using I = isa;
    if constexpr (Normalized) {
        u = I::mul(u, w);
        v = I::mul(v, h);
    }
    // An out axis gets all index bits set; NaN and overflow truncate to the sign bit alone.
    const i32x4 ix = I::or_i(I::trunc(u), I::as_i(I::or_(I::lt(u, I::zero()), I::le(w, u))));
    const i32x4 iy = I::or_i(I::trunc(v), I::as_i(I::or_(I::lt(v, I::zero()), I::le(h, v))));
    const int outside = I::sign_bits_i(I::or_i(ix, iy));
    alignas(16) int32_t x[4], y[4];
    I::store_i(x, ix);
    I::store_i(y, iy);
    if (outside == 0) {
        const i32x4 run = I::eq_i(I::sub_i(ix, lanes), I::splat_i(x[0]));
        const i32x4 row = I::eq_i(iy, I::splat_i(y[0]));
        if (I::sign_bits_i(I::and_i(run, row)) == 0xF)
            return pixel_run<L>(pixel_pointer(d, pixel_offset(d, x[0], y[0])), ones);
        return from_samples<L>(widen_pixel(pixel_pointer(d, pixel_offset(d, x[0], y[0]))),
                          widen_pixel(pixel_pointer(d, pixel_offset(d, x[1], y[1]))),
                          widen_pixel(pixel_pointer(d, pixel_offset(d, x[2], y[2]))),
                          widen_pixel(pixel_pointer(d, pixel_offset(d, x[3], y[3]))));
    }
    f32x4 s[4];
    for (int i = 0; i < 4; ++i)
        s[i] = (outside >> i & 1) ? border_colour() : widen_pixel(pixel_pointer(d, pixel_offset(d, x[i], y[i])));
    return from_samples<L>(s[0], s[1], s[2], s[3]);
}

}  // namespace nearest_span

template <bool Normalized, pixel_layout L>
VV_INLINE int read_span_nearest_border(const span_args<L>& a) {
    using I = isa;
    using S = sampler<address::clamp, Normalized, filter_nearest>;
    constexpr bool transposed = L == pixel_layout::transposed;
    const image_descriptor* d = a.d;
    const uintptr_t groups = span_groups(a.sample_count);
    const f32x4 extent = load_extent(d);
    const f32x4 w = I::broadcast<0>(extent), h = I::broadcast<1>(extent);
    const f32x4 ox = I::broadcast<0>(a.origin), oy = I::broadcast<1>(a.origin);
    const f32x4 dx = I::broadcast<0>(a.step), dy = I::broadcast<1>(a.step);
    const f32x4 ones = constant_a(d, constant_a_ones);
    const f32x4 step4 = lane_step(d);
    const i32x4 lanes = I::as_i(constant_a(d, constant_a_lane_index));
    f32x4 k = first_group_indices(d, a.start_index);

    // Unit step: step (1, 0) and an origin fraction that no counted sample can round past:
    // frac(x0) < 1 - |sample_count - 1| * 2^-23 (a count of 0 gives -1).
    const f32x4 n = I::to_float(I::splat_i(int32_t(uint32_t(a.sample_count) - 1u)));
    const f32x4 bound = I::add(ones, I::mul(I::and_(n, constant_b(d, constant_b_abs_mask)), I::splat(-0x1p-23f)));
    const f32x4 fraction = I::sub(ox, I::floor(ox));
    const bool unit_step = (I::sign_bits(I::and_(I::and_(I::eq(dx, ones), I::eq(dy, I::zero())),
                                                  I::lt(fraction, bound))) & 1) != 0;

    if (unit_step) {
        // A row outside the image (NaN included): every group is border colour.
        if ((I::sign_bits(I::or_(I::lt(oy, I::zero()), I::andnot(I::lt(oy, h), I::as_f(I::splat_i(-1))))) & 1)) {
            if constexpr (transposed) {
                // The zero word: lane 0 of the lane numbers in constant_block_a, reached through
                // the descriptor rather than static data.
                const void* zero_pattern = constant_a_address(d, constant_a_lane_index);
                const uintptr_t bytes = 16 * groups;
                fill::zero_bytes_from_kernel(a.dst.channel[0], bytes);
                fill::zero_bytes_from_kernel(a.dst.channel[1], bytes);
                fill::zero_bytes_from_kernel(a.dst.channel[2], bytes);
                fill::fill_pattern4_from_kernel(a.dst.channel[3], zero_pattern, bytes);
            } else {
                for (uintptr_t g = 0; g < groups; ++g) store_border_group(a.dst, g);
            }
            return 0;
        }
        // Positions: origin + step * k, recomputed from k for every group; the unnormalized
        // transposed kernels form x0 + k for the first group and then add 4.0 per group.
        constexpr bool stepped_positions = transposed && !Normalized;
        const f32x4 four = I::splat(4.0f);
        f32x4 x = stepped_positions ? I::add(ox, k) : span_positions(ox, dx, k);
        const auto next = [&]() VV_INLINE_LAMBDA {
            if constexpr (stepped_positions) {
                x = I::add(x, four);
            } else {
                k = I::add(k, step4);
                x = span_positions(ox, dx, k);
            }
        };
        // Lanes with x >= 0; lanes inside the row (0 <= x < w).
        const auto right_of_zero = [&]() VV_INLINE_LAMBDA { return nearest_span::at_or_right_of_zero(x); };
        const auto inside_row = [&]() VV_INLINE_LAMBDA { return right_of_zero() & I::sign_bits(I::lt(x, w)); };
        const auto border = [&](uintptr_t g) VV_INLINE_LAMBDA {
            store_border_group(a.dst, g);
            next();
        };
        const auto edge = [&](uintptr_t g) VV_INLINE_LAMBDA {
            a.dst.store(g, read4_2d<S, L>(d, x, oy));
            next();
        };
        const auto trailing_border = span_walk::remaining([&](uintptr_t from, uintptr_t to) VV_INLINE_LAMBDA {
            for (uintptr_t g = from; g < to; ++g) store_border_group(a.dst, g);
        });
        // Leading groups: no lane at x >= 0. Then at most one group across the left edge.
        const auto leading_border = span_walk::each_group([&](uintptr_t) VV_INLINE_LAMBDA { return right_of_zero() == 0; }, border);
        const auto left_edge = span_walk::one_group([&](uintptr_t) VV_INLINE_LAMBDA { return right_of_zero() != 0xF; }, edge);

        if constexpr (Normalized) {
            // Lanes lie one image width apart: at most one is inside, read where it lies.
            const auto inside_lane = [&](uintptr_t) VV_INLINE_LAMBDA {
                return (right_of_zero() & I::sign_bits(I::lt(I::mul(x, w), w))) != 0;
            };
            walk_span(groups, leading_border, left_edge, span_walk::none(), span_walk::one_group(inside_lane, edge),
                      trailing_border);
            return 0;
        } else {
            const int32_t row = I::lane<0>(I::trunc(oy));
            const uint8_t* row_base = pixel_pointer(d, pixel_offset(d, 0, row));
            // The copy never runs past the last column, whatever the float positions say: the
            // counted columns are checked against max_index as well.
            const int64_t last_column = I::lane<0>(load_max_index(d));
            const auto right_edge =
                span_walk::one_group([&](uintptr_t) VV_INLINE_LAMBDA { return inside_row() != 0; }, edge);
            if constexpr (!transposed) {
                // The copy starts at the column of the first copied group's lane 0 and steps four
                // columns per group, while the group's positions stay below w.
                int64_t column = 0;
                const auto copy = span_walk::entered_if(
                    [&](uintptr_t) VV_INLINE_LAMBDA {
                        column = I::lane<0>(I::trunc(x));
                        return inside_row() == 0xF;
                    },
                    span_walk::each_group(
                        [&](uintptr_t) VV_INLINE_LAMBDA {
                            return I::sign_bits(I::lt(x, w)) == 0xF && column >= 0 && column + 3 <= last_column;
                        },
                        [&](uintptr_t g) VV_INLINE_LAMBDA {
                            a.dst.store(g, pixel_run<L>(row_base + uintptr_t(column) * 8u, ones));
                            column += 4;
                            next();
                        }));
                walk_span(groups, leading_border, left_edge, copy, right_edge, trailing_border);
                return 0;
            } else {
                // The copy length is worked out once, from the first group whose lanes are all at
                // x >= 0.
                // Set when the copy stretch is entered: its first column, and whether the group
                // after it is the right edge candidate (tested with x < w alone).
                bool measured = false;
                const uint8_t* copy_from = row_base;
                const auto copy = span_walk::entered_if(
                    [&](uintptr_t) VV_INLINE_LAMBDA { return measured = right_of_zero() == 0xF; },
                    span_walk::measured(
                        [&](uintptr_t from, uintptr_t groups) VV_INLINE_LAMBDA {
                            const f32x4 m = I::min_across(x);
                            const f32x4 span = I::mul(I::sub(I::add(w, I::splat(0.5f)), m), I::splat(0.25f));
                            const i32x4 nv = I::trunc(span);
                            int64_t run = (I::sign_bits(I::lt(I::zero(), I::to_float(nv))) & 1) ? I::lane<0>(nv) : 0;
                            if (uint64_t(run) > uint64_t(groups - from)) run = int64_t(groups - from);
                            const int64_t column = I::lane<0>(I::trunc(x));
                            const int64_t fits = column < 0 ? 0 : (last_column + 1 - column) >> 2;
                            if (run > fits) run = fits < 0 ? 0 : fits;
                            copy_from = row_base + uintptr_t(column) * 8u;
                            // The position of the group after the run.
                            x = I::add(x, I::mul(I::to_float(I::splat_i(int32_t(run))), four));
                            return from + uintptr_t(run);
                        },
                        [&](uintptr_t from, uintptr_t to) VV_INLINE_LAMBDA {
                            for (const uint8_t* p = copy_from; from < to; ++from, p += 32)
                                a.dst.store(from, pixel_run<L>(p, ones));
                        }));
                // After a copy, the next group is read when any lane has x < w; only float indices
                // that no longer grow one per sample skip the copy and get the plain test.
                const auto right_edge_after_copy = span_walk::one_group(
                    [&](uintptr_t) VV_INLINE_LAMBDA {
                        return measured ? I::sign_bits(I::lt(x, w)) != 0 : inside_row() != 0;
                    },
                    edge);
                walk_span(groups, leading_border, left_edge, copy, right_edge_after_copy, trailing_border);
                return 0;
            }
        }
    }

    // In place, group by group.
    const f32x4 step_x = dx, step_y = dy;
    for (uintptr_t g = 0; g < groups; ++g) {
        a.dst.store(g, nearest_span::general_group<Normalized, L>(d, span_positions(ox, step_x, k),
                                                                  span_positions(oy, step_y, k), w, h,
                                                                  lanes, ones));
        k = I::add(k, step4);
    }
    return 0;
}

}  // namespace velvane::VELVANE_TIER_NS
