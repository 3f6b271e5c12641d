// The two bilinear span cases that compute every sample's x weight from its own float position,
// as the four-sample read does:
// - the general span: every group in place, all four corners of every lane, always blended;
//   under clamp to border wholly outside groups at either end are zeros without a read;
// - the fractional row span: step (dx, 0) with dx not a usable whole number and both origin rows
//   inside the image: inner groups from one or two fixed rows, groups at the edges through the
//   four-sample read (under clamp to border, groups wholly beyond an edge are zeros).
#pragma once

#include "access/filter_axis.hpp"
#include "span/read_span_bilinear_setup.hpp"
#include "wide/read4_2d.hpp"

namespace velvane::VELVANE_TIER_NS {

namespace bilinear_general {

// Four corners per lane, each already a sample: [corner][lane], corners top-left, top-right,
// bottom-left, bottom-right.
struct group_corners {
    f32x4 c[4][4];
};

// top = lerp(tl, tr, tx), bottom = lerp(bl, br, tx), lerp(top, bottom, ty) per lane, in the
// layout's form (the transposed form blends channel vectors lane by lane, the same operations).
template <pixel_layout L>
VV_INLINE four_samples blend_group(const group_corners& k, f32x4 tx, f32x4 ty) {
    if constexpr (L == pixel_layout::transposed) {
        four_samples c[4];
        for (int j = 0; j < 4; ++j) c[j] = from_samples<L>(k.c[j][0], k.c[j][1], k.c[j][2], k.c[j][3]);
        four_samples out;
        for (int ch = 0; ch < 4; ++ch)
            out.v[ch] = lerp(lerp(c[0].v[ch], c[1].v[ch], tx), lerp(c[2].v[ch], c[3].v[ch], tx), ty);
        return out;
    } else {
        four_samples out;
        for (int i = 0; i < 4; ++i) {
            const f32x4 wx = isa::broadcast_at(tx, i), wy = isa::broadcast_at(ty, i);
            out.v[i] = lerp(lerp(k.c[0][i], k.c[1][i], wx), lerp(k.c[2][i], k.c[3][i], wx), wy);
        }
        return out;
    }
}

// The x and y corners of a group's four lanes.
struct group_axes {
    axis_corners x, y;
};

// The sixteen corners of a group. Masked: a corner with a negative index is (0, 0, 0, 0) and
// is not read.
template <bool Masked>
VV_INLINE group_corners load_corners(const image_descriptor* d, const group_axes& a) {
    alignas(16) int32_t x0[4], x1[4], y0[4], y1[4];
    isa::store_i(x0, a.x.i0);
    isa::store_i(x1, a.x.i1);
    isa::store_i(y0, a.y.i0);
    isa::store_i(y1, a.y.i1);
    auto corner = [&](int32_t x, int32_t y) {
        if (Masked && (x < 0 || y < 0)) return border_colour();
        return widen_pixel(pixel_pointer(d, pixel_offset(d, x, y)));
    };
    group_corners k;
    for (int i = 0; i < 4; ++i) {
        k.c[0][i] = corner(x0[i], y0[i]);
        k.c[1][i] = corner(x1[i], y0[i]);
        k.c[2][i] = corner(x0[i], y1[i]);
        k.c[3][i] = corner(x1[i], y1[i]);
    }
    return k;
}

}  // namespace bilinear_general

template <address A, pixel_layout L>
VV_INLINE void bilinear_general_span(const bilinear_span<A, L>& c) {
    using I = isa;
    using namespace bilinear_general;
    const image_descriptor* d = c.d;
    const f32x4 extent = load_extent(d);
    const f32x4 w = I::broadcast0(extent), h = I::broadcast1(extent);
    const i32x4 m = load_max_index(d);
    const i32x4 mx = I::broadcast_i<0>(m), my = I::broadcast_i<1>(m);
    const f32x4 ox = I::broadcast0(c.origin), oy = I::broadcast1(c.origin);
    const f32x4 sx = I::broadcast0(c.step), sy = I::broadcast1(c.step);
    const f32x4 step4 = lane_step(d);
    f32x4 k = first_group_indices(d, c.start);
    auto axes = [&] {
        // No guard: under clamp and clamp to edge it changes nothing.
        using S = sampler<A, false, filter_linear>;
        return group_axes{axis_corners_of<S>(span_positions(ox, sx, k), w, mx),
                          axis_corners_of<S>(span_positions(oy, sy, k), h, my)};
    };

    if constexpr (A == address::edge) {
        for (uintptr_t g = 0; g < c.groups; ++g) {
            const group_axes a = axes();
            c.dst.store(g, blend_group<L>(load_corners<false>(d, a), a.x.t, a.y.t));
            k = I::add(k, step4);
        }
    } else {
        // Lane classes after the marking: wholly outside (both x or both y indices negative),
        // inside (no negative index).
        auto wholly_outside = [](const group_axes& a) {
            const i32x4 out = I::or_i(I::and_i(a.x.i0, a.x.i1), I::and_i(a.y.i0, a.y.i1));
            return I::sign_bits_i(out) == 0xF;
        };
        auto inside = [](const group_axes& a) {
            return I::sign_bits_i(I::or_i(I::or_i(a.x.i0, a.x.i1), I::or_i(a.y.i0, a.y.i1))) == 0;
        };
        uintptr_t g = 0;
        group_axes a = axes();
        auto next = [&] {
            ++g;
            k = I::add(k, step4);
            if (g < c.groups) a = axes();
        };
        auto masked = [&] { c.dst.store(g, blend_group<L>(load_corners<true>(d, a), a.x.t, a.y.t)); };
        while (g < c.groups && wholly_outside(a)) {
            store_border_group(c.dst, g);
            next();
        }
        while (g < c.groups && !inside(a)) {
            masked();
            next();
        }
        while (g < c.groups && inside(a)) {
            c.dst.store(g, blend_group<L>(load_corners<false>(d, a), a.x.t, a.y.t));
            next();
        }
        while (g < c.groups && !wholly_outside(a)) {
            masked();
            next();
        }
        c.fill_border(g, c.groups);
    }
}

template <address A, pixel_layout L>
VV_INLINE void bilinear_fractional_row_span(const bilinear_span<A, L>& c) {
    using I = isa;
    constexpr bool transposed = L == pixel_layout::transposed;
    const image_descriptor* d = c.d;
    const f32x4 half = constant_a(d, constant_a_half);
    const f32x4 neg_half = I::sub(I::zero(), half);
    const f32x4 w = I::broadcast0(load_extent(d));
    const f32x4 last = I::to_float(I::splat_i(c.max_x));  // M, the last column as a float
    const f32x4 ox = I::broadcast0(c.origin), sx = I::broadcast0(c.step), oy = I::broadcast1(c.origin);
    const f32x4 step4 = lane_step(d);
    const bool leftward = (I::sign_bits(I::lt(sx, I::zero())) & 1) != 0;
    const bool two_rows = c.ey != 0;
    const uint8_t* top = pixel_pointer(d, pixel_offset(d, 0, c.i0y));
    const uint8_t* bottom = top + uintptr_t(d->row_pitch);
    // Groups whose four x weights are all 0 take their left pixels unblended on these runs.
    const bool unblended_ok = !leftward && (A == address::edge || (!transposed && two_rows));
    const i32x4 max_x = I::splat_i(c.max_x);

    uintptr_t g = 0;
    f32x4 k = first_group_indices(d, c.start);
    f32x4 x = span_positions(ox, sx, k);
    auto next = [&] {
        ++g;
        k = I::add(k, step4);
        x = span_positions(ox, sx, k);
    };
    auto read = [&] { c.dst.store(g, read4_2d<typename bilinear_span<A, L>::S, L>(d, x, oy)); };
    // Per lane: before column 0's centre, after the last column's, NaN (all three count as near an
    // edge); wholly beyond the left or right edge.
    auto left_edge = [&] { return I::sign_bits(I::or_(I::lt(x, half), I::neq_unordered(x, x))); };
    auto right_edge = [&] { return I::sign_bits(I::or_(I::lt(last, I::sub(x, half)), I::neq_unordered(x, x))); };
    auto beyond_left = [&] { return I::sign_bits(I::le(x, neg_half)) == 0xF; };
    auto beyond_right = [&] { return I::sign_bits(I::le(w, I::sub(x, half))) == 0xF; };

    if constexpr (A == address::clamp) {
        while (g < c.groups && (leftward ? beyond_right() : beyond_left())) {
            store_border_group(c.dst, g);
            next();
        }
    }
    while (g < c.groups && (left_edge() | right_edge()) != 0) {
        read();
        next();
    }
    if (g < c.groups) {
        do {
            // The read's corner arithmetic; indices pinned into the row, which no inner lane needs.
            corner_pair p = corner_index(x);
            p.i0 = I::max0_i(I::min_i(p.i0, max_x));
            p.i1 = I::max0_i(I::min_i(p.i1, max_x));
            alignas(16) int32_t c0[4], c1[4];
            I::store_i(c0, p.i0);
            I::store_i(c1, p.i1);
            const bool unblended = unblended_ok && I::sign_bits(I::eq(p.t, I::zero())) == 0xF;
            auto row_values = [&](const uint8_t* row) {
                f32x4 s[4];
                for (int i = 0; i < 4; ++i) {
                    const f32x4 left = widen_pixel(row + uintptr_t(c0[i]) * 8u);
                    if (unblended || transposed) {
                        s[i] = left;
                    } else {
                        s[i] = lerp(left, widen_pixel(row + uintptr_t(c1[i]) * 8u), I::broadcast_at(p.t, i));
                    }
                }
                four_samples v = from_samples<L>(s[0], s[1], s[2], s[3]);
                if constexpr (transposed) {
                    if (!unblended) {
                        const four_samples r = from_samples<L>(widen_pixel(row + uintptr_t(c1[0]) * 8u),
                                                          widen_pixel(row + uintptr_t(c1[1]) * 8u),
                                                          widen_pixel(row + uintptr_t(c1[2]) * 8u),
                                                          widen_pixel(row + uintptr_t(c1[3]) * 8u));
                        for (int ch = 0; ch < 4; ++ch) v.v[ch] = lerp(v.v[ch], r.v[ch], p.t);
                    }
                }
                return v;
            };
            four_samples v = row_values(top);
            if (two_rows) {
                const four_samples b = row_values(bottom);
                for (int ch = 0; ch < 4; ++ch) v.v[ch] = lerp(v.v[ch], b.v[ch], c.ty);
            }
            c.dst.store(g, v);
            next();
        } while (g < c.groups && (leftward ? left_edge() : right_edge()) == 0);
    }
    // Trailing groups: the four-sample read; under clamp to border zeros from the first group
    // wholly beyond the far edge.
    while (g < c.groups) {
        if constexpr (A == address::clamp) {
            if (leftward ? beyond_left() : beyond_right()) break;
        }
        read();
        next();
    }
    c.fill_border(g, c.groups);
}

}  // namespace velvane::VELVANE_TIER_NS
