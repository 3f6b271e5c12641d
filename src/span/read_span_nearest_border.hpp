// Nearest span reads under clamp to border. A span one pixel per sample along a row (one image
// width per sample with normalized coordinates) copies the row four pixels per group, fills the
// groups beside the image with the border colour without reading it, and hands only the groups
// across an image edge to the four-sample read; a unit-step span on a row outside the image is
// all border colour. Every other span is computed group by group in place, with no call.
#pragma once

#include "access/axis.hpp"
#include "simd/fill.hpp"
#include "span/span_contract.hpp"
#include "span/span_walk.hpp"
#include "wide/read4_2d.hpp"

namespace velvane::VELVANE_TIER_NS {

namespace nearest_span {

using I = isa;

// Lanes with x >= 0 (NaN is not).
VV_INLINE int at_or_right_of_zero(f32x4 x) { return I::sign_bits(I::le(I::zero(), x)); }

// One group of the in-place path: each lane's pixel, or the border colour where the lane lies
// outside; four pixels of one row at consecutive columns come as one run. The nearest index
// marks an outside axis with all index bits set, so one sign test finds the outside lanes.
template <bool Normalized, pixel_layout L>
VV_INLINE four_samples general_group(const image_descriptor* d, f32x4 u, f32x4 v, f32x4 w, f32x4 h,
                                     i32x4 lanes, f32x4 ones) {
    using S = sampler<address::clamp, Normalized, filter_nearest>;
    const i32x4 ix = nearest_index<S>(pixel_coord<S>(u, w), w);
    const i32x4 iy = nearest_index<S>(pixel_coord<S>(v, h), h);
    const int outside = I::sign_bits_i(I::or_i(ix, iy));
    alignas(16) int32_t x[4], y[4];
    I::store_i(x, ix);
    I::store_i(y, iy);
    const auto pixel = [&](int i) VV_INLINE_LAMBDA { return pixel_pointer(d, pixel_offset(d, x[i], y[i])); };
    if (outside == 0) {
        const i32x4 run = I::eq_i(I::sub_i(ix, lanes), I::splat_i(x[0]));
        const i32x4 row = I::eq_i(iy, I::splat_i(y[0]));
        if (I::sign_bits_i(I::and_i(run, row)) == 0xF) return pixel_run<L>(pixel(0), ones);
        return from_samples<L>(widen_pixel(pixel(0)), widen_pixel(pixel(1)), widen_pixel(pixel(2)),
                               widen_pixel(pixel(3)));
    }
    f32x4 s[4];
    for (int i = 0; i < 4; ++i) s[i] = (outside >> i & 1) ? border_colour() : widen_pixel(pixel(i));
    return from_samples<L>(s[0], s[1], s[2], s[3]);
}

// Every group border colour. The transposed arrays are filled as bytes; the zero word for the
// alpha array is lane 0 of the lane numbers in constant_block_a, reached through the descriptor
// rather than static data.
template <pixel_layout L>
VV_INLINE void fill_border_span(const span_args<L>& a, uintptr_t groups) {
    if constexpr (L == pixel_layout::transposed) {
        const void* zero_pattern = constant_a_address(a.d, constant_a_lane_index);
        const uintptr_t bytes = 16 * groups;
        fill::zero_bytes_from_kernel(a.dst.channel[0], bytes);
        fill::zero_bytes_from_kernel(a.dst.channel[1], bytes);
        fill::zero_bytes_from_kernel(a.dst.channel[2], bytes);
        fill::fill_pattern4_from_kernel(a.dst.channel[3], zero_pattern, bytes);
    } else {
        for (uintptr_t g = 0; g < groups; ++g) store_border_group(a.dst, g);
    }
}

// A unit-step span on a row inside the image: its positions, the tests that place a group and
// what each stretch writes. Positions: origin + step * k, recomputed from k for every group;
// the unnormalized transposed kernels form x0 + k for the first group and then add 4.0 per
// group.
template <bool Normalized, pixel_layout L>
struct unit_step_walk {
    using S = sampler<address::clamp, Normalized, filter_nearest>;
    static constexpr bool stepped_positions = L == pixel_layout::transposed && !Normalized;

    const span_args<L>& a;
    const image_descriptor* d;
    uintptr_t groups;
    f32x4 w, ox, oy, dx, ones, step4, four;
    f32x4 k, x;
    // The row's first pixel; the last column, which the copies check the counted columns against
    // as well, so that they never run past it whatever the float positions say.
    const uint8_t* row_base;
    int64_t last_column;
    // Whether the copy stretch of the transposed kernels was entered (set by that stretch).
    bool copied;

    VV_INLINE unit_step_walk(const span_args<L>& args, uintptr_t n, f32x4 w_, f32x4 ox_, f32x4 oy_, f32x4 dx_,
                             f32x4 ones_, f32x4 step4_, f32x4 k0)
        : a(args), d(args.d), groups(n), w(w_), ox(ox_), oy(oy_), dx(dx_), ones(ones_), step4(step4_),
          four(I::splat(4.0f)), k(k0), x(stepped_positions ? I::add(ox, k0) : span_positions(ox, dx, k0)),
          row_base(nullptr), last_column(0), copied(false) {
        if constexpr (!Normalized) {
            row_base = pixel_pointer(d, pixel_offset(d, 0, I::lane<0>(I::trunc(oy))));
            last_column = I::lane<0>(load_max_index(d));
        }
    }

    VV_INLINE void next() {
        if constexpr (stepped_positions) {
            x = I::add(x, four);
        } else {
            k = I::add(k, step4);
            x = span_positions(ox, dx, k);
        }
    }
    // Lanes with x >= 0; lanes inside the row (0 <= x < w); lanes with x < w.
    VV_INLINE int right_of_zero() const { return at_or_right_of_zero(x); }
    VV_INLINE int left_of_width() const { return I::sign_bits(I::lt(x, w)); }
    VV_INLINE int inside_row() const { return right_of_zero() & left_of_width(); }

    VV_INLINE void border(uintptr_t g) {
        store_border_group(a.dst, g);
        next();
    }
    VV_INLINE void edge(uintptr_t g) {
        a.dst.store(g, read4_2d<S, L>(d, x, oy));
        next();
    }
    VV_INLINE void copy_group(uintptr_t g, int64_t column) {
        a.dst.store(g, pixel_run<L>(row_base + uintptr_t(column) * 8u, ones));
        next();
    }

    // Plain copy: from the column of the first copied group's lane 0, four columns per group,
    // while the group's positions stay below w.
    VV_INLINE uintptr_t copy_each(uintptr_t from, uintptr_t n) {
        if (inside_row() != 0xF) return from;
        int64_t column = I::lane<0>(I::trunc(x));
        // The copy's positions in locals of its own, written back after it: the loop then keeps
        // them in registers.
        unit_step_walk copy = *this;
        uintptr_t g = from;
        for (; g < n && copy.left_of_width() == 0xF && column >= 0 && column + 3 <= last_column; ++g) {
            copy.copy_group(g, column);
            column += 4;
        }
        x = copy.x;
        k = copy.k;
        return g;
    }

    // Transposed copy: its length worked out once, from the first group whose lanes are all at
    // x >= 0: the groups before x reaches w + 0.5, no more than are left, and no column past the
    // last one.
    VV_INLINE uintptr_t copy_length(uintptr_t from, uintptr_t n, int64_t column) const {
        const f32x4 m = I::min_across(x);
        const f32x4 span = I::mul(I::sub(I::add(w, I::splat(0.5f)), m), I::splat(0.25f));
        const i32x4 nv = I::trunc(span);
        int64_t run = (I::sign_bits(I::lt(I::zero(), I::to_float(nv))) & 1) ? I::lane<0>(nv) : 0;
        if (uint64_t(run) > uint64_t(n - from)) run = int64_t(n - from);
        const int64_t fits = column < 0 ? 0 : (last_column + 1 - column) >> 2;
        if (run > fits) run = fits < 0 ? 0 : fits;
        return uintptr_t(run);
    }
    VV_INLINE uintptr_t copy_measured(uintptr_t from, uintptr_t n) {
        copied = right_of_zero() == 0xF;
        if (!copied) return from;
        const int64_t column = I::lane<0>(I::trunc(x));
        const uintptr_t run = copy_length(from, n, column);
        const uint8_t* p = row_base + uintptr_t(column) * 8u;
        for (uintptr_t g = from; g < from + run; ++g, p += 32) a.dst.store(g, pixel_run<L>(p, ones));
        // The position of the group after the copy.
        x = I::add(x, I::mul(I::to_float(I::splat_i(int32_t(run))), four));
        return from + run;
    }
    // After a transposed copy, the next group is read when any lane has x < w; only float indices
    // that no longer grow one per sample skip the copy and get the plain test.
    VV_INLINE bool right_edge_after_copy() const { return copied ? left_of_width() != 0 : inside_row() != 0; }

    VV_INLINE void run() {
        const auto border_group = [&](uintptr_t g) VV_INLINE_LAMBDA { border(g); };
        const auto edge_group = [&](uintptr_t g) VV_INLINE_LAMBDA { edge(g); };
        const auto trailing_border = span_walk::remaining([&](uintptr_t from, uintptr_t to) VV_INLINE_LAMBDA {
            for (uintptr_t g = from; g < to; ++g) store_border_group(a.dst, g);
        });
        // Leading groups: no lane at x >= 0. Then at most one group across the left edge.
        const auto leading_border =
            span_walk::each_group([&](uintptr_t) VV_INLINE_LAMBDA { return right_of_zero() == 0; }, border_group);
        const auto left_edge =
            span_walk::one_group([&](uintptr_t) VV_INLINE_LAMBDA { return right_of_zero() != 0xF; }, edge_group);
        if constexpr (Normalized) {
            // Lanes lie one image width apart: at most one is inside, read where it lies.
            const auto inside_lane = [&](uintptr_t) VV_INLINE_LAMBDA {
                return (right_of_zero() & I::sign_bits(I::lt(I::mul(x, w), w))) != 0;
            };
            walk_span(groups, leading_border, left_edge, span_walk::none(),
                      span_walk::one_group(inside_lane, edge_group), trailing_border);
        } else if constexpr (L == pixel_layout::plain) {
            const auto copy = [&](uintptr_t from, uintptr_t n) VV_INLINE_LAMBDA { return copy_each(from, n); };
            const auto right_edge =
                span_walk::one_group([&](uintptr_t) VV_INLINE_LAMBDA { return inside_row() != 0; }, edge_group);
            walk_span(groups, leading_border, left_edge, copy, right_edge, trailing_border);
        } else {
            const auto copy = [&](uintptr_t from, uintptr_t n) VV_INLINE_LAMBDA { return copy_measured(from, n); };
            const auto right_edge = span_walk::one_group(
                [&](uintptr_t) VV_INLINE_LAMBDA { return right_edge_after_copy(); }, edge_group);
            walk_span(groups, leading_border, left_edge, copy, right_edge, trailing_border);
        }
    }
};

}  // namespace nearest_span

template <bool Normalized, pixel_layout L>
VV_INLINE int read_span_nearest_border(const span_args<L>& a) {
    using I = isa;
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
            nearest_span::fill_border_span(a, groups);
            return 0;
        }
        nearest_span::unit_step_walk<Normalized, L>(a, groups, w, ox, oy, dx, ones, step4, k).run();
        return 0;
    }

    // In place, group by group.
    for (uintptr_t g = 0; g < groups; ++g) {
        a.dst.store(g, nearest_span::general_group<Normalized, L>(d, span_positions(ox, dx, k),
                                                                  span_positions(oy, dy, k), w, h, lanes, ones));
        k = I::add(k, step4);
    }
    return 0;
}

}  // namespace velvane::VELVANE_TIER_NS
