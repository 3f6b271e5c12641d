// The general bilinear span: every sample's x and y weights from its own float position, as the
// four-sample read computes them. Every group in place, all four corners of every lane, always
// blended; under clamp to border wholly outside groups at either end are zeros without a read,
// and only the groups with a corner outside test their corners.
// Each group's positions are recomputed from its float indices, four lanes at once, and pixel
// pairs (two lanes' pixels per vector) are blended with the lanes' weights paired the same way.
// A group whose lanes' corners all lie in 2 x 2 blocks inside the image (nearly every group off
// the border) needs only each block's top-left offset, formed a group ahead. No sample has a
// branch of its own: one test per group picks how its corners are loaded.
#pragma once

#include "access/filter_axis.hpp"
#include "span/read_span_bilinear_setup.hpp"
#include "span/span_lanes.hpp"
#include "span/span_walk.hpp"

namespace velvane::VELVANE_TIER_NS {

namespace bilinear_general {

using namespace span_lanes;
using span_lanes::samples_of;
using I = isa;

// Whether every lane's corners lie in a 2 x 2 block inside the image: on both axes
// 0 <= s < last (the last column or row as a float; a whole float below float(m) is below m),
// so floor + 1, the block's right column and bottom row, is a pixel of the image whether or not
// the lane blends it (s not whole). Then no fix-up changes an index, under clamp no corner is
// out, and every corner lies a fixed distance from the top-left one. Ordered comparisons: a NaN
// place is never a block.
VV_INLINE bool inner_blocks(f32x8 s, f32x8 last) { return I::all_set(I::within(s, last)); }

// The offsets of a group's top-left corners as they travel from the group's lead to its loads:
// moved to integer registers as soon as they are formed, or kept in a vector until the loads,
// whichever makes the tier's loop faster (bench_span_general shows it).
VV_INLINE auto travelling_offsets(i32x4 o) {
    if constexpr (offsets_move_early) return unsigned_offsets(o);
    else return o;
}

// Where a group's corners lie. Images whose every pixel offset fits 32 bits (every image in the
// 32-bit build) form the offsets in vector lanes, 8 x + y * row_pitch; larger ones one lane at a
// time with the whole pitch.
template <bool Offsets32>
struct corner_gather;

template <>
struct corner_gather<true> {
    using offsets_type = decltype(travelling_offsets(i32x4{}));

    const uint8_t* base;
    i32x4 pitch;
    uintptr_t row_bytes;  // the same pitch as a scalar

    // The offsets of pixels (x, y).
    VV_INLINE offsets_type offsets(i32x4 x, i32x4 y) const {
        return travelling_offsets(I::add_i(I::mul_lo_i(y, pitch), I::shl_i(x, 3)));
    }
    VV_INLINE lane_offsets lanes(i32x4 o) const { return unsigned_offsets(o); }
    VV_INLINE const lane_offsets& lanes(const lane_offsets& o) const { return o; }
    // Left and right corners of rows i0y and i1y.
    VV_INLINE void load(const xy_corners& a, lane_halves (&c)[4]) const {
        // The bottom row is the top one or the next: i1y - i0y is 0 or 1 for every inside corner
        // (clamp marks a row past the last, clamp to edge pins both into the image).
        const i32x4 r0 = I::mul_lo_i(a.y.i0, pitch);
        const i32x4 r1 = I::add_i(r0, I::andnot_i(I::eq_i(a.y.i1, a.y.i0), pitch));
        const i32x4 x0 = I::shl_i(a.x.i0, 3), x1 = I::shl_i(a.x.i1, 3);
        c[0] = pixels_at_offsets(base, unsigned_offsets(I::add_i(r0, x0)));
        c[1] = pixels_at_offsets(base, unsigned_offsets(I::add_i(r0, x1)));
        c[2] = pixels_at_offsets(base, unsigned_offsets(I::add_i(r1, x0)));
        c[3] = pixels_at_offsets(base, unsigned_offsets(I::add_i(r1, x1)));
    }
};

template <>
struct corner_gather<false> {
    using offsets_type = lane_offsets;

    const uint8_t* base;
    uintptr_t pitch;
    uintptr_t row_bytes;

    VV_INLINE lane_offsets offsets(i32x4 x, i32x4 y) const {
        const lane_columns c = columns_of(x), r = columns_of(y);
        const auto at = [&](int k) VV_INLINE_LAMBDA {
            return uintptr_t(uint32_t(r.at[k])) * pitch + uintptr_t(uint32_t(c.at[k])) * 8u;
        };
        return {{at(0), at(1), at(2), at(3)}};
    }
    VV_INLINE const lane_offsets& lanes(const lane_offsets& o) const { return o; }
    VV_INLINE void load(const xy_corners& a, lane_halves (&c)[4]) const {
        const lane_columns x0 = columns_of(a.x.i0), x1 = columns_of(a.x.i1);
        const lane_rows top = row_addresses(base, pitch, a.y.i0), bottom = row_addresses(base, pitch, a.y.i1);
        c[0] = pixels_at(top, x0);
        c[1] = pixels_at(top, x1);
        c[2] = pixels_at(bottom, x0);
        c[3] = pixels_at(bottom, x1);
    }
};

// Four samples from four blended pixels (lane k's in floats 2k, 2k + 1).
template <pixel_layout L>
VV_INLINE four_samples samples_of(f32x8 v) {
    if constexpr (L == pixel_layout::plain) {
        const f32x8 fill = I::pair(I::ba_fill(), I::ba_fill());
        const f32x8 s02 = I::pick_halves<0, 0, 0, 0>(v, fill), s13 = I::pick_halves<1, 0, 1, 0>(v, fill);
        return {{s02.lo(), s13.lo(), s02.hi(), s13.hi()}};
    } else {
        return samples_of<L>(lane_halves{v.lo(), v.hi()});
    }
}

// What a group's loads need, formed a group ahead of them: its float indices k (both halves),
// its weights, whether its lanes' corners lie in 2 x 2 blocks inside the image (inner_blocks), and
// then the top-left corners' byte offsets (formed for every group, used only for blocks).
template <class Offsets>
struct group_lead {
    f32x8 k, t;
    Offsets o;
    bool blocks;
};

// A group of 2 x 2 blocks: each row's two pixels of a lane's block are one 16-byte run, so only
// the top-left offsets move to the loads.
template <pixel_layout L, class Gather, class Lead>
VV_INLINE four_samples block_group(const Gather& gather, const Lead& g) {
    const lane_offsets o = gather.lanes(g.o);
    const neighbour_pixels top = neighbours_at(gather.base, o);
    const neighbour_pixels bottom = neighbours_at(gather.base + gather.row_bytes, o);
    // Each lane's weight twice (the two floats of its pixel): x pairs in tx, y pairs in ty.
    const f32x8 lo = I::twice_lo(g.t), hi = I::twice_hi(g.t);
    const f32x8 tx = I::pair_lows(lo, hi), ty = I::pair_highs(lo, hi);
    // A lane on a pixel centre (weight 0.0: i1 = i0 on that axis) blends its one corner with
    // itself, as every other read does: the block's other pixel is loaded but not used.
    const f32x8 zero = zero_lanes<f32x8>();
    const f32x8 x_apart = I::neq_unordered(tx, zero), y_apart = I::neq_unordered(ty, zero);
    const f32x8 upper = lerp(top.left, I::select(x_apart, top.left, top.right), tx);
    const f32x8 lower = lerp(bottom.left, I::select(x_apart, bottom.left, bottom.right), tx);
    return samples_of<L>(lerp(upper, I::select(y_apart, upper, lower), ty));
}

// A group whose corners all lie in the image: sixteen loads, no test.
template <pixel_layout L, class Gather>
VV_INLINE four_samples inside_group(const Gather& gather, const xy_corners& a) {
    lane_halves c[4];
    gather.load(a, c);
    const lane_halves tx = weights_twice(a.x.t);
    return samples_of<L>(lerp(lerp(c[0], c[1], tx), lerp(c[2], c[3], tx), weights_twice(a.y.t)));
}

// Lane K of a group next to the border: a corner with a negative index is (0, 0, 0, 0) and is
// not read; every channel is blended, so alpha is the summed weight of the inside corners (and a
// NaN weight makes every channel NaN).
template <int K>
VV_INLINE f32x4 masked_sample(const uint8_t* base, uintptr_t pitch, const xy_corners& a) {
    const int32_t x0 = I::lane<K>(a.x.i0), x1 = I::lane<K>(a.x.i1);
    const int32_t y0 = I::lane<K>(a.y.i0), y1 = I::lane<K>(a.y.i1);
    const auto corner = [&](int32_t x, int32_t y) VV_INLINE_LAMBDA {
        return (x | y) < 0 ? border_colour()
                           : widen_pixel(base + uintptr_t(uint32_t(y)) * pitch + uintptr_t(uint32_t(x)) * 8u);
    };
    const f32x4 tx = I::broadcast<K>(a.x.t), ty = I::broadcast<K>(a.y.t);
    return velvane::VELVANE_TIER_NS::lerp(velvane::VELVANE_TIER_NS::lerp(corner(x0, y0), corner(x1, y0), tx),
                                          velvane::VELVANE_TIER_NS::lerp(corner(x0, y1), corner(x1, y1), tx), ty);
}

template <pixel_layout L>
VV_INLINE four_samples masked_group(const uint8_t* base, uintptr_t pitch, const xy_corners& a) {
    return from_samples<L>(masked_sample<0>(base, pitch, a), masked_sample<1>(base, pitch, a),
                           masked_sample<2>(base, pitch, a), masked_sample<3>(base, pitch, a));
}

// The per-call values of a general span and what it forms from a group's float indices k:
// positions origin + step * k as the group loop forms them, for both axes at once (k is kept
// twice where the pair is one register), then the group's lead or its corners.
template <address A, class Gather>
struct group_forms {
    using S = sampler<A, false, filter_linear>;
    using lead = group_lead<typename Gather::offsets_type>;

    Gather gather;
    f32x8 origin, step, size, last;
    f32x4 step4;
    i32x4 mx, my;

    VV_INLINE f32x8 positions(f32x8 k) const { return I::add(origin, I::mul(step, k)); }
    // A group's blocks are found before any pinning: positions whose blocks lie inside the image
    // lie inside [0, size] (size = max_index + 1), where clamp to edge leaves them as they are,
    // and a position that pinning moves lies on the border, where there is no block. So the
    // group's lead needs no pinning, and only the groups on the way to the corner-by-corner
    // loads pin. Nor does it need the floor: in a block s is not negative, so its floor is its
    // truncation (what the lead forms for other groups is not used).
    VV_INLINE lead lead_of(f32x8 k) const {
        const f32x8 s = I::add(positions(k), every_lane<f32x8>(-0.5f));
        const i32x4_pair i0 = I::trunc(s);
        return {k, I::sub(s, I::to_float(i0)), gather.offsets(i0.lo, i0.hi), inner_blocks(s, last)};
    }
    VV_INLINE f32x8 following(f32x8 k) const {
        if constexpr (I::pair_is_one_register) return I::add(k, I::pair(step4, step4));
        const f32x4 n = I::add(k.lo(), step4);
        return I::pair(n, n);
    }
    // The corners of every lane, as the four-sample read forms them.
    // The indices are opaque where constants are formed in registers: the later tests look at
    // their sign bits alone, which the optimiser would otherwise narrow to a mask held in memory.
    VV_INLINE xy_corners corners_of(f32x8 k) const {
        xy_corners a = axis_corners_of<S>(positions(k), size, mx, my);
        a.x.i0 = opaque_where_constants_are_formed(a.x.i0);
        a.x.i1 = opaque_where_constants_are_formed(a.x.i1);
        a.y.i0 = opaque_where_constants_are_formed(a.y.i0);
        a.y.i1 = opaque_where_constants_are_formed(a.y.i1);
        return a;
    }
};

template <address A, pixel_layout L, class Gather>
VV_INLINE group_forms<A, Gather> group_forms_of(const span_setup<A, L>& setup, const Gather& gather) {
    const f32x4 extent = load_extent(setup.d);
    const i32x4 m = load_max_index(setup.d);
    const f32x4 last = I::to_float(m);
    const auto both = [](f32x4 v) VV_INLINE_LAMBDA { return I::pair(I::broadcast<0>(v), I::broadcast<1>(v)); };
    return {gather, both(setup.origin), both(setup.step), both(extent), both(last), lane_step(setup.d),
            I::broadcast_i<0>(m), I::broadcast_i<1>(m)};
}

// The current group (cur) and the next one (ahead): the next group's offsets are formed before
// the current group's loads and blends, so that those blends, waiting on the loads, do not hold
// up the next group's address arithmetic. Past the last group a lead is formed and never used.
template <address A, pixel_layout L, class Gather>
struct general_walk {
    using forms = group_forms<A, Gather>;

    const span_setup<A, L>& setup;
    const forms form;
    typename forms::lead cur, ahead;

    VV_INLINE general_walk(const span_setup<A, L>& span, const Gather& gather)
        : setup(span), form(group_forms_of(span, gather)) {
        const f32x4 k0 = first_group_indices(setup.d, setup.start);
        cur = form.lead_of(I::pair(k0, k0));
        ahead = form.lead_of(form.following(cur.k));
    }

    // The next group becomes the current one; the lead of the one after it is formed.
    VV_INLINE void advance() {
        cur = ahead;
        ahead = form.lead_of(form.following(cur.k));
    }
    VV_INLINE xy_corners corners() const { return form.corners_of(cur.k); }

    // Groups with every corner inside, from group g on: runs of 2 x 2 blocks (away from the last
    // column and row) in a loop of their own, and between them one group corner by corner (a
    // clamped edge, the last column or row) when inside() holds for it; where it does not, the
    // stretch ends there. The test is one per group, never per sample. Returns where it ended.
    template <class Inside>
    VV_INLINE uintptr_t inside_groups(uintptr_t g, uintptr_t groups, Inside inside) {
        while (g < groups) {
            for (; g < groups && cur.blocks; ++g) {
                setup.dst.store(g, block_group<L>(form.gather, cur));
                advance();
            }
            if (g == groups || !inside()) break;
            setup.dst.store(g, inside_group<L>(form.gather, corners()));
            advance();
            ++g;
        }
        return g;
    }

    // Lanes after the marking of clamp to border: wholly outside (both x or both y indices
    // negative), some corner outside (a negative index).
    VV_INLINE bool wholly_outside() const {
        const xy_corners a = corners();
        const i32x4 out = I::or_i(I::and_i(a.x.i0, a.x.i1), I::and_i(a.y.i0, a.y.i1));
        return I::sign_bits_i(out) == 0xF;
    }
    VV_INLINE bool some_corner_out() const {
        const xy_corners a = corners();
        return I::sign_bits_i(I::or_i(I::or_i(a.x.i0, a.x.i1), I::or_i(a.y.i0, a.y.i1))) != 0;
    }
    VV_INLINE void store_masked(uintptr_t g) {
        setup.dst.store(g, masked_group<L>(form.gather.base, form.gather.row_bytes, corners()));
        advance();
    }
    VV_INLINE void store_border(uintptr_t g) {
        store_border_group(setup.dst, g);
        advance();
    }

    // Clamp to edge fixes every corner up into the image: no stretches.
    VV_INLINE void run_edge() {
        inside_groups(0, setup.groups, []() VV_INLINE_LAMBDA { return true; });
    }
    // Clamp to border: the inner stretch (2 x 2 blocks inside the image need no further test)
    // between the groups that test their corners.
    VV_INLINE void run_clamp() {
        const auto outside = [&](uintptr_t) VV_INLINE_LAMBDA { return wholly_outside(); };
        const auto not_outside = [&](uintptr_t) VV_INLINE_LAMBDA { return !wholly_outside(); };
        const auto corner_out = [&](uintptr_t) VV_INLINE_LAMBDA { return some_corner_out(); };
        const auto masked = [&](uintptr_t g) VV_INLINE_LAMBDA { store_masked(g); };
        const auto border = [&](uintptr_t g) VV_INLINE_LAMBDA { store_border(g); };
        const auto inner = [&](uintptr_t g, uintptr_t groups) VV_INLINE_LAMBDA {
            return inside_groups(g, groups, [&]() VV_INLINE_LAMBDA { return !some_corner_out(); });
        };
        walk_span(setup.groups, span_walk::each_group(outside, border), span_walk::each_group(corner_out, masked),
                  inner, span_walk::each_group(not_outside, masked),
                  span_walk::remaining([&](uintptr_t from, uintptr_t to) VV_INLINE_LAMBDA { setup.fill_border(from, to); }));
    }
};

template <address A, pixel_layout L, class Gather>
VV_INLINE void walk_general(const span_setup<A, L>& setup, const Gather& gather) {
    general_walk<A, L, Gather> walk(setup, gather);
    if constexpr (A == address::edge) walk.run_edge();
    else walk.run_clamp();
}

}  // namespace bilinear_general

template <address A, pixel_layout L>
VV_INLINE void bilinear_general_span(const span_setup<A, L>& setup) {
    using namespace bilinear_general;
    const uint8_t* base = pixel_base(setup.d);
    const uintptr_t pitch = row_pitch(setup.d);
    if constexpr (sizeof(uintptr_t) > 4) {
        const int32_t mx = setup.max_x, my = setup.max_y;
        const bool offsets32 = mx >= 0 && my >= 0 && pitch < (uint64_t(1) << 32) &&
                               uint64_t(my) * pitch + uint64_t(mx) * 8u < (uint64_t(1) << 32);
        if (!offsets32) return walk_general(setup, corner_gather<false>{base, pitch, pitch});
    }
    walk_general(setup, corner_gather<true>{base, isa::splat_i(int32_t(uint32_t(pitch))), pitch});
}

}  // namespace velvane::VELVANE_TIER_NS
