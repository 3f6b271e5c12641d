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

namespace bilinear_row {

// The rows of the inner groups. Clamp to border: a row outside the image is never read. Clamp
// to edge: the rows the edge fix-up gives every sample; one row when they coincide.
struct row_span_rows {
    int32_t top;
    bool two_rows, top_outside, bottom_outside;
};

// One row span: its columns, the tests that place a group and what each stretch writes.
template <address A, pixel_layout L>
struct row_walk {
    const span_setup<A, L>& setup;
    int64_t q, ex, width;
    int64_t first;  // a(start)
    bool rightward;
    row_span_rows rows;

    VV_INLINE explicit row_walk(const span_setup<A, L>& s)
        : setup(s), q(s.qx), ex(s.ex), width(int64_t(s.max_x) + 1), first(int64_t(s.i0x) + q * int64_t(s.start)),
          rightward(q > 0) {
        place_rows();
    }

    // a(start + 4g + i) for sample i of group g.
    VV_INLINE int64_t column(uintptr_t g, int i) const { return first + q * (int64_t(4 * g) + i); }

    // Every corner beyond the near edge; across the near edge; across the far edge.
    VV_INLINE bool before_near_edge(uintptr_t g) const {
        return rightward ? column(g, 3) + ex < 0 : column(g, 3) >= width;
    }
    VV_INLINE bool across_near_edge(uintptr_t g) const {
        return width > 0 && (rightward ? column(g, 0) < 0 : column(g, 0) + ex >= width);
    }
    VV_INLINE bool across_far_edge(uintptr_t g) const {
        return width > 0 && (rightward ? column(g, 0) <= width - 1 : column(g, 0) + ex >= 0);
    }

    // The inner stretch: groups whose corner columns all lie in [0, width - 1]. The group's
    // lowest and highest columns move by 4q per group, so one of them ends the stretch.
    VV_INLINE uintptr_t inner_end(uintptr_t g, uintptr_t groups) const {
        if (g >= groups) return g;
        const int64_t lo = rightward ? column(g, 0) : column(g, 3);
        const int64_t hi = (rightward ? column(g, 3) : column(g, 0)) + ex;
        if (lo < 0 || hi > width - 1) return g;
        return g + (rightward ? groups_within(hi, 4 * q, width - 1, groups - g)
                              : groups_within(-lo, -4 * q, 0, groups - g));
    }
    VV_INLINE void inner(uintptr_t from, uintptr_t to) const {
        row_pass_rows passes;
        passes.top = pixel_pointer(setup.d, pixel_offset(setup.d, int32_t(column(from, 0)), rows.top));
        passes.pitch = row_pitch(setup.d);
        passes.top_outside = rows.top_outside;
        passes.two_rows = rows.two_rows;
        passes.bottom_outside = rows.bottom_outside;
        passes.ty = setup.ty;
        const row_weights_of<L> w = row_weights_for<L>(setup.tx, constant_a(setup.d, constant_a_ones));
        row_passes_for_step<L>(setup.dst, from, to, setup.qx, pixel_offset(setup.d, setup.qx, 0), setup.ex != 0, w,
                               passes);
    }

    // Groups beside the image: border colour, or under clamp to edge one single-sample read at
    // the stretch's first sample, replicated.
    VV_INLINE void beside(uintptr_t from, uintptr_t to, int32_t first_index) const {
        if constexpr (A == address::edge) {
            const f32x4 sample = setup.read_on_row(first_index);
            setup.fill(from, to, sample);
        } else {
            setup.fill_border(from, to);
        }
    }
    VV_INLINE void edge_group(uintptr_t g) const { setup.read_group(g, false); }

    VV_INLINE void run() const {
        const auto edge = [&](uintptr_t g) VV_INLINE_LAMBDA { edge_group(g); };
        walk_span(
            setup.groups,
            span_walk::counted([&](uintptr_t g) VV_INLINE_LAMBDA { return before_near_edge(g); },
                               [&](uintptr_t from, uintptr_t to) VV_INLINE_LAMBDA { beside(from, to, setup.start); }),
            span_walk::one_group([&](uintptr_t g) VV_INLINE_LAMBDA { return across_near_edge(g); }, edge),
            span_walk::measured([&](uintptr_t g, uintptr_t groups) VV_INLINE_LAMBDA { return inner_end(g, groups); },
                                [&](uintptr_t from, uintptr_t to) VV_INLINE_LAMBDA { inner(from, to); }),
            span_walk::one_group([&](uintptr_t g) VV_INLINE_LAMBDA { return across_far_edge(g); }, edge),
            span_walk::remaining([&](uintptr_t from, uintptr_t to) VV_INLINE_LAMBDA {
                beside(from, to, int32_t(uint32_t(setup.start) + uint32_t(4 * from)));
            }));
    }

private:
    // The rows, written field by field into the walk: a row_span_rows returned by value travels
    // as one packed integer, through which the compiler no longer sees that clamp to edge has no
    // outside row, and it then compiles the border passes in too.
    VV_INLINE void place_rows() {
        rows.top = setup.i0y;
        rows.two_rows = setup.ey != 0;
        rows.top_outside = false;
        rows.bottom_outside = false;
        if constexpr (A == address::edge) {
            if (setup.i0y < 0) {
                rows.top = 0;
                rows.two_rows = false;
            } else if (setup.i0y >= setup.max_y) {
                rows.top = setup.max_y;
                rows.two_rows = false;
            }
        } else {
            rows.top_outside = setup.i0y < 0 || setup.i0y > setup.max_y;
            rows.bottom_outside = setup.i0y + 1 < 0 || setup.i0y + 1 > setup.max_y;
        }
    }
};

}  // namespace bilinear_row

template <address A, pixel_layout L>
VV_INLINE void bilinear_row_span(const span_setup<A, L>& setup) {
    bilinear_row::row_walk<A, L>(setup).run();
}

}  // namespace velvane::VELVANE_TIER_NS
