// Stepped spans: both steps usable whole numbers, the y step not 0 (slanted and vertical lines).
// Sample k's corners are columns i0x + qx * k (+ ex) and rows i0y + qy * k (+ ey), with the
// origin's weights. Groups are classified in order by range tests on their corners, in 64-bit
// arithmetic (no test ever sees a wrapped index):
//   clamp to border: border colour while wholly before an entry edge (rows, then columns); the
//     four-sample read while the first sample has a corner before an entry edge; the inner run
//     (two row passes); the four-sample read until a group lies wholly beyond a far edge; then
//     border colour.
//   clamp to edge: the four-sample read while the first sample has a corner before an entry
//     edge; the inner run; the four-sample read for every later group.
#pragma once

#include "span/span_row_passes.hpp"
#include "span/read_span_bilinear_setup.hpp"
#include "span/span_walk.hpp"

namespace velvane::VELVANE_TIER_NS {

// Both rows of the inner groups [from, to) in one pass, group by group. A stepped span moves
// down (or up) a row every sample or so, so one sample's bottom row is the next one's top row:
// read together, each row's cache line and page are fetched once. Two row passes would fetch
// every line again in pass 2, long after pass 1 had, which on a tall image means a second miss
// in the cache and the address translation per sample.
template <pixel_layout L, class Pattern>
VV_INLINE void stepped_two_row_pass(const span_destination<L>& destination, uintptr_t from, uintptr_t to,
                                    const Pattern& pattern, const row_pass_rows& rows) {
    const span_destination<L> dst = destination;
    const uintptr_t group_bytes = 4 * pattern.stride;
    const uint8_t* top = rows.top;
    constexpr uintptr_t ahead = 4;
    for (uintptr_t g = from; g < to; ++g, top += group_bytes) {
        if (to - g > ahead) {
            const uint8_t* later = top + ahead * group_bytes;
            for (int i = 0; i < 4; ++i) __builtin_prefetch(later + uintptr_t(i) * pattern.stride);
        }
        pattern.walk(top, g, g + 1, [&](uintptr_t, const auto& v) VV_INLINE_LAMBDA {
            pattern.walk(top + rows.pitch, g, g + 1, [&](uintptr_t, const auto& w) VV_INLINE_LAMBDA {
                store_values(dst, g, rows_blended(v, w, rows.ty));
            });
        });
    }
}

namespace bilinear_stepped {

// The corners a stepped span's group is placed by: its first sample's left column and top row,
// and its last sample's.
struct group_corners {
    int64_t col, row, col3, row3;
};

// One stepped span: its corner arithmetic, the tests that place a group (on its corners) and
// what each stretch writes.
template <address A, pixel_layout L>
struct stepped_walk {
    const span_setup<A, L>& setup;
    int64_t qx, qy, ex, ey, width, height;
    int64_t c0, r0;  // the corners of sample `start`
    bool left, up;

    VV_INLINE explicit stepped_walk(const span_setup<A, L>& s)
        : setup(s), qx(s.qx), qy(s.qy), ex(s.ex), ey(s.ey), width(int64_t(s.max_x) + 1),
          height(int64_t(s.max_y) + 1), c0(int64_t(s.i0x) + qx * int64_t(s.start)),
          r0(int64_t(s.i0y) + qy * int64_t(s.start)), left(qx < 0), up(qy < 0) {}

    VV_INLINE group_corners at(uintptr_t g) const {
        const int64_t k = int64_t(4 * g);
        return {c0 + qx * k, r0 + qy * k, c0 + qx * (k + 3), r0 + qy * (k + 3)};
    }
    // Wholly before the entry edge, in rows and in columns.
    VV_INLINE bool before_rows(const group_corners& p) const { return up ? p.row3 >= height : p.row3 + ey < 0; }
    VV_INLINE bool before_columns(const group_corners& p) const { return left ? p.col3 >= width : p.col3 + ex < 0; }
    // The first sample has a corner before an entry edge.
    VV_INLINE bool near_edge(const group_corners& p) const {
        return (left ? p.col + ex >= width : p.col < 0) || (up ? p.row + ey >= height : p.row < 0);
    }
    // The last sample's corners lie within the far edges (the first's within the entry edges
    // follows from near_edge failing, as corners move monotonically).
    VV_INLINE bool inside_far(const group_corners& p) const {
        return (left ? p.col3 >= 0 : p.col3 + ex < width) && (up ? p.row3 >= 0 : p.row3 + ey < height);
    }
    // The first sample lies wholly beyond a far edge.
    VV_INLINE bool beyond(const group_corners& p) const {
        return (up ? p.row + ey < 0 : p.row >= height) || (left ? p.col + ex < 0 : p.col >= width);
    }

    // Clamp to border: wholly before the entry edge in rows, then (the groups after those) in
    // columns. Clamp to edge reads those groups at the entry edge.
    VV_INLINE uintptr_t leading_end(uintptr_t g, uintptr_t groups) const {
        if constexpr (A == address::clamp) {
            while (g < groups && before_rows(at(g))) ++g;
            while (g < groups && before_columns(at(g))) ++g;
        }
        (void)groups;
        return g;
    }
    // The inner run: after the entry edge groups no first sample has a corner before an entry
    // edge, so the run lasts while the last sample's corners lie within both far edges, each
    // moving towards its edge by 4q per group.
    VV_INLINE uintptr_t inner_end(uintptr_t g, uintptr_t groups) const {
        if (g >= groups) return g;
        const group_corners p = at(g);
        if (near_edge(p) || !inside_far(p)) return g;
        const uintptr_t along_x = left ? groups_within(-p.col3, -4 * qx, 0, groups - g)
                                       : groups_within(p.col3 + ex, 4 * qx, width - 1, groups - g);
        const uintptr_t along_y = up ? groups_within(-p.row3, -4 * qy, 0, groups - g)
                                     : groups_within(p.row3 + ey, 4 * qy, height - 1, groups - g);
        return g + (along_x < along_y ? along_x : along_y);
    }
    VV_INLINE void inner(uintptr_t from, uintptr_t to) const {
        const group_corners p = at(from);
        row_pass_rows rows;
        rows.top = pixel_pointer(setup.d, pixel_offset(setup.d, int32_t(p.col), int32_t(p.row)));
        rows.pitch = row_pitch(setup.d);
        rows.top_outside = false;
        rows.two_rows = setup.ey != 0;
        rows.bottom_outside = false;
        rows.ty = setup.ty;
        const row_weights_of<L> w = row_weights_for<L>(setup.tx, constant_a(setup.d, constant_a_ones));
        // The corner stride, read with the pixel-by-pixel pattern whatever it is.
        const uintptr_t stride = pixel_offset(setup.d, setup.qx, setup.qy);
        if (!rows.two_rows) {
            row_passes_for_step<L>(setup.dst, from, to, 0, stride, setup.ex != 0, w, rows);
        } else if (setup.ex != 0) {
            stepped_two_row_pass(setup.dst, from, to, pixel_step_pattern<L, true, 0>{w, stride}, rows);
        } else {
            stepped_two_row_pass(setup.dst, from, to, pixel_step_pattern<L, false, 0>{w, stride}, rows);
        }
    }

    // Clamp to edge has no border stretches: every group after the inner run goes to the
    // four-sample read.
    VV_INLINE void run() const {
        const auto border = [&](uintptr_t from, uintptr_t to) VV_INLINE_LAMBDA { setup.fill_border(from, to); };
        const auto edge_group = [&](uintptr_t g) VV_INLINE_LAMBDA { setup.read_group(g, true); };
        const auto entering = [&](uintptr_t g) VV_INLINE_LAMBDA { return near_edge(at(g)); };
        const auto leaving = [&](uintptr_t g) VV_INLINE_LAMBDA { return A == address::edge || !beyond(at(g)); };
        walk_span(setup.groups,
                  span_walk::measured([&](uintptr_t g, uintptr_t n) VV_INLINE_LAMBDA { return leading_end(g, n); },
                                      border),
                  span_walk::each_group(entering, edge_group),
                  span_walk::measured([&](uintptr_t g, uintptr_t n) VV_INLINE_LAMBDA { return inner_end(g, n); },
                                      [&](uintptr_t from, uintptr_t to) VV_INLINE_LAMBDA { inner(from, to); }),
                  span_walk::each_group(leaving, edge_group), span_walk::remaining(border));
    }
};

}  // namespace bilinear_stepped

template <address A, pixel_layout L>
VV_INLINE void bilinear_stepped_span(const span_setup<A, L>& setup) {
    bilinear_stepped::stepped_walk<A, L>(setup).run();
}

}  // namespace velvane::VELVANE_TIER_NS
