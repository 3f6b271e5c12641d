// The fractional row bilinear span: step (dx, 0) with dx not a usable whole number and both
// origin rows inside the image. Every sample's x weight comes from its own float position, as
// the four-sample read computes it; the y weight is the origin's. Inner groups load their
// corners from one or two fixed rows, four lanes at once, and blend pixel pairs (two lanes'
// pixels per vector) with the lanes' weights paired the same way; groups at the edges go through
// the four-sample read (under clamp to border, groups wholly beyond the entry edge are zeros).
// No sample has a branch of its own: one test per group picks how its corners are loaded.
#pragma once

#include "access/filter_axis.hpp"
#include "span/read_span_bilinear_setup.hpp"
#include "span/span_lanes.hpp"
#include "span/span_walk.hpp"
#include "wide/read4_2d.hpp"

namespace velvane::VELVANE_TIER_NS {

namespace bilinear_fractional_row {

using namespace span_lanes;
using I = isa;

// Every lane's corners are neighbours (i1 = i0 + 1) on an axis.
VV_INLINE bool neighbours(i32x4 i0, i32x4 i1) {
    return I::sign_bits_i(I::eq_i(I::sub_i(i1, i0), I::splat_i(1))) == 0xF;
}

// The x blend of one row's corners (columns c0 and c1 of each lane), or the left pixels alone.
VV_INLINE lane_halves row_blend(const lane_rows& rows, const lane_columns& c0, const lane_columns& c1,
                               const lane_halves& tx, bool blend) {
    const lane_halves left = pixels_at(rows, c0);
    return blend ? lerp(left, pixels_at(rows, c1), tx) : left;
}

// A choice fixed for the whole call, as a type, so that a loop is compiled once per outcome and
// its groups do not test it again; or, where a copy per outcome is not worth its code, a plain
// value tested where it is used.
template <bool B>
struct fixed {
    VV_INLINE constexpr operator bool() const { return B; }
};

struct tested {
    bool value;
    VV_INLINE operator bool() const { return value; }
};

// f(fixed<a>, fixed<b>) for the call's a and b: four copies of f's loop, one picked.
template <class F>
VV_INLINE auto with_fixed(bool a, bool b, F f) {
    const auto second = [&](auto fa) VV_INLINE_LAMBDA { return b ? f(fa, fixed<true>{}) : f(fa, fixed<false>{}); };
    return a ? second(fixed<true>{}) : second(fixed<false>{});
}

// The span's positions along the row and their corners, looked at one group ahead of the
// loads, as in the general span: the current group's positions x and corners p, the next
// group's x_ahead and p_ahead (k: the next group's float indices).
struct row_lookahead {
    f32x4 ox, sx, step4;
    i32x4 max_x;
    f32x4 k, x, x_ahead;
    corners_x4 p, p_ahead;

    VV_INLINE row_lookahead(f32x4 origin_x, f32x4 step_x, f32x4 lane_step, int32_t last_column, f32x4 k0)
        : ox(origin_x), sx(step_x), step4(lane_step), max_x(I::splat_i(last_column)), k(k0) {
        x = span_positions(ox, sx, k);
        p = corners_at(x);
        step_positions();
        p_ahead = corners_at(x_ahead);
    }

    // The next group becomes the current one, its positions and corners together.
    VV_INLINE void advance() {
        x = x_ahead;
        p = p_ahead;
        step_positions();
        p_ahead = corners_at(x_ahead);
    }
    // The same for groups that read no corners (the leading border): the positions alone move,
    // and p, p_ahead keep the corners of the groups before. form_corners() brings them to x and
    // x_ahead before a group reads them again.
    VV_INLINE void advance_positions() {
        x = x_ahead;
        step_positions();
    }
    VV_INLINE void form_corners() {
        p = corners_at(x);
        p_ahead = corners_at(x_ahead);
    }

private:
    VV_INLINE void step_positions() {
        k = I::add(k, step4);
        x_ahead = span_positions(ox, sx, k);
    }
    // The read's corner arithmetic, with the memory guard of clamp_none: indices pinned into the
    // row, which no inner lane needs.
    VV_INLINE corners_x4 corners_at(f32x4 at) const {
        corners_x4 q = corner_index(at);
        index_guard<address::none>(q.i0, q.i1, max_x);
        return q;
    }
};

// One fractional row span: the call's fixed values, the look-ahead, the tests that place a group
// (on the current positions) and what each stretch of the walk writes.
template <address A, pixel_layout L>
struct fractional_row_walk {
    const span_setup<A, L>& setup;
    f32x4 half, neg_half, w;
    f32x4 last;  // M, the last column as a float
    f32x4 oy;
    bool leftward, two_rows;
    // Byte offsets of every column of the row fit 32 bits. The 32-bit build's address arithmetic
    // wraps at 32 bits anyway, so there both ways of loading a column form the same address.
    bool columns32;
    const uint8_t* top;
    const uint8_t* bottom;
    lane_halves ty;
    row_lookahead at;

    VV_INLINE explicit fractional_row_walk(const span_setup<A, L>& span)
        : setup(span),
          half(constant_a(setup.d, constant_a_half)),
          neg_half(I::sub(I::zero(), half)),
          w(I::broadcast<0>(load_extent(setup.d))),
          last(I::to_float(I::splat_i(setup.max_x))),
          oy(I::broadcast<1>(setup.origin)),
          leftward((I::sign_bits(I::lt(I::broadcast<0>(setup.step), I::zero())) & 1) != 0),
          two_rows(setup.ey != 0),
          columns32(sizeof(uintptr_t) == 4 || (setup.max_x >= 0 && uint64_t(setup.max_x) * 8u < (uint64_t(1) << 32))),
          top(pixel_pointer(setup.d, pixel_offset(setup.d, 0, setup.i0y))),
          bottom(top + row_pitch(setup.d)),
          ty(weights_twice(setup.ty)),
          at(I::broadcast<0>(setup.origin), I::broadcast<0>(setup.step), lane_step(setup.d), setup.max_x,
             first_group_indices(setup.d, setup.start)) {}

    // Per lane: before column 0's centre, after the last column's, NaN (all three count as near an
    // edge); wholly beyond the left or right edge.
    VV_INLINE int left_edge() const { return I::sign_bits(I::or_(I::lt(at.x, half), I::neq_unordered(at.x, at.x))); }
    VV_INLINE int right_edge() const {
        return I::sign_bits(I::or_(I::lt(last, I::sub(at.x, half)), I::neq_unordered(at.x, at.x)));
    }
    VV_INLINE bool beyond_left() const { return I::sign_bits(I::le(at.x, neg_half)) == 0xF; }
    VV_INLINE bool beyond_right() const { return I::sign_bits(I::le(w, I::sub(at.x, half))) == 0xF; }

    // Leading border (clamp to border): every lane wholly beyond the entry edge.
    VV_INLINE bool leading_border() const {
        if constexpr (A == address::clamp) return leftward ? beyond_right() : beyond_left();
        else return false;
    }
    // Leading edge groups: some lane at either edge.
    VV_INLINE bool near_an_edge() const { return (left_edge() | right_edge()) != 0; }
    // Trailing groups go to the four-sample read. The AVX tier's clamp-to-border span stores the
    // groups from the first one wholly beyond the far edge as zeros instead (which the read gives
    // there for every finite position).
    VV_INLINE bool trailing_edge() const {
        if constexpr (A == address::clamp && caps.border_beyond_far_edge)
            return !(leftward ? beyond_left() : beyond_right());
        else return true;
    }

    VV_INLINE void store_edge(uintptr_t g) {
        setup.dst.store(g, read4_2d<typename span_setup<A, L>::S, L>(setup.d, at.x, oy));
        at.advance();
    }
    VV_INLINE void store_border(uintptr_t g) {
        store_border_group(setup.dst, g);
        at.advance_positions();
    }

    // An inner group from its corners in the row or rows. Groups whose four x weights are all 0
    // take their left pixels unblended where unblended_ok.
    template <class Rows2, class Offsets32>
    VV_INLINE void store_inner(uintptr_t g, bool unblended_ok, Rows2 rows2, Offsets32 offsets32) {
        const corners_x4& p = at.p;
        const bool blend = !(unblended_ok && I::sign_bits(I::eq(p.t, I::zero())) == 0xF);
        const lane_halves tx = weights_twice(p.t);
        lane_halves v;
        if (offsets32 && neighbours(p.i0, p.i1)) {
            // Each lane's right pixel follows its left one: only the left columns move to the loads.
            const lane_offsets o = unsigned_offsets(I::shl_i(p.i0, 3));
            v = lerp(pixels_at_offsets(top, o), pixels_at_offsets(top + 8, o), tx);
            if (rows2) v = lerp(v, lerp(pixels_at_offsets(bottom, o), pixels_at_offsets(bottom + 8, o), tx), ty);
        } else {
            const lane_columns c0 = columns_of(p.i0), c1 = columns_of(p.i1);
            v = row_blend(one_row(top), c0, c1, tx, blend);
            if (rows2) v = lerp(v, row_blend(one_row(bottom), c0, c1, tx, blend), ty);
        }
        setup.dst.store(g, samples_of<L>(v));
        at.advance();
    }

    // The inner run: groups with no lane at the far edge (the first inner group has none at
    // either), compiled once per outcome of the choices fixed for the call.
    template <class ToLeft, class Rows2, class Offsets32>
    VV_INLINE uintptr_t inner_run(uintptr_t from, uintptr_t groups, ToLeft to_left, Rows2 rows2, Offsets32 offsets32) {
        constexpr bool transposed = L == pixel_layout::transposed;
        const bool unblended_ok = !to_left && (A == address::edge || (!transposed && rows2));
        const auto before_far_edge = [&](uintptr_t) VV_INLINE_LAMBDA {
            return (to_left ? left_edge() : right_edge()) == 0;
        };
        const auto inner = [&](uintptr_t g) VV_INLINE_LAMBDA { store_inner(g, unblended_ok, rows2, offsets32); };
        return span_walk::each_group(before_far_edge, inner)(from, groups);
    }
    // The far edge is the left one, two rows: fixed for rows whose column offsets fit 32 bits, so
    // that the groups test only what changes from group to group. Longer rows (2^29 columns or
    // more) take one copy that tests the choices per group.
    VV_INLINE uintptr_t inner_stretch(uintptr_t from, uintptr_t groups) {
        if (!columns32) return inner_run(from, groups, tested{leftward}, tested{two_rows}, fixed<false>{});
        return with_fixed(leftward, two_rows, [&](auto to_left, auto rows2) VV_INLINE_LAMBDA {
            return inner_run(from, groups, to_left, rows2, fixed<true>{});
        });
    }
    // The leading edge stretch. Leading border groups move only the positions: the corners of the
    // group the walk has reached, and of the next one, are formed here.
    VV_INLINE uintptr_t leading_edge(uintptr_t from, uintptr_t groups) {
        if (A == address::clamp && from > 0 && from < groups) at.form_corners();
        const auto near = [&](uintptr_t) VV_INLINE_LAMBDA { return near_an_edge(); };
        const auto edge = [&](uintptr_t g) VV_INLINE_LAMBDA { store_edge(g); };
        return span_walk::each_group(near, edge)(from, groups);
    }

    VV_INLINE void run() {
        const auto border = [&](uintptr_t) VV_INLINE_LAMBDA { return leading_border(); };
        const auto trailing = [&](uintptr_t) VV_INLINE_LAMBDA { return trailing_edge(); };
        const auto edge = [&](uintptr_t g) VV_INLINE_LAMBDA { store_edge(g); };
        walk_span(setup.groups,
                  span_walk::each_group(border, [&](uintptr_t g) VV_INLINE_LAMBDA { store_border(g); }),
                  [&](uintptr_t from, uintptr_t groups) VV_INLINE_LAMBDA { return leading_edge(from, groups); },
                  [&](uintptr_t from, uintptr_t groups) VV_INLINE_LAMBDA { return inner_stretch(from, groups); },
                  span_walk::each_group(trailing, edge),
                  span_walk::remaining([&](uintptr_t from, uintptr_t to) VV_INLINE_LAMBDA { setup.fill_border(from, to); }));
    }
};

}  // namespace bilinear_fractional_row

template <address A, pixel_layout L>
VV_INLINE void bilinear_fractional_row_span(const span_setup<A, L>& setup) {
    bilinear_fractional_row::fractional_row_walk<A, L> walk(setup);
    walk.run();
}

}  // namespace velvane::VELVANE_TIER_NS
