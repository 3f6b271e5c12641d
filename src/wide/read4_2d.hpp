// Four-sample reads of 2D images with float coordinates: lane i of x and y belongs to sample i.
//
// One decision per call for all four lanes: a fast path or a skip applies only when every lane
// qualifies. Nearest reads take a row_run (four consecutive pixels of one row, in lane order) or
// a gather; under clamp any lane outside sends the call down a per-lane path. Bilinear reads
// take, in this order: the border_gather (clamp, some corner outside), the gather (lanes on
// different rows), the row_run (x corners consecutive per lane), the paired_run (left corners
// two pixels apart), the gather. The second corners of an axis are fetched and blended unless
// that axis collapses in all four lanes.
//
// Run paths and the gather blend eight-lane values (f32x8: one 256-bit register in the AVX
// tier, two 16-byte values elsewhere), in one of two forms (blend_form): R in the low half and
// G in the high half, what the transposed layout returns; or, for the plain layout where the
// pair is one register, pixel pairs as they lie in memory, samples 0 and 1 in the low half and
// 2 and 3 in the high half. Both border paths work on whole samples, since border corners carry
// their own alpha; the AVX border gather blends them two at a time. The transposed run
// paths return constant_block_a's `ones` as alpha, every other path a built-in 1.0; with the
// host's 1.0 there the paths agree.
#pragma once

#include "access/filter_axis.hpp"
#include "wide/read4_exit.hpp"

namespace velvane::VELVANE_TIER_NS {

namespace read4_detail {

using I = isa;

template <int K>
struct lane_k {
    static constexpr int value = K;
};
template <auto& Path>
struct path_k {
    static constexpr auto& value = Path;
};

// Alpha of a run path: the transposed layout copies constant_block_a's `ones`.
template <pixel_layout L>
VV_INLINE f32x4 run_alpha(const image_descriptor* d) {
    if constexpr (L == pixel_layout::transposed) return constant_a(d, constant_a_ones);
    else return (void)d, I::zero();
}

VV_INLINE bool all_lanes(i32x4 mask) { return I::sign_bits_i(mask) == 0xF; }

// Byte offsets from pixel_base of where each lane's row iy_i starts, as the gathers form them:
// the row as an unsigned 32-bit number times the low 32 bits of row_pitch. SharedRows: every
// lane is on lane 0's row, one product; otherwise the products of four lanes at a time.
template <bool SharedRows>
VV_INLINE lane_offsets row_starts(const image_descriptor* d, i32x4 iy) {
    if constexpr (SharedRows) {
        const uintptr_t shared = uintptr_t(uint32_t(I::lane<0>(iy))) * uintptr_t(uint32_t(row_pitch(d)));
        return {{shared, shared, shared, shared}};
    } else {
        return lanes_of(scale_index(iy, load_pitches(d).row));
    }
}

// Lane k's pixel: its row's start plus 8 times its column, with no multiply (every index of a
// gather lies in [0, max_index]).
struct lane_pixels {
    const uint8_t* base;
    lane_offsets rows;
    lane_indices columns;
    const uint8_t* operator[](int k) const { return base + rows.at[k] + uintptr_t(columns.at[k]) * 8u; }
};

// How the bilinear run paths and the gather hold the corners they blend: the eight lanes of a
// value, the weights that go with them, and the samples a blended value gives.

// R in the low half, G in the high half: (R0, R1, R2, R3 | G0, G1, G2, G3). The transposed
// layout's two channels as it returns them; the plain layout interleaves them back into pixels.
template <pixel_layout L>
struct channel_form {
    static VV_INLINE f32x8 of_channels(const channels& c) { return I::pair(c.r, c.g); }
    static VV_INLINE f32x8 of_pixels(f32x4 pixels01, f32x4 pixels23) {
        return of_channels(split_channels(pixels01, pixels23));
    }
    // The paired run's eight pixels as four 16-byte pairs q0-q3: lane i's corners are q_i's two
    // pixels, left the first of each pair, right the second.
    static VV_INLINE f32x8 paired_left(f32x4 q0, f32x4 q1, f32x4 q2, f32x4 q3) {
        return of_pixels(I::low_halves(q0, q1), I::low_halves(q2, q3));
    }
    static VV_INLINE f32x8 paired_right(f32x4 q0, f32x4 q1, f32x4 q2, f32x4 q3) {
        return of_pixels(I::high_halves(q0, q1), I::high_halves(q2, q3));
    }
    static VV_INLINE f32x8 weights(f32x4 t) { return I::pair(t, t); }
    static VV_INLINE four_samples samples(f32x8 v, f32x4 alpha) { return from_channels<L>({v.lo(), v.hi()}, alpha); }
};

// Pixel pairs as loaded: (R0, G0, R1, G1 | R2, G2, R3, G3), samples 0 and 1 in the low half, 2
// and 3 in the high half; no channel is moved apart and back.
struct pixel_pair_form {
    static VV_INLINE f32x8 of_pixels(f32x4 pixels01, f32x4 pixels23) { return I::pair(pixels01, pixels23); }
    static VV_INLINE f32x8 paired_left(f32x4 q0, f32x4 q1, f32x4 q2, f32x4 q3) {
        return I::low_halves(I::pair(q0, q2), I::pair(q1, q3));
    }
    static VV_INLINE f32x8 paired_right(f32x4 q0, f32x4 q1, f32x4 q2, f32x4 q3) {
        return I::high_halves(I::pair(q0, q2), I::pair(q1, q3));
    }
    static VV_INLINE f32x8 weights(f32x4 t) { return I::pair(I::interleave_lo(t, t), I::interleave_hi(t, t)); }
    static VV_INLINE four_samples samples(f32x8 v, f32x4 alpha) { return (void)alpha, widen_pairs(v.lo(), v.hi()); }
};

// The plain layout blends pixel pairs where the pair is one register; with two 16-byte halves
// (and the 32-bit build's eight registers) the channel form keeps the results in registers.
template <pixel_layout L, bool PixelPairs = L == pixel_layout::plain && I::pair_is_one_register>
struct blend_form_of : channel_form<L> {};
template <pixel_layout L>
struct blend_form_of<L, true> : pixel_pair_form {};
template <pixel_layout L>
using blend_form = blend_form_of<L>;

// ---------------------------------------------------------------------------------------------
// Nearest

// Each lane's own pixel, one 8-byte load each.
template <pixel_layout L, bool SharedRows>
VV_INLINE four_samples nearest_gather(const image_descriptor* d, i32x4 ix, i32x4 iy) {
    const lane_pixels at{pixel_pointer(d, 0), row_starts<SharedRows>(d, iy), indices_of(ix)};
    if constexpr (L == pixel_layout::transposed) {
        return from_channels<L>(pixel_channels(at[0], at[1], at[2], at[3]), I::one_formed());
    } else {
        return {{widen_pixel(at[0]), widen_pixel(at[1]), widen_pixel(at[2]), widen_pixel(at[3])}};
    }
}

// pixel_offset of a pixel in the image: its indices are not negative, so they widen by zero
// extension, which a lane extract gives for free; the row times the full row_pitch, as ever.
VV_INLINE uintptr_t inside_pixel_offset(const image_descriptor* d, int32_t x, int32_t y) {
    return uintptr_t(uint32_t(x)) * 8u + uintptr_t(uint32_t(y)) * row_pitch(d);
}

template <class S, pixel_layout L>
VV_INLINE four_samples read_nearest(const image_descriptor* d, f32x4 x, f32x4 y) {
    const f32x4 extent = load_extent(d);
    const f32x4 wx = I::broadcast<0>(extent), wy = I::broadcast<1>(extent);
    const i32x4 ix = nearest_index<S>(pixel_coord<S>(x, wx), wx);
    const i32x4 iy = nearest_index<S>(pixel_coord<S>(y, wy), wy);
    const uint8_t* base = pixel_pointer(d, 0);

    if constexpr (S::address_mode == address::clamp) {
        // An outside axis's index is negative, so one sign test covers both axes of all lanes.
        const int outside = I::sign_bits_i(I::or_i(ix, iy));
        if (__builtin_expect(outside != 0, 0)) {
            // Per-lane path: an outside lane is the border colour and loads nothing.
            const lane_offsets offset = pixel_offsets(d, ix, iy);
            const auto lane = [&](auto k) VV_INLINE_LAMBDA {
                constexpr int K = decltype(k)::value;
                return (outside & (1 << K)) ? border_colour() : widen_pixel(base + offset.at[K]);
            };
            return from_samples<L>(lane(lane_k<0>{}), lane(lane_k<1>{}), lane(lane_k<2>{}), lane(lane_k<3>{}));
        }
    }

    // Every index here lies in the image (nearest_index pins what could not), so a run of four
    // lanes at consecutive columns reads only pixels of that row. The run is laid out as the
    // straight path: a taken branch costs the front end a fetch cycle, which on a call this
    // short is felt.
    if (__builtin_expect(all_lanes(I::eq_i(iy, I::broadcast_i<0>(iy))), 1)) {
        if (__builtin_expect(all_lanes(I::eq_i(I::sub_i(ix, I::lane_numbers()), I::broadcast_i<0>(ix))), 1))
            return four_sample_run<L>(base + inside_pixel_offset(d, I::lane<0>(ix), I::lane<0>(iy)), run_alpha<L>(d));
        return nearest_gather<L, true>(d, ix, iy);
    }
    return nearest_gather<L, false>(d, ix, iy);
}

// ---------------------------------------------------------------------------------------------
// Bilinear

// Lanes First ... First + Count - 1 of a border gather as one value: Count 2, two samples in an
// eight-lane value, where that is one register; Count 1, one sample, where it is not (the
// 32-bit build's eight registers keep the four results then only as separate samples).
inline constexpr int border_lanes_per_value = I::pair_is_one_register ? 2 : 1;

template <int First, int Count>
struct sample_lanes;
template <int First>
struct sample_lanes<First, 1> {
    static VV_INLINE f32x4 weights(f32x4 t) { return I::broadcast<First>(t); }
    template <class Corner>
    static VV_INLINE f32x4 corners(Corner corner, i32x4 cx, i32x4 cy) {
        return corner(I::lane<First>(cx), I::lane<First>(cy));
    }
    static VV_INLINE void put(f32x4 (&s)[4], f32x4 v) { s[First] = v; }
};
template <int First>
struct sample_lanes<First, 2> {
    static VV_INLINE f32x8 weights(f32x4 t) { return I::broadcast_lanes<First, First + 1>(t); }
    template <class Corner>
    static VV_INLINE f32x8 corners(Corner corner, i32x4 cx, i32x4 cy) {
        return I::pair(corner(I::lane<First>(cx), I::lane<First>(cy)),
                       corner(I::lane<First + 1>(cx), I::lane<First + 1>(cy)));
    }
    static VV_INLINE void put(f32x4 (&s)[4], f32x8 v) { s[First] = v.lo(), s[First + 1] = v.hi(); }
};

// Under clamp, with some corner outside: each lane's corners as whole samples, a corner with a
// negative index being the border colour, not read.
template <pixel_layout L>
VV_INLINE four_samples border_gather(const image_descriptor* d, const axis_corners& ax, const axis_corners& ay,
                                     bool skip_x, bool skip_y) {
    const uint8_t* base = pixel_pointer(d, 0);
    const auto corner = [&](int32_t cx, int32_t cy) VV_INLINE_LAMBDA {
        return (cx | cy) < 0 ? border_colour() : widen_pixel(base + pixel_offset(d, cx, cy));
    };
    f32x4 s[4];
    const auto blend = [&](auto k) VV_INLINE_LAMBDA {
        using group = sample_lanes<decltype(k)::value, border_lanes_per_value>;
        const auto row = [&](i32x4 cy) VV_INLINE_LAMBDA {
            const auto p = group::corners(corner, ax.i0, cy);
            return skip_x ? p : lerp(p, group::corners(corner, ax.i1, cy), group::weights(ax.t));
        };
        const auto top = row(ay.i0);
        group::put(s, skip_y ? top : lerp(top, row(ay.i1), group::weights(ay.t)));
    };
    blend(lane_k<0>{});
    if constexpr (border_lanes_per_value == 1) blend(lane_k<1>{});
    blend(lane_k<2>{});
    if constexpr (border_lanes_per_value == 1) blend(lane_k<3>{});
    return from_samples<L>(s[0], s[1], s[2], s[3]);
}

// Every lane's own corners, one 8-byte load each. SharedRows: the group's lanes share both
// rows. SkipX, SkipY: that axis collapsed in every lane, its second corners are not read.
template <pixel_layout L, bool SharedRows, bool SkipX, bool SkipY>
VV_INLINE four_samples gather(const image_descriptor* d, const axis_corners& ax, const axis_corners& ay) {
    using form = blend_form<L>;
    const uint8_t* base = pixel_pointer(d, 0);
    const lane_indices left = indices_of(ax.i0), right = indices_of(ax.i1);
    const auto row = [&](i32x4 iy) VV_INLINE_LAMBDA {
        const lane_offsets rows = row_starts<SharedRows>(d, iy);
        const auto pixels = [&](const lane_indices& ix) VV_INLINE_LAMBDA {
            const lane_pixels at{base, rows, ix};
            return form::of_pixels(I::low_halves(I::load8(at[0]), I::load8(at[1])),
                                   I::low_halves(I::load8(at[2]), I::load8(at[3])));
        };
        const f32x8 p = pixels(left);
        if constexpr (SkipX) return p;
        else return lerp(p, pixels(right), form::weights(ax.t));
    };
    const f32x8 top = row(ay.i0);
    if constexpr (SkipY) return form::samples(top, I::one_formed());
    else return form::samples(lerp(top, row(ay.i1), form::weights(ay.t)), I::one_formed());
}

// The two gathers as paths an entry may leave by (read4_exit.hpp): each axis's weight and
// corners come as the vectors they are held in, the border gather's skips as bits (x 1, y 2).
template <pixel_layout L, bool SharedRows, bool SkipX, bool SkipY>
VV_INLINE four_samples gather_path(const image_descriptor* d, f32x4 tx, i32x4 x0, i32x4 x1, f32x4 ty, i32x4 y0,
                                   i32x4 y1) {
    return gather<L, SharedRows, SkipX, SkipY>(d, {tx, x0, x1, 0}, {ty, y0, y1, 0});
}
template <pixel_layout L>
VV_INLINE four_samples border_gather_path(const image_descriptor* d, f32x4 tx, i32x4 x0, i32x4 x1, f32x4 ty,
                                          i32x4 y0, i32x4 y1, int skips) {
    return border_gather<L>(d, {tx, x0, x1, 0}, {ty, y0, y1, 0}, skips & 1, skips & 2);
}

// The gather with the collapsed axes known at compile time: each of the four variants is
// straight-line code, so the 32-bit build's eight registers spill a value only where it is
// read back into arithmetic, never on the way to a result (a spill placed before a shared
// branch would be reloaded by the branch that returns the value as it is).
template <pixel_layout L, bool SharedRows, class Exit>
VV_INLINE typename Exit::result gather(const image_descriptor* d, const axis_corners& ax, const axis_corners& ay,
                                       bool skip_x, bool skip_y) {
    const auto leave = [&](auto path) VV_INLINE_LAMBDA {
        return Exit::template leave<decltype(path)::value>(d, ax.t, ax.i0, ax.i1, ay.t, ay.i0, ay.i1);
    };
    if (skip_x) {
        if (skip_y) return leave(path_k<gather_path<L, SharedRows, true, true>>{});
        return leave(path_k<gather_path<L, SharedRows, true, false>>{});
    }
    if (skip_y) return leave(path_k<gather_path<L, SharedRows, false, true>>{});
    return leave(path_k<gather_path<L, SharedRows, false, false>>{});
}

// From a run's top row to its bottom row (read only when y is blended). Under clamp and
// clamp_edge the bottom row is then always the next one. Under clamp_none and mirrored repeat
// the guard may have joined the two rows (outside the caller's obligations), so one row or none.
// Repeat also wraps from the last row to row 0, a product as the row's own offset is.
template <address A>
VV_INLINE uintptr_t bottom_row_step(const image_descriptor* d, int32_t top, int32_t bottom) {
    if constexpr (A == address::clamp || A == address::edge) return (void)top, (void)bottom, row_pitch(d);
    else if constexpr (A == address::repeat) return pixel_offset(d, 0, bottom) - pixel_offset(d, 0, top);
    else return bottom != top ? row_pitch(d) : 0;
}

// extent as one 16-byte load. Where broadcasts load (broadcast_loads), the compiler would fold
// each lane's broadcast into a 4-byte broadcast load of its own.
VV_INLINE f32x4 extent_loaded_once(const image_descriptor* d) {
    f32x4 extent = load_extent(d);
    if constexpr (caps.broadcast_loads) I::settle(extent);
    return extent;
}

template <class S, pixel_layout L, class Exit>
VV_INLINE typename Exit::result read_bilinear(const image_descriptor* d, f32x4 x, f32x4 y) {
    const f32x4 extent = reads_extent<S> ? extent_loaded_once(d) : I::zero();
    // Read by every member: the guard and the run extent check need it (the host fills it for
    // every image).
    const i32x4 m = load_max_index(d);
    const axis_corners ax = axis_corners_of<S>(x, I::broadcast<0>(extent), I::broadcast_i<0>(m));
    const axis_corners ay = axis_corners_of<S>(y, I::broadcast<1>(extent), I::broadcast_i<1>(m));
    const bool skip_x = ax.collapsed == 0xF, skip_y = ay.collapsed == 0xF;

    if constexpr (S::address_mode == address::clamp) {
        if (__builtin_expect(I::sign_bits_i(I::or_i(I::or_i(ax.i0, ax.i1), I::or_i(ay.i0, ay.i1))) != 0, 0))
            return Exit::template leave<border_gather_path<L>>(d, ax.t, ax.i0, ax.i1, ay.t, ay.i0, ay.i1,
                                                               int(skip_x) | int(skip_y) << 1);
    }

    const i32x4 x0 = I::broadcast_i<0>(ax.i0), x1 = I::broadcast_i<0>(ax.i1);
    const bool same_rows = I::all_equal_i(ay.i0, I::broadcast_i<0>(ay.i0), ay.i1, I::broadcast_i<0>(ay.i1));
    if (same_rows) {
        using form = blend_form<L>;
        const i32x4 lane_index = I::as_i(constant_a(d, constant_a_lane_index));
        const i32x4 c0 = I::sub_i(ax.i0, lane_index), c1 = I::sub_i(ax.i1, lane_index);
        const int32_t first = I::lane<0>(ax.i0), last = I::lane<0>(m);
        const uint8_t* base = pixel_pointer(d, 0);
        const int32_t top = I::lane<0>(ay.i0), bottom = I::lane<0>(ay.i1);
        const uint8_t* top_row = base + pixel_offset(d, first, top);
        const uint8_t* bottom_row = top_row + bottom_row_step<S::address_mode>(d, top, bottom);
        // A run is read from lane 0's left corner on; its pixels must end inside the row (they
        // do for every input within the caller's obligations; this keeps any other input, and a
        // host lane_index other than (0, 1, 2, 3), inside the image).
        if (I::all_equal_i(c0, x0, c1, x1)) {
            if (first <= last - (skip_x ? 3 : 4)) {
                const auto row = [&](const uint8_t* p) VV_INLINE_LAMBDA {
                    // Lane i blends pixels i and i + 1: the run shifted by one pixel.
                    const row_run_pixels c = row_run_pixel_pairs(p, skip_x);
                    const f32x8 left = form::of_pixels(c.left01, c.left23);
                    if (skip_x) return left;
                    return lerp(left, form::of_pixels(c.right01, c.right23), form::weights(ax.t));
                };
                const f32x8 top = row(top_row);
                return Exit::of(
                    form::samples(skip_y ? top : lerp(top, row(bottom_row), form::weights(ay.t)), run_alpha<L>(d)));
            }
        } else if (I::all_equal_i(I::sub_i(c0, lane_index), x0, I::sub_i(c1, lane_index), x1) &&
                   all_lanes(I::eq_i(ax.i1, I::sub_i(ax.i0, I::splat_i(-1))))) {
            if (first <= last - 7) {
                // Eight pixels: lane i's corners are pixels 2i and 2i + 1, the 16 bytes at 16i.
                const auto row = [&](const uint8_t* p) VV_INLINE_LAMBDA {
                    const f32x4 q0 = I::loadu(p), q1 = I::loadu(p + 16), q2 = I::loadu(p + 32), q3 = I::loadu(p + 48);
                    return lerp(form::paired_left(q0, q1, q2, q3), form::paired_right(q0, q1, q2, q3),
                                form::weights(ax.t));
                };
                const f32x8 top = row(top_row);
                return Exit::of(
                    form::samples(skip_y ? top : lerp(top, row(bottom_row), form::weights(ay.t)), run_alpha<L>(d)));
            }
        }
        return gather<L, true, Exit>(d, ax, ay, skip_x, skip_y);
    }
    return gather<L, false, Exit>(d, ax, ay, skip_x, skip_y);
}

}  // namespace read4_detail

// The four samples at (x_i, y_i) under sampler S (bilinear or nearest, as its filter says), in
// layout L. A bilinear read hands them back through Exit (read4_exit.hpp), a nearest read
// returns four_samples.
template <class S, pixel_layout L, read4_exit Exit = inline_exit>
VV_INLINE auto read4_2d(const image_descriptor* d, f32x4 x, f32x4 y) {
    if constexpr (S::linear) return read4_detail::read_bilinear<S, L, Exit>(d, x, y);
    else return read4_detail::read_nearest<S, L>(d, x, y);
}

}  // namespace velvane::VELVANE_TIER_NS
