// Row spans: step (q, 0) with q a usable whole number other than 0. Every sample lies on the
// origin's one or two rows with the origin's weights; sample k's corner columns are
// a(k) = i0x + q * k and a(k) + ex. The five stretches of the span walk:
//   leading groups wholly beyond the near edge: border colour, or under clamp to edge one
//     single-sample read at the span's first sample, replicated (the leading edge run);
//   at most one group across the near edge: the four-sample read;
//   inner groups, every corner inside the row: the two row passes, with the load pattern of q;
//   at most one group across the far edge: the four-sample read;
//   trailing groups: border colour, or one single-sample read at the run's first sample.
// Columns are compared in 64-bit arithmetic, so a large step or start index never shows a
// wrapped column to a test.
#pragma once

#include "span/span_row_passes.hpp"
#include "span/read_span_bilinear_setup.hpp"
#include "span/span_walk.hpp"

namespace velvane::VELVANE_TIER_NS {

template <address A, pixel_layout L>
VV_INLINE void bilinear_row_span(const span_setup<A, L>& setup) {
    constexpr bool edge = A == address::edge;
    const int64_t q = setup.qx, ex = setup.ex, width = int64_t(setup.max_x) + 1;
    const int64_t first = int64_t(setup.i0x) + q * int64_t(setup.start);  // a(start)
    // a(start + 4g + i) for sample i of group g.
    auto column = [&](uintptr_t g, int i) VV_INLINE_LAMBDA { return first + q * (int64_t(4 * g) + i); };
    const bool rightward = q > 0;

    // Rows. Clamp to border: a row outside the image is never read. Clamp to edge: the rows the
    // edge fix-up gives every sample; one row when they coincide.
    int32_t top = setup.i0y;
    bool two_rows = setup.ey != 0, top_outside = false, bottom_outside = false;
    if constexpr (edge) {
        if (setup.i0y < 0) {
            top = 0;
            two_rows = false;
        } else if (setup.i0y >= setup.max_y) {
            top = setup.max_y;
            two_rows = false;
        }
    } else {
        top_outside = setup.i0y < 0 || setup.i0y > setup.max_y;
        bottom_outside = setup.i0y + 1 < 0 || setup.i0y + 1 > setup.max_y;
    }

    auto beside = [&](uintptr_t from, uintptr_t to, int32_t first_index) VV_INLINE_LAMBDA {
        if constexpr (edge) setup.fill(from, to, setup.read_on_row(first_index));
        else setup.fill_border(from, to);
    };
    auto edge_group = [&](uintptr_t g) VV_INLINE_LAMBDA { setup.read_group(g, false); };
    // The inner stretch: groups whose corner columns all lie in [0, width - 1]. The group's
    // lowest and highest columns move by 4q per group, so one of them ends the stretch.
    auto inner_end = [&](uintptr_t g, uintptr_t groups) VV_INLINE_LAMBDA {
        if (g >= groups) return g;
        const int64_t lo = rightward ? column(g, 0) : column(g, 3);
        const int64_t hi = (rightward ? column(g, 3) : column(g, 0)) + ex;
        if (lo < 0 || hi > width - 1) return g;
        return g + (rightward ? groups_within(hi, 4 * q, width - 1, groups - g)
                              : groups_within(-lo, -4 * q, 0, groups - g));
    };
    auto inner = [&](uintptr_t from, uintptr_t to) VV_INLINE_LAMBDA {
        row_pass_rows rows;
        rows.top = pixel_pointer(setup.d, pixel_offset(setup.d, int32_t(column(from, 0)), top));
        rows.pitch = row_pitch(setup.d);
        rows.top_outside = top_outside;
        rows.two_rows = two_rows;
        rows.bottom_outside = bottom_outside;
        rows.ty = setup.ty;
        const row_weights w{setup.tx, constant_a(setup.d, constant_a_ones)};
        row_passes_for_step<L>(setup.dst, from, to, setup.qx, pixel_offset(setup.d, setup.qx, 0), setup.ex != 0, w, rows);
    };

    walk_span(
        setup.groups,
        // Every corner beyond the near edge; the leading edge run is read at the span's first sample.
        span_walk::counted([&](uintptr_t g) VV_INLINE_LAMBDA {
            return rightward ? column(g, 3) + ex < 0 : column(g, 3) >= width;
        }, [&](uintptr_t from, uintptr_t to) VV_INLINE_LAMBDA { beside(from, to, setup.start); }),
        span_walk::one_group([&](uintptr_t g) VV_INLINE_LAMBDA {
            return width > 0 && (rightward ? column(g, 0) < 0 : column(g, 0) + ex >= width);
        }, edge_group),
        span_walk::measured(inner_end, inner),
        span_walk::one_group([&](uintptr_t g) VV_INLINE_LAMBDA {
            return width > 0 && (rightward ? column(g, 0) <= width - 1 : column(g, 0) + ex >= 0);
        }, edge_group),
        span_walk::remaining([&](uintptr_t from, uintptr_t to) VV_INLINE_LAMBDA {
            beside(from, to, int32_t(uint32_t(setup.start) + uint32_t(4 * from)));
        }));
}

}  // namespace velvane::VELVANE_TIER_NS
