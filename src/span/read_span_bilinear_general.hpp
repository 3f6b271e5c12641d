// The two bilinear span cases that compute every sample's x weight from its own float position,
// as the four-sample read does:
// - the general span: every group in place, all four corners of every lane, always blended;
//   under clamp to border wholly outside groups at either end are zeros without a read, and
//   only the groups with a corner outside test their corners;
// - the fractional row span: step (dx, 0) with dx not a usable whole number and both origin rows
//   inside the image: inner groups from one or two fixed rows, groups at the edges through the
//   four-sample read (under clamp to border, groups wholly beyond the entry edge are zeros).
// Both recompute each group's positions from its float indices and work on four lanes at once,
// and blend pixel pairs (two lanes' pixels per vector) with the lanes' weights paired the same
// way. In the general span a group whose lanes' corners all lie in 2 x 2 blocks inside the image
// (nearly every group off the border) needs only each block's top-left offset, formed a group
// ahead; the fractional row span loads its corners from one or two fixed rows. No sample has a
// branch of its own: one test per group picks how its corners are loaded.
#pragma once

#include "access/filter_axis.hpp"
#include "simd/lane_address.hpp"
#include "span/read_span_bilinear_setup.hpp"
#include "span/span_walk.hpp"
#include "wide/read4_2d.hpp"

namespace velvane::VELVANE_TIER_NS {

namespace bilinear_general {

using I = isa;

// Four lanes' values as two pixel pairs: lanes 0-1 in lo, lanes 2-3 in hi, each lane two floats
// (R, G of a pixel, or a weight twice).
struct lane_pairs {
    f32x4 lo, hi;
};

VV_INLINE lane_pairs lerp(const lane_pairs& p, const lane_pairs& q, const lane_pairs& t) {
    return {velvane::VELVANE_TIER_NS::lerp(p.lo, q.lo, t.lo), velvane::VELVANE_TIER_NS::lerp(p.hi, q.hi, t.hi)};
}

// Each lane's weight, twice: the weights of a pixel pair's two floats.
VV_INLINE lane_pairs paired_weights(f32x4 t) { return {I::interleave_lo(t, t), I::interleave_hi(t, t)}; }

// Row addresses and columns of four lanes. Every index is known to lie in the image (so not
// negative): it is taken unsigned, which costs no sign extension. The lanes go through memory
// (one store and four loads per vector), the cheap way to sixteen lane indices.
struct lane_rows {
    const uint8_t* at[4];
};

VV_INLINE lane_rows rows_of(const uint8_t* base, uintptr_t pitch, i32x4 y) {
    alignas(16) int32_t r[4];
    I::spill_lanes(r, y);
    const auto row = [&](int k) VV_INLINE_LAMBDA { return base + uintptr_t(uint32_t(r[k])) * pitch; };
    return {{row(0), row(1), row(2), row(3)}};
}

// The same row for every lane.
VV_INLINE lane_rows one_row(const uint8_t* row) { return {{row, row, row, row}}; }

struct lane_columns {
    alignas(16) int32_t at[4];
};

VV_INLINE lane_columns columns_of(i32x4 x) {
    lane_columns c;
    I::spill_lanes(c.at, x);
    return c;
}

VV_INLINE lane_pairs pixels_at(const lane_rows& rows, const lane_columns& x) {
    const auto at = [&](int k) VV_INLINE_LAMBDA { return rows.at[k] + uintptr_t(uint32_t(x.at[k])) * 8u; };
    return {I::load8_high(I::load8(at(0)), at(1)), I::load8_high(I::load8(at(2)), at(3))};
}

// The x blend of one row's corners (columns c0 and c1 of each lane), or the left pixels alone.
VV_INLINE lane_pairs row_blend(const lane_rows& rows, const lane_columns& c0, const lane_columns& c1,
                               const lane_pairs& tx, bool blend) {
    const lane_pairs left = pixels_at(rows, c0);
    return blend ? lerp(left, pixels_at(rows, c1), tx) : left;
}

// Four samples from their blended pixel pairs: B is 0.0 and A 1.0, which is what blending the
// widened pixels' 0.0 and 1.0 with finite weights gives.
template <pixel_layout L>
VV_INLINE four_samples samples_of(const lane_pairs& v) {
    if constexpr (L == pixel_layout::plain) return widen_pairs(v.lo, v.hi);
    else return from_channels<L>(split_channels(v.lo, v.hi), I::splat(1.0f));
}

// The pixels at byte offsets o of `from`, one 8-byte load each; the second pixel of a pair loads
// straight into the upper half, which saves the move that would join two separate loads.
VV_INLINE lane_pairs pairs_at(const uint8_t* from, const lane_offsets& o) {
    return {I::load8_high(I::load8(from + o.at[0]), from + o.at[1]),
            I::load8_high(I::load8(from + o.at[2]), from + o.at[3])};
}

// Every lane's corners are neighbours (i1 = i0 + 1) on an axis.
VV_INLINE bool neighbours(i32x4 i0, i32x4 i1) {
    return I::sign_bits_i(I::eq_i(I::sub_i(i1, i0), I::splat_i(1))) == 0xF;
}

// A group's place on both axes, x in the low four lanes and y in the high four: each position
// after the address mode's pinning (clamp to edge: into [0, size]) and the shift to pixel
// centres (s), its floor, its weight and where s is not whole. The AVX tier forms all eight
// lanes in one 256-bit operation each, the others in two.
struct group_place {
    f32x8 s, floor, t, unequal;
};

template <address A>
VV_INLINE group_place place_of(f32x8 p, f32x8 size) {
    using I = isa;
    if constexpr (A == address::edge) p = I::max(I::min(p, size), I::pair(I::zero(), I::zero()));
    const f32x8 s = I::add(p, I::pair(I::splat(-0.5f), I::splat(-0.5f)));
    const f32x8 f = I::floor(s);
    return {s, f, I::sub(s, f), I::neq_unordered(s, f)};
}

// The x and y corners of a group's four lanes, after the address mode's fix-up.
struct group_axes {
    axis_corners x, y;
};

template <address A>
VV_INLINE group_axes axes_of(const group_place& q, i32x4 mx, i32x4 my) {
    using I = isa;
    const i32x4_pair i0 = I::cvt(q.floor);
    // The unequal mask is -1: subtracting it adds one.
    const i32x4_pair unequal = I::as_i(q.unequal);
    group_axes a{{q.t.lo(), i0.lo, I::sub_i(i0.lo, unequal.lo), 0}, {q.t.hi(), i0.hi, I::sub_i(i0.hi, unequal.hi), 0}};
    index_fixup<A>(a.x.i0, a.x.i1, mx);
    index_fixup<A>(a.y.i0, a.y.i1, my);
    // The fixed-up indices are opaque to the optimiser: the later tests look at their sign bits
    // alone, which it would otherwise narrow to a mask held in .rodata (32-bit build).
    a.x.i0 = constant_form::opaque(a.x.i0);
    a.x.i1 = constant_form::opaque(a.x.i1);
    a.y.i0 = constant_form::opaque(a.y.i0);
    a.y.i1 = constant_form::opaque(a.y.i1);
    return a;
}

// Whether every lane's corners lie in a 2 x 2 block inside the image: on both axes
// 0 <= s < last (the last column or row as a float; a whole float below float(m) is below m),
// so floor + 1, the block's right column and bottom row, is a pixel of the image whether or not
// the lane blends it (s not whole). Then no fix-up changes an index, under clamp no corner is
// out, and every corner lies a fixed distance from the top-left one. Ordered comparisons: a NaN
// place is never a block.
VV_INLINE bool inner_blocks(f32x8 s, f32x8 last) {
    using I = isa;
    return I::all_set(I::within(s, last));
}

// Where a group's corners lie. Images whose every pixel offset fits 32 bits (every image in the
// 32-bit build) form the offsets in vector lanes, 8 x + y * row_pitch; larger ones one lane at a
// time with the whole pitch.
template <bool Offsets32>
struct corner_gather;

template <>
struct corner_gather<true> {
    const uint8_t* base;
    i32x4 pitch;
    uintptr_t row_bytes;  // the same pitch as a scalar

    // The offsets of pixels (x, y): moved to integer registers as soon as they are formed, or
    // kept in a vector until their loads, as the tier's loop runs faster.
    VV_INLINE auto offsets(i32x4 x, i32x4 y) const {
        const i32x4 o = I::add_i(I::mul_lo_i(y, pitch), I::shl_i(x, 3));
        if constexpr (offsets_move_early) return unsigned_offsets(o);
        else return o;
    }
    VV_INLINE lane_offsets lanes(i32x4 o) const { return unsigned_offsets(o); }
    VV_INLINE const lane_offsets& lanes(const lane_offsets& o) const { return o; }
    // Left and right corners of rows i0y and i1y.
    VV_INLINE void load(const group_axes& a, lane_pairs (&c)[4]) const {
        // The bottom row is the top one or the next: i1y - i0y is 0 or 1 for every inside corner
        // (clamp marks a row past the last, clamp to edge pins both into the image).
        const i32x4 r0 = I::mul_lo_i(a.y.i0, pitch);
        const i32x4 r1 = I::add_i(r0, I::andnot_i(I::eq_i(a.y.i1, a.y.i0), pitch));
        const i32x4 x0 = I::shl_i(a.x.i0, 3), x1 = I::shl_i(a.x.i1, 3);
        c[0] = pairs_at(base, unsigned_offsets(I::add_i(r0, x0)));
        c[1] = pairs_at(base, unsigned_offsets(I::add_i(r0, x1)));
        c[2] = pairs_at(base, unsigned_offsets(I::add_i(r1, x0)));
        c[3] = pairs_at(base, unsigned_offsets(I::add_i(r1, x1)));
    }
};

template <>
struct corner_gather<false> {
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
    VV_INLINE void load(const group_axes& a, lane_pairs (&c)[4]) const {
        const lane_columns x0 = columns_of(a.x.i0), x1 = columns_of(a.x.i1);
        const lane_rows top = rows_of(base, pitch, a.y.i0), bottom = rows_of(base, pitch, a.y.i1);
        c[0] = pixels_at(top, x0);
        c[1] = pixels_at(top, x1);
        c[2] = pixels_at(bottom, x0);
        c[3] = pixels_at(bottom, x1);
    }
};

// Four samples from four blended pixels (lane k's in floats 2k, 2k + 1).
template <pixel_layout L>
VV_INLINE four_samples samples_of(f32x8 v) {
    using I = isa;
    if constexpr (L == pixel_layout::plain) {
        const f32x8 fill = I::pair(I::ba_fill(), I::ba_fill());
        const f32x8 s02 = I::pick_halves<0, 0, 0, 0>(v, fill), s13 = I::pick_halves<1, 0, 1, 0>(v, fill);
        return {{s02.lo(), s13.lo(), s02.hi(), s13.hi()}};
    } else {
        return samples_of<L>(lane_pairs{v.lo(), v.hi()});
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
    using I = isa;
    const lane_offsets o = gather.lanes(g.o);
    const neighbour_pixels top = neighbours_at(gather.base, o);
    const neighbour_pixels bottom = neighbours_at(gather.base + gather.row_bytes, o);
    // Each lane's weight twice (the two floats of its pixel): x pairs in tx, y pairs in ty.
    const f32x8 lo = I::twice_lo(g.t), hi = I::twice_hi(g.t);
    const f32x8 tx = I::pair_lows(lo, hi), ty = I::pair_highs(lo, hi);
    // A lane on a pixel centre (weight 0.0: i1 = i0 on that axis) blends its one corner with
    // itself, as every other read does: the block's other pixel is loaded but not used.
    const f32x8 zero = I::pair(I::zero(), I::zero());
    const f32x8 x_apart = I::neq_unordered(tx, zero), y_apart = I::neq_unordered(ty, zero);
    const f32x8 upper = lerp(top.left, I::select(x_apart, top.left, top.right), tx);
    const f32x8 lower = lerp(bottom.left, I::select(x_apart, bottom.left, bottom.right), tx);
    return samples_of<L>(lerp(upper, I::select(y_apart, upper, lower), ty));
}

// A group whose corners all lie in the image: sixteen loads, no test.
template <pixel_layout L, class Gather>
VV_INLINE four_samples inside_group(const Gather& gather, const group_axes& a) {
    lane_pairs c[4];
    gather.load(a, c);
    const lane_pairs tx = paired_weights(a.x.t);
    return samples_of<L>(lerp(lerp(c[0], c[1], tx), lerp(c[2], c[3], tx), paired_weights(a.y.t)));
}

// Lane K of a group next to the border: a corner with a negative index is (0, 0, 0, 0) and is
// not read; every channel is blended, so alpha is the summed weight of the inside corners (and a
// NaN weight makes every channel NaN).
template <int K>
VV_INLINE f32x4 masked_sample(const uint8_t* base, uintptr_t pitch, const group_axes& a) {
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
VV_INLINE four_samples masked_group(const uint8_t* base, uintptr_t pitch, const group_axes& a) {
    return from_samples<L>(masked_sample<0>(base, pitch, a), masked_sample<1>(base, pitch, a),
                           masked_sample<2>(base, pitch, a), masked_sample<3>(base, pitch, a));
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

}  // namespace bilinear_general

template <address A, pixel_layout L, class Gather>
VV_INLINE void bilinear_general_walk(const bilinear_span<A, L>& c, const Gather& gather) {
    using I = isa;
    using namespace bilinear_general;
    const image_descriptor* d = c.d;
    const f32x4 extent = load_extent(d);
    const i32x4 m = load_max_index(d);
    const i32x4 mx = I::broadcast_i<0>(m), my = I::broadcast_i<1>(m);
    const f32x8 origin = I::pair(I::broadcast<0>(c.origin), I::broadcast<1>(c.origin));
    const f32x8 step = I::pair(I::broadcast<0>(c.step), I::broadcast<1>(c.step));
    const f32x8 size = I::pair(I::broadcast<0>(extent), I::broadcast<1>(extent));
    const f32x4 last = I::to_float(m);
    const f32x8 last8 = I::pair(I::broadcast<0>(last), I::broadcast<1>(last));
    const f32x4 step4 = lane_step(d);
    const uint8_t* base = pixel_base(d);
    const uintptr_t pitch = row_pitch(d);
    // Each group's positions from its float indices k, origin + step * k as the group loop forms
    // them, for both axes at once (k is kept twice where the pair is one register).
    const auto place = [&](f32x8 k) VV_INLINE_LAMBDA { return place_of<A>(I::add(origin, I::mul(step, k)), size); };
    // A group's blocks are found before any pinning: positions whose blocks lie inside the image
    // lie inside [0, size] (size = max_index + 1), where clamp to edge leaves them as they are,
    // and a position that pinning moves lies on the border, where there is no block. So the
    // group's lead needs no pinning, and only the groups on the way to the corner-by-corner
    // loads pin. Nor does it need the floor: in a block s is not negative, so its floor is its
    // truncation (what the lead forms for other groups is not used).
    const auto lead_of = [&](f32x8 k) VV_INLINE_LAMBDA {
        const f32x8 s = I::add(I::add(origin, I::mul(step, k)), I::pair(I::splat(-0.5f), I::splat(-0.5f)));
        const i32x4_pair i0 = I::trunc(s);
        auto o = gather.offsets(i0.lo, i0.hi);
        return group_lead<decltype(o)>{k, I::sub(s, I::to_float(i0)), o, inner_blocks(s, last8)};
    };
    const auto following = [&](f32x8 k) VV_INLINE_LAMBDA {
        if constexpr (I::pair_is_one_register) return I::add(k, I::pair(step4, step4));
        const f32x4 n = I::add(k.lo(), step4);
        return I::pair(n, n);
    };
    // The current group (cur) and the next one (ahead): the next group's offsets are formed
    // before the current group's loads and blends, so that those blends, waiting on the loads,
    // do not hold up the next group's address arithmetic. Past the last group a lead is formed
    // and never used.
    const f32x4 k0 = first_group_indices(d, c.start);
    auto cur = lead_of(I::pair(k0, k0));
    auto ahead = lead_of(following(cur.k));
    const auto next = [&]() VV_INLINE_LAMBDA {
        cur = ahead;
        ahead = lead_of(following(cur.k));
    };
    const auto axes = [&]() VV_INLINE_LAMBDA { return axes_of<A>(place(cur.k), mx, my); };
    // Groups with every corner inside, from group g on: runs of 2 x 2 blocks (away from the last
    // column and row) in a loop of their own, and between them one group corner by corner (a
    // clamped edge, the last column or row) when inside() holds for it; where it does not, the
    // stretch ends there. The test is one per group, never per sample. Returns where it ended.
    const auto inside_groups = [&](uintptr_t g, uintptr_t groups, auto inside) VV_INLINE_LAMBDA {
        while (g < groups) {
            for (; g < groups && cur.blocks; ++g) {
                c.dst.store(g, block_group<L>(gather, cur));
                next();
            }
            if (g == groups || !inside()) break;
            c.dst.store(g, inside_group<L>(gather, axes()));
            next();
            ++g;
        }
        return g;
    };

    if constexpr (A == address::edge) {
        // Every corner is fixed up into the image: no stretches.
        inside_groups(0, c.groups, []() VV_INLINE_LAMBDA { return true; });
    } else {
        // Lanes after the marking: wholly outside (both x or both y indices negative), inside (no
        // negative index).
        const auto wholly_outside = [&](uintptr_t) VV_INLINE_LAMBDA {
            const group_axes a = axes();
            const i32x4 out = I::or_i(I::and_i(a.x.i0, a.x.i1), I::and_i(a.y.i0, a.y.i1));
            return I::sign_bits_i(out) == 0xF;
        };
        const auto some_corner_out = [&]() VV_INLINE_LAMBDA {
            const group_axes a = axes();
            return I::sign_bits_i(I::or_i(I::or_i(a.x.i0, a.x.i1), I::or_i(a.y.i0, a.y.i1))) != 0;
        };
        const auto masked = [&](uintptr_t g) VV_INLINE_LAMBDA {
            c.dst.store(g, masked_group<L>(base, pitch, axes()));
            next();
        };
        const auto border = [&](uintptr_t g) VV_INLINE_LAMBDA {
            store_border_group(c.dst, g);
            next();
        };
        // The inner stretch: 2 x 2 blocks inside the image need no further test.
        const auto inner = [&](uintptr_t g, uintptr_t groups) VV_INLINE_LAMBDA {
            return inside_groups(g, groups, [&]() VV_INLINE_LAMBDA { return !some_corner_out(); });
        };
        walk_span(c.groups, span_walk::each_group(wholly_outside, border),
                  span_walk::each_group([&](uintptr_t) VV_INLINE_LAMBDA { return some_corner_out(); }, masked), inner,
                  span_walk::each_group([&](uintptr_t g) VV_INLINE_LAMBDA { return !wholly_outside(g); }, masked),
                  span_walk::remaining([&](uintptr_t from, uintptr_t to) VV_INLINE_LAMBDA { c.fill_border(from, to); }));
    }
}

template <address A, pixel_layout L>
VV_INLINE void bilinear_general_span(const bilinear_span<A, L>& c) {
    using namespace bilinear_general;
    const image_descriptor* d = c.d;
    const uint8_t* base = pixel_base(d);
    const uintptr_t pitch = row_pitch(d);
    if constexpr (sizeof(uintptr_t) > 4) {
        const int32_t mx = c.max_x, my = c.max_y;
        const bool offsets32 = mx >= 0 && my >= 0 && pitch < (uint64_t(1) << 32) &&
                               uint64_t(my) * pitch + uint64_t(mx) * 8u < (uint64_t(1) << 32);
        if (!offsets32) return bilinear_general_walk(c, corner_gather<false>{base, pitch, pitch});
    }
    bilinear_general_walk(c, corner_gather<true>{base, isa::splat_i(int32_t(uint32_t(pitch))), pitch});
}

template <address A, pixel_layout L>
VV_INLINE void bilinear_fractional_row_span(const bilinear_span<A, L>& c) {
    using I = isa;
    using namespace bilinear_general;
    constexpr bool transposed = L == pixel_layout::transposed;
    const image_descriptor* d = c.d;
    const f32x4 half = constant_a(d, constant_a_half);
    const f32x4 neg_half = I::sub(I::zero(), half);
    const f32x4 w = I::broadcast<0>(load_extent(d));
    const f32x4 last = I::to_float(I::splat_i(c.max_x));  // M, the last column as a float
    const f32x4 ox = I::broadcast<0>(c.origin), sx = I::broadcast<0>(c.step), oy = I::broadcast<1>(c.origin);
    const f32x4 step4 = lane_step(d);
    const bool leftward = (I::sign_bits(I::lt(sx, I::zero())) & 1) != 0;
    const bool two_rows = c.ey != 0;
    const uint8_t* top = pixel_pointer(d, pixel_offset(d, 0, c.i0y));
    const uint8_t* bottom = top + row_pitch(d);
    const i32x4 max_x = I::splat_i(c.max_x);
    const lane_pairs ty = paired_weights(c.ty);
    // Byte offsets of every column of the row fit 32 bits. The 32-bit build's address arithmetic
    // wraps at 32 bits anyway, so there both ways of loading a column form the same address.
    const bool columns32 =
        sizeof(uintptr_t) == 4 || (c.max_x >= 0 && uint64_t(c.max_x) * 8u < (uint64_t(1) << 32));

    // The read's corner arithmetic; indices pinned into the row, which no inner lane needs.
    const auto corners_at = [&](f32x4 at) VV_INLINE_LAMBDA {
        corner_pair q = corner_index(at);
        q.i0 = I::max0_i(I::min_i(q.i0, max_x));
        q.i1 = I::max0_i(I::min_i(q.i1, max_x));
        return q;
    };
    // The current group's positions x and corners p, and the next group's (k its indices):
    // formed one group ahead of the loads, as in the general span. Leading border groups need
    // only their positions: the corners of the groups after them are formed when the walk
    // leaves them.
    f32x4 k = first_group_indices(d, c.start);
    f32x4 x = span_positions(ox, sx, k);
    corner_pair p = corners_at(x);
    k = I::add(k, step4);
    f32x4 x_ahead = span_positions(ox, sx, k);
    corner_pair p_ahead = corners_at(x_ahead);
    const auto next = [&]() VV_INLINE_LAMBDA {
        x = x_ahead;
        p = p_ahead;
        k = I::add(k, step4);
        x_ahead = span_positions(ox, sx, k);
        p_ahead = corners_at(x_ahead);
    };
    // Per lane: before column 0's centre, after the last column's, NaN (all three count as near an
    // edge); wholly beyond the left or right edge.
    const auto left_edge = [&]() VV_INLINE_LAMBDA { return I::sign_bits(I::or_(I::lt(x, half), I::neq_unordered(x, x))); };
    const auto right_edge = [&]() VV_INLINE_LAMBDA {
        return I::sign_bits(I::or_(I::lt(last, I::sub(x, half)), I::neq_unordered(x, x)));
    };
    const auto beyond_left = [&]() VV_INLINE_LAMBDA { return I::sign_bits(I::le(x, neg_half)) == 0xF; };
    const auto beyond_right = [&]() VV_INLINE_LAMBDA { return I::sign_bits(I::le(w, I::sub(x, half))) == 0xF; };

    const auto edge = [&](uintptr_t g) VV_INLINE_LAMBDA {
        c.dst.store(g, read4_2d<typename bilinear_span<A, L>::S, L>(d, x, oy));
        next();
    };
    const auto border = [&](uintptr_t g) VV_INLINE_LAMBDA {
        store_border_group(c.dst, g);
        x = x_ahead;
        k = I::add(k, step4);
        x_ahead = span_positions(ox, sx, k);
    };
    // Leading border (clamp to border): every lane wholly beyond the entry edge.
    const auto leading_border = [&](uintptr_t) VV_INLINE_LAMBDA {
        if constexpr (A == address::clamp) return leftward ? beyond_right() : beyond_left();
        else return false;
    };
    // Leading edge groups: some lane at either edge. Inner run: no lane at the far edge (the first
    // inner group has none at either).
    const auto near_an_edge = [&](uintptr_t) VV_INLINE_LAMBDA { return (left_edge() | right_edge()) != 0; };
    // The inner run, compiled once per outcome of the choices fixed for the call (the far edge
    // is the left one, two rows) for rows whose column offsets fit 32 bits, so that its groups test
    // only what changes from group to group. Longer rows (2^29 columns or more) take one copy that
    // tests the choices per group.
    const auto inner_run = [&](uintptr_t from, uintptr_t groups, auto to_left, auto rows2,
                               auto offsets32) VV_INLINE_LAMBDA {
        // Groups whose four x weights are all 0 take their left pixels unblended on these runs.
        const bool unblended_ok = !to_left && (A == address::edge || (!transposed && rows2));
        const auto before_far_edge = [&](uintptr_t) VV_INLINE_LAMBDA {
            return (to_left ? left_edge() : right_edge()) == 0;
        };
        const auto inner = [&](uintptr_t g) VV_INLINE_LAMBDA {
            const bool blend = !(unblended_ok && I::sign_bits(I::eq(p.t, I::zero())) == 0xF);
            const lane_pairs tx = paired_weights(p.t);
            lane_pairs v;
            if (offsets32 && neighbours(p.i0, p.i1)) {
                // Each lane's right pixel follows its left one: only the left columns move to the loads.
                const lane_offsets o = unsigned_offsets(I::shl_i(p.i0, 3));
                v = lerp(pairs_at(top, o), pairs_at(top + 8, o), tx);
                if (rows2) v = lerp(v, lerp(pairs_at(bottom, o), pairs_at(bottom + 8, o), tx), ty);
            } else {
                const lane_columns c0 = columns_of(p.i0), c1 = columns_of(p.i1);
                v = row_blend(one_row(top), c0, c1, tx, blend);
                if (rows2) v = lerp(v, row_blend(one_row(bottom), c0, c1, tx, blend), ty);
            }
            c.dst.store(g, samples_of<L>(v));
            next();
        };
        return span_walk::each_group(before_far_edge, inner)(from, groups);
    };
    const auto inner_stretch = [&](uintptr_t from, uintptr_t groups) VV_INLINE_LAMBDA {
        if (!columns32) return inner_run(from, groups, tested{leftward}, tested{two_rows}, fixed<false>{});
        return with_fixed(leftward, two_rows, [&](auto to_left, auto rows2) VV_INLINE_LAMBDA {
            return inner_run(from, groups, to_left, rows2, fixed<true>{});
        });
    };
    // Trailing groups go to the four-sample read. The AVX tier's clamp-to-border span stores the
    // groups from the first one wholly beyond the far edge as zeros instead (which the read gives
    // there for every finite position).
    const auto trailing_edge = [&](uintptr_t) VV_INLINE_LAMBDA {
        if constexpr (A == address::clamp && this_tier == tier_name::avx10)
            return !(leftward ? beyond_left() : beyond_right());
        else return true;
    };
    // Border groups step only x and x_ahead, so p and p_ahead still hold groups 0 and 1: form
    // them for the group the walk has reached and the next one.
    const auto after_border = [&](uintptr_t from) VV_INLINE_LAMBDA {
        if (A == address::clamp && from > 0 && from < c.groups) {
            p = corners_at(x);
            p_ahead = corners_at(x_ahead);
        }
        return true;
    };
    walk_span(c.groups, span_walk::each_group(leading_border, border),
              span_walk::entered_if(after_border, span_walk::each_group(near_an_edge, edge)),
              inner_stretch, span_walk::each_group(trailing_edge, edge),
              span_walk::remaining([&](uintptr_t from, uintptr_t to) VV_INLINE_LAMBDA { c.fill_border(from, to); }));
}

}  // namespace velvane::VELVANE_TIER_NS
