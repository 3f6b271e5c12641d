// Row spans: step (q, 0) with q a usable whole number other than 0. Every sample lies on the
// origin's one or two rows with the origin's weights; sample k's corner columns are
// a(k) = i0x + q * k and a(k) + ex. Five stretches of groups, each possibly empty:
//   leading groups wholly beyond the near edge: border colour, or under clamp to edge one
//     single-sample read at the span's first sample, replicated (the leading edge run);
//   at most one group across the near edge: the four-sample read;
//   inner groups, every corner inside the row: two row passes;
//   at most one group across the far edge: the four-sample read;
//   trailing groups: border colour, or one single-sample read at the run's first sample.
// Columns are compared in 64-bit arithmetic, so a large step or start index never shows a
// wrapped column to a test.
#pragma once

#include "span/read_span_bilinear_passes.hpp"
#include "span/read_span_bilinear_setup.hpp"

namespace velvane::VELVANE_TIER_NS {

template <address A, pixel_layout L>
VV_INLINE void bilinear_row_span(const bilinear_span<A, L>& c) {
    constexpr bool edge = A == address::edge;
    const uintptr_t groups = c.groups;
    const int64_t q = c.qx, ex = c.ex, width = int64_t(c.max_x) + 1;
    const int64_t first = int64_t(c.i0x) + q * int64_t(c.start);  // a(start)
    // a(start + 4g + i) for sample i of group g.
    auto column = [&](uintptr_t g, int i) { return first + q * (int64_t(4 * g) + i); };
    const bool rightward = q > 0;

    // Rows. Clamp to border: a row outside the image is never read. Clamp to edge: the rows the
    // edge fix-up gives every sample; one row when they coincide.
    int32_t top = c.i0y;
    bool two_rows = c.ey != 0, top_outside = false, bottom_outside = false;
    if constexpr (edge) {
        if (c.i0y < 0) {
            top = 0;
            two_rows = false;
        } else if (c.i0y >= c.max_y) {
            top = c.max_y;
            two_rows = false;
        }
    } else {
        top_outside = c.i0y < 0 || c.i0y > c.max_y;
        bottom_outside = c.i0y + 1 < 0 || c.i0y + 1 > c.max_y;
    }

    uintptr_t g = 0;
    // 1. Leading groups: every corner beyond the near edge.
    auto leading = [&](uintptr_t h) {
        return rightward ? column(h, 3) + ex < 0 : column(h, 3) >= width;
    };
    if (g < groups && leading(g)) {
        const uintptr_t from = g;
        while (g < groups && leading(g)) ++g;
        if constexpr (edge) c.fill(from, g, c.read_on_row(c.start));
        else c.fill_border(from, g);
    }
    // 2. The group across the near edge.
    if (g < groups && width > 0 && (rightward ? column(g, 0) < 0 : column(g, 0) + ex >= width)) {
        c.read_group(g, false);
        ++g;
    }
    // 3. Inner groups: all corner columns of all four samples in [0, width - 1].
    const uintptr_t inner = g;
    if (g < groups) {
        // The group's lowest and highest corner columns, stepped by 4q per group.
        int64_t lo = rightward ? column(g, 0) : column(g, 3);
        int64_t hi = (rightward ? column(g, 3) : column(g, 0)) + ex;
        while (g < groups && lo >= 0 && hi <= width - 1) {
            ++g;
            lo += 4 * q;
            hi += 4 * q;
        }
    }
    if (g > inner) {
        row_pass_geometry geo;
        geo.first = pixel_pointer(c.d, pixel_offset(c.d, int32_t(column(inner, 0)), top));
        geo.stride = uintptr_t(intptr_t(c.qx)) * 8u;
        geo.blend_x = c.ex != 0;
        geo.tx = c.tx;
        geo.blend_alpha = constant_a(c.d, constant_a_ones);
        row_pass_top(c.dst, inner, g, geo, top_outside);
        if (two_rows) {
            // The bottom row is the next row; under clamp to border it may lie outside, and is
            // then not read (its address is never formed into a load).
            geo.first += uintptr_t(c.d->row_pitch);
            row_pass_bottom(c.dst, inner, g, geo, c.ty, bottom_outside);
        }
    }
    // 4. The group across the far edge.
    if (g < groups && width > 0 && (rightward ? column(g, 0) <= width - 1 : column(g, 0) + ex >= 0)) {
        c.read_group(g, false);
        ++g;
    }
    // 5. Trailing groups.
    if (g < groups) {
        if constexpr (edge) c.fill(g, groups, c.read_on_row(int32_t(uint32_t(c.start) + uint32_t(4 * g))));
        else c.fill_border(g, groups);
    }
}

}  // namespace velvane::VELVANE_TIER_NS
