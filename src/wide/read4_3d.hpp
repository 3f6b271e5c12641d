// Four-sample reads of 3D images with float coordinates: sample i is taken at (x_i, y_i, z_i).
// Each axis is one four-lane vector, so the per-axis arithmetic of the single-sample reads runs
// once for all four samples; only the pixel loads (one 8-byte load per pixel, no run detection
// in 3D) and the clamp-to-border tests are per lane. Every lane and corner is written out
// through templates, so the code is straight, and each pixel address comes out of the index
// vectors in registers.
//
// The trilinear reads blend every axis, also one whose two corners coincide, and load all 32
// corners (under clamp, every inside corner): a pixel channel holding -0.0 where the
// single-sample read skips the axis comes back as +0.0, and a non-finite weight gives NaN.
#pragma once

#include "access/filter_axis.hpp"

namespace velvane::VELVANE_TIER_NS {

namespace read4_3d_detail {

using I = isa;

// Per lane, the address of the start of row y in slice z, each index taken as an unsigned
// 32-bit number times the low 32 bits of its pitch (scale_index()); the column adds 8 times the
// x index, taken unsigned too, which for a pixel of the image is its sign-extended value. Only
// indices of pixels inside the image reach a load, so this is every pixel's exact address.
VV_INLINE addrx4 rows_of(const image_descriptor* d, const lane_pitches& pt, i32x4 y, i32x4 z) {
    return add_lanes(scale_index(y, pt.row), add_base(scale_index(z, pt.slice), pixel_base(d)));
}

struct pixel_grid {
    lane_offsets row;  // start of the lane's row
    lane_indices x;    // the lane's x index
    template <int K>
    VV_INLINE const uint8_t* at() const {
        return reinterpret_cast<const uint8_t*>(row.at[K] + uintptr_t(x.at[K]) * 8u);
    }
};

// Two pixels side by side, (R0, G0, R1, G1), one 8-byte load each; a skipped pixel is loaded
// from nowhere and reads as (0, 0). Two pairs make the R and G vectors of four lanes.
VV_INLINE f32x4 two_pixels(const uint8_t* first, const uint8_t* second, bool skip_first, bool skip_second) {
    f32x4 v = skip_first ? I::zero() : I::load8(first);
    if (!skip_second) v = I::load8_high(v, second);
    return v;
}

// The row starts of a trilinear read's corners, lane by lane, moved to integer registers where
// they are formed (offsets_move_early: the SSE tiers), or kept in vectors, each lane moved out
// beside the loads that use it (the AVX tier). Sixteen row starts and eight x indices outnumber
// the integer registers a body may use freely: moved at once, they cost the AVX plain bodies
// six saved registers and spilled row starts; kept in vectors, only the row starts of the sample
// pair being loaded are in integer registers.
template <bool MoveEarly>
struct corner_row_starts {
    lane_offsets lanes;
    static VV_INLINE corner_row_starts of(addrx4 a) { return {lanes_of(a)}; }
    template <int K>
    VV_INLINE uintptr_t at() const { return lanes.at[K]; }
};
template <>
struct corner_row_starts<false> {
    addrx4 lanes;
    static VV_INLINE corner_row_starts of(addrx4 a) { return {a}; }
    template <int K>
    VV_INLINE uintptr_t at() const { return lanes_of(lanes).at[K]; }
};

// A sample from a pixel, or (0, 0, 0, 0) without a load.
VV_INLINE f32x4 sample_or_border(const uint8_t* p, bool outside) {
    return outside ? border_colour() : widen_pixel(p);
}

// The seven blends of one sample pair (or channel pair): x within each row, then y within each
// slice, then z; `corner(a, b, c)` is c_abc, at x index a, y index b, z index c.
// Settle: each blend is formed where it stands (see isa::settle), for corners loaded under
// branches.
template <bool Settle, class V, class Corner>
VV_INLINE V blend_corners(Corner corner, V tx, V ty, V tz) {
    const auto blend = [](V p, V q, V t) VV_INLINE_LAMBDA {
        V r = lerp(p, q, t);
        if constexpr (Settle) I::settle(r);
        return r;
    };
    const V x00 = blend(corner(0, 0, 0), corner(1, 0, 0), tx);
    const V x10 = blend(corner(0, 1, 0), corner(1, 1, 0), tx);
    const V y0 = blend(x00, x10, ty);
    const V x01 = blend(corner(0, 0, 1), corner(1, 0, 1), tx);
    const V x11 = blend(corner(0, 1, 1), corner(1, 1, 1), tx);
    const V y1 = blend(x01, x11, ty);
    return blend(y0, y1, tz);
}

// The 32 corners of a trilinear read: corner c_abc of lane K lies at column x_a of row y_b in
// slice z_c. Under clamp a corner is outside where any of its three indices is negative; the
// lane tests read the outside lanes of all eight corners from one 32-bit mask, four bits a
// corner, which holds them in one register across the tests.
template <bool Border>
struct corner_grid {
    using rows_type = corner_row_starts<offsets_move_early>;
    rows_type rows[2][2];  // [b][c]
    lane_indices x[2];
    i32x4 xi[2], yi[2], zi[2];  // the marked indices
    uint32_t outside = 0;       // bit 4 (a + 2b + 4c) + i: corner c_abc of lane i is outside

    static constexpr int corner_bit(int a, int b, int c) { return 4 * (a + 2 * b + 4 * c); }
    // All ones in the lanes where corner c_abc is outside: the sign of x_a | y_b | z_c.
    VV_INLINE i32x4 outside_lanes(int a, int b, int c) const {
        return I::sign_mask_i(I::or_i(xi[a], I::or_i(yi[b], zi[c])));
    }
    // Takes the marked indices and gathers the outside lanes of every corner into one mask.
    VV_INLINE void mark_outside(const axis_corners& ax, const axis_corners& ay, const axis_corners& az) {
        xi[0] = ax.i0, xi[1] = ax.i1, yi[0] = ay.i0, yi[1] = ay.i1, zi[0] = az.i0, zi[1] = az.i1;
        for (int c = 0; c < 2; ++c)
            for (int b = 0; b < 2; ++b)
                for (int a = 0; a < 2; ++a)
                    outside |= uint32_t(I::sign_bits_i(outside_lanes(a, b, c))) << corner_bit(a, b, c);
    }
    template <int K>
    VV_INLINE const uint8_t* pixel(int a, int b, int c) const {
        return reinterpret_cast<const uint8_t*>(rows[b][c].template at<K>() + uintptr_t(x[a].at[K]) * 8u);
    }
    template <int K>
    VV_INLINE bool skipped(int a, int b, int c) const {
        return Border && ((outside >> (corner_bit(a, b, c) + K)) & 1);
    }
    // Alpha of corner c_abc in each lane: 1.0, or 0.0 where the corner is outside.
    VV_INLINE f32x4 alpha(int a, int b, int c) const {
        if constexpr (!Border) return I::one();
        return I::andnot(I::as_f(outside_lanes(a, b, c)), I::one());
    }
    // Corner c_abc of lane K, and of lanes Lo and Lo + 1 side by side. Without border corners a
    // corner is its pixel as loaded, (R, G, 0, 0): widen_plain() then gives A its 1.0.
    template <int K>
    VV_INLINE f32x4 lane(int a, int b, int c) const {
        if constexpr (Border) return sample_or_border(pixel<K>(a, b, c), skipped<K>(a, b, c));
        else return I::load8(pixel<K>(a, b, c));
    }
    template <int Lo>
    VV_INLINE f32x8 lane_pair(int a, int b, int c) const {
        if constexpr (Border) return I::pair(lane<Lo>(a, b, c), lane<Lo + 1>(a, b, c));
        else return I::load8_pair(pixel<Lo>(a, b, c), pixel<Lo + 1>(a, b, c));
    }
    // Corner c_abc of the four lanes as R and G vectors.
    VV_INLINE f32x8 channel_pair(int a, int b, int c) const {
        const channels rg = split_channels(
            two_pixels(pixel<0>(a, b, c), pixel<1>(a, b, c), skipped<0>(a, b, c), skipped<1>(a, b, c)),
            two_pixels(pixel<2>(a, b, c), pixel<3>(a, b, c), skipped<2>(a, b, c), skipped<3>(a, b, c)));
        return I::pair(rg.r, rg.g);
    }
};

// A blend of corners that came as (R, G, 0, 0), made the blend of widened corners: B blended
// zeros either way, and A, which blends ones, is 1.0 exactly where B is +0.0 (finite weights)
// and the same NaN where B is NaN, which the OR with 1.0 leaves alone.
VV_INLINE f32x4 widen_plain(f32x4 s) { return I::or_(s, I::alpha_one()); }
VV_INLINE f32x8 widen_plain(f32x8 s) { return I::or_(s, I::pair(I::alpha_one(), I::alpha_one())); }

// Whether the plain reads settle each blend. With sixteen vector registers that keeps the
// corners loaded under the lane tests few; with eight, the finished samples would not fit beside
// the next sample's work and would go to the stack, so the blends are left to gather after the
// loads, where they form the results in place.
template <bool Border>
constexpr bool settles_blends = Border && I::vector_registers >= 16;

// Sample K of a trilinear read, its weights broadcast from its own lane.
template <int K, bool Border>
VV_INLINE f32x4 plain_lane(const corner_grid<Border>& g, const axis_corners& ax, const axis_corners& ay,
                           const axis_corners& az) {
    const auto corner = [&](int a, int b, int c) VV_INLINE_LAMBDA { return g.template lane<K>(a, b, c); };
    const f32x4 s = blend_corners<settles_blends<Border>>(corner, I::broadcast<K>(ax.t), I::broadcast<K>(ay.t),
                                                         I::broadcast<K>(az.t));
    return Border ? s : widen_plain(s);
}

// Samples Lo and Lo + 1 of a trilinear read, one per half, each half's weights from its own lane.
template <int Lo, bool Border>
VV_INLINE f32x8 plain_lane_pair(const corner_grid<Border>& g, const axis_corners& ax, const axis_corners& ay,
                                const axis_corners& az) {
    const auto corner = [&](int a, int b, int c) VV_INLINE_LAMBDA { return g.template lane_pair<Lo>(a, b, c); };
    const auto weight = [](f32x4 t) VV_INLINE_LAMBDA { return I::broadcast_lanes<Lo, Lo + 1>(t); };
    const f32x8 s = blend_corners<settles_blends<Border>>(corner, weight(ax.t), weight(ay.t), weight(az.t));
    return Border ? s : widen_plain(s);
}

}  // namespace read4_3d_detail

// Nearest reads: one pixel per sample, or under clamp (0, 0, 0, 0) for a lane outside the image.
template <class S, pixel_layout L>
VV_INLINE four_samples read4_3d_nearest(const image_descriptor* d, f32x4 x, f32x4 y, f32x4 z) {
    using namespace read4_3d_detail;
    const f32x4 e = load_extent(d);
    const i32x4 ix = nearest_index<S>(pixel_coord<S>(x, I::broadcast<0>(e)), I::broadcast<0>(e));
    const i32x4 iy = nearest_index<S>(pixel_coord<S>(y, I::broadcast<1>(e)), I::broadcast<1>(e));
    const i32x4 iz = nearest_index<S>(pixel_coord<S>(z, I::broadcast<2>(e)), I::broadcast<2>(e));
    const pixel_grid p{lanes_of(rows_of(d, load_pitches(d), iy, iz)), indices_of(ix)};

    // An outside axis's index is negative, so one sign test covers all three axes of all lanes.
    int outside = 0;
    if constexpr (S::address_mode == address::clamp) outside = I::sign_bits_i(I::or_i(I::or_i(ix, iy), iz));

    if constexpr (L == pixel_layout::plain) {
        if (__builtin_expect(outside == 0, 1))
            return {{widen_pixel(p.at<0>()), widen_pixel(p.at<1>()), widen_pixel(p.at<2>()), widen_pixel(p.at<3>())}};
        // Lanes in order; an outside lane touches no memory.
        return {{sample_or_border(p.at<0>(), outside & 1), sample_or_border(p.at<1>(), outside & 2),
                 sample_or_border(p.at<2>(), outside & 4), sample_or_border(p.at<3>(), outside & 8)}};
    } else {
        f32x4 p01, p23, alpha = I::one();
        if (__builtin_expect(outside == 0, 1)) {
            p01 = two_pixels(p.at<0>(), p.at<1>(), false, false);
            p23 = two_pixels(p.at<2>(), p.at<3>(), false, false);
        } else {
            p01 = two_pixels(p.at<0>(), p.at<1>(), outside & 1, outside & 2);
            p23 = two_pixels(p.at<2>(), p.at<3>(), outside & 4, outside & 8);
            const i32x4 lane_bit = I::lane_bits();
            const i32x4 out_mask = I::eq_i(I::and_i(I::splat_i(outside), lane_bit), lane_bit);
            alpha = I::andnot(I::as_f(out_mask), alpha);
        }
        const channels rg = split_channels(p01, p23);
        return {{rg.r, rg.g, I::zero(), alpha}};
    }
}

// Trilinear reads: eight corners per sample, blended x, then y, then z, with no axis skipped.
// Under clamp a corner with a negative index on any axis is (0, 0, 0, 0) and is never loaded;
// each of the 32 lane tests guards its own load. The other modes load all 32 corners.
template <class S, pixel_layout L>
VV_INLINE four_samples read4_3d_trilinear(const image_descriptor* d, f32x4 x, f32x4 y, f32x4 z) {
    using namespace read4_3d_detail;
    constexpr bool border = S::address_mode == address::clamp;
    const f32x4 e = reads_extent<S> ? load_extent(d) : I::zero();
    // clamp_none reads max_index only for the memory guard; the host fills it for every image.
    const i32x4 m = load_max_index(d);
    // Every axis blended: the collapsed lanes are not looked at.
    const axis_corners ax = axis_corners_of<S>(x, I::broadcast<0>(e), I::broadcast_i<0>(m));
    const axis_corners ay = axis_corners_of<S>(y, I::broadcast<1>(e), I::broadcast_i<1>(m));
    const axis_corners az = axis_corners_of<S>(z, I::broadcast<2>(e), I::broadcast_i<2>(m));

    const lane_pitches pt = load_pitches(d);
    corner_grid<border> g;
    using rows = typename corner_grid<border>::rows_type;
    g.rows[0][0] = rows::of(rows_of(d, pt, ay.i0, az.i0));
    g.rows[0][1] = rows::of(rows_of(d, pt, ay.i0, az.i1));
    g.rows[1][0] = rows::of(rows_of(d, pt, ay.i1, az.i0));
    g.rows[1][1] = rows::of(rows_of(d, pt, ay.i1, az.i1));
    g.x[0] = indices_of(ax.i0);
    g.x[1] = indices_of(ax.i1);
    if constexpr (border) g.mark_outside(ax, ay, az);

    if constexpr (L == pixel_layout::plain && I::pair_is_one_register) {
        // Samples 0 and 1 blended together in one register, then samples 2 and 3.
        const f32x8 s01 = plain_lane_pair<0>(g, ax, ay, az);
        const f32x8 s23 = plain_lane_pair<2>(g, ax, ay, az);
        return {{s01.lo(), s01.hi(), s23.lo(), s23.hi()}};
    } else if constexpr (L == pixel_layout::plain) {
        // One sample after the other, each in its own register.
        return {{plain_lane<0>(g, ax, ay, az), plain_lane<1>(g, ax, ay, az), plain_lane<2>(g, ax, ay, az),
                 plain_lane<3>(g, ax, ay, az)}};
    } else {
        // Channel vectors: R with G (from the loads), B with A (0.0, and 1.0 or 0.0 for a border
        // corner); the weight vectors apply lane by lane to both halves.
        const auto rg_corner = [&](int a, int b, int c) VV_INLINE_LAMBDA { return g.channel_pair(a, b, c); };
        const auto ba_corner = [&](int a, int b, int c) VV_INLINE_LAMBDA {
            return I::pair(I::zero(), g.alpha(a, b, c));
        };
        const f32x8 tx = I::pair(ax.t, ax.t), ty = I::pair(ay.t, ay.t), tz = I::pair(az.t, az.t);
        const f32x8 rg = blend_corners<border>(rg_corner, tx, ty, tz);
        const f32x8 ba = blend_corners<false>(ba_corner, tx, ty, tz);
        return {{rg.lo(), rg.hi(), ba.lo(), ba.hi()}};
    }
}

template <class S, pixel_layout L>
VV_INLINE four_samples read4_3d(const image_descriptor* d, f32x4 x, f32x4 y, f32x4 z) {
    if constexpr (S::linear) {
        return read4_3d_trilinear<S, L>(d, x, y, z);
    } else {
        return read4_3d_nearest<S, L>(d, x, y, z);
    }
}

}  // namespace velvane::VELVANE_TIER_NS
