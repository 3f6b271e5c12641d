// The load patterns of the row passes: how a pass reads one row of the inner groups, chosen
// once per span by the step and by whether the x weight is 0 (a copy) or not (an x blend):
//   step 1 (-1): runs of consecutive pixels in increasing (decreasing) column order, each pixel
//     loaded once per pass: a copy loads the group's four pixels; a plain blend loads the four
//     pixels after a carried one, which is the last one loaded for the group before, two
//     groups (nine pixels) per step; a transposed blend loads blocks of four pixels, one block
//     the group's first corners, which moved down one lane with the next block's first pixel
//     entering are its second corners, two groups per step (the last group of a run loads that
//     one pixel alone, so nothing past the run's last corner is read);
//   step 2 (-2) and any other: per sample its pixel (copy) or its pixel pair as one 16-byte unit
//     (blend); at step 2 those are the group's eight consecutive pixels.
// A pattern's walk(c, from, to, put) reads groups [from, to) from the row position c of group
// from's first left corner, and calls put(g, values) for each in order (span_row_values.hpp).
//
// Alpha of the transposed groups, one rule for both passes and every pattern: a copy carries the
// widened pixels' 1.0, an x blend carries constant_block_a's `ones` (which holds 1.0).
#pragma once

#include <type_traits>

#include "span/span_row_values.hpp"

namespace velvane::VELVANE_TIER_NS {

// The channels of four consecutive pixels at p, the last pixel in lane 0.
VV_INLINE channels reversed_run_channels(const uint8_t* p) {
    const f32x4 a = isa::loadu(p), b = isa::loadu(p + 16);
    return {isa::even_lanes_reversed(a, b), isa::odd_lanes_reversed(a, b)};
}
// The channels of one pixel, in lane 0.
VV_INLINE channels one_pixel_channels(const uint8_t* p) { return split_channels(isa::load8(p), isa::zero()); }
// Each channel moved down one lane, next's lane 0 entering lane 3.
VV_INLINE channels shift_in(const channels& a, const channels& next) {
    return {isa::shift_in(a.r, next.r), isa::shift_in(a.g, next.g)};
}

// What a load pattern needs besides its row: the x weight and the alpha of blended transposed
// groups; plain groups also the fill that widens them, formed once per span. (The transposed
// weights carry no unused fill, which would still cost their loops a register.)
struct row_weights {
    f32x4 tx;
    f32x4 blend_alpha;
};
struct plain_row_weights : row_weights {
    f32x8 fill;
};
template <pixel_layout L>
using row_weights_of = std::conditional_t<L == pixel_layout::plain, plain_row_weights, row_weights>;
template <pixel_layout L>
VV_INLINE row_weights_of<L> row_weights_for(f32x4 tx, f32x4 blend_alpha) {
    if constexpr (L == pixel_layout::plain) return {{tx, blend_alpha}, pass_fill()};
    else return {tx, blend_alpha};
}

// Step 1 (Dir = 1) or -1 (Dir = -1): runs of consecutive pixels.
template <pixel_layout L, bool Blend, int Dir>
struct unit_step_pattern {
    static constexpr intptr_t group_bytes = 32 * Dir;
    row_weights_of<L> w;

    template <class Put>
    VV_INLINE void walk(const uint8_t* c, uintptr_t g, uintptr_t to, Put&& put) const {
        constexpr bool plain = L == pixel_layout::plain;
        if constexpr (!Blend) copy_runs(c, g, to, put);
        else if constexpr (plain && isa::pair_is_one_register) blend_plain_in_one_register(c, g, to, put);
        else if constexpr (plain) blend_plain_in_halves(c, g, to, put);
        else blend_transposed_blocks(c, g, to, put);
    }

private:
    // The group's four pixels, one run.
    template <class Put>
    VV_INLINE void copy_runs(const uint8_t* c, uintptr_t g, uintptr_t to, Put& put) const {
        using I = isa;
        const uint8_t* p = Dir > 0 ? c : c - 24;
        for (; g < to; ++g, p += group_bytes) {
            if constexpr (L == pixel_layout::plain && I::pair_is_one_register) {
                // 16 bytes at a time into both halves; each sample's pixel is then in its
                // half, and no half crosses the pair.
                const f32x8 s01 = I::broadcast_pair(Dir > 0 ? p : p + 16);
                const f32x8 s23 = I::broadcast_pair(Dir > 0 ? p + 16 : p);
                if constexpr (Dir > 0) {
                    put(g, plain_values{I::pick_halves<0, 0, 1, 0>(s01, w.fill),
                                        I::pick_halves<0, 0, 1, 0>(s23, w.fill)});
                } else {
                    put(g, plain_values{I::pick_halves<1, 0, 0, 0>(s01, w.fill),
                                        I::pick_halves<1, 0, 0, 0>(s23, w.fill)});
                }
            } else if constexpr (L == pixel_layout::plain) {
                const f32x8 run = I::loadu_pair(p);
                put(g, Dir > 0 ? widen_in_order(run, w.fill) : widen_reversed(run, w.fill));
            } else {
                put(g, from_channels<L>(Dir > 0 ? run_channels(p) : reversed_run_channels(p), I::one()));
            }
        }
    }
    template <class Put>
    VV_INLINE void blend_plain_in_one_register(const uint8_t* c, uintptr_t g, uintptr_t to, Put& put) const {
        using I = isa;
        // Two groups (nine pixels) per step: eight loaded, the ninth carried in from the
        // step before. Each 16-byte pixel pair is loaded into both halves; blends and
        // in-half picks then give the corners in the order (0, 2 | 1, 3) with no lane move,
        // which also widens with none. Rightward the carried pixel c, the first left corner,
        // is the upper 8 bytes of the lower half of `carried`; leftward it is c + 1, the
        // first right corner, in the lower 8 bytes.
        const f32x8 tx = I::pair(w.tx, w.tx);
        f32x8 carried = I::broadcast8_pair(Dir > 0 ? c : c + 8);
        // near, far: the group's two pixel pairs nearer and farther from c, each in both halves.
        auto group = [&](f32x8 near, f32x8 far) VV_INLINE_LAMBDA {
            f32x8 left, right;
            if constexpr (Dir > 0) {
                // near = (c+1, c+2), far = (c+3, c+4).
                left = I::pick_halves<1, 1, 0, 0>(I::pair_low_high(carried, near), I::pair_low_high(near, far));
                right = I::pick_halves<0, 0, 1, 1>(near, far);
            } else {
                // near = (c-1, c), far = (c-3, c-2).
                left = I::pick_halves<1, 1, 0, 0>(near, far);
                right = I::pick_halves<0, 0, 1, 1>(I::pair_low_high(carried, near), I::pair_low_high(near, far));
            }
            carried = far;
            return rg_values<rg_order::interleaved>{lerp(left, right, tx), w.fill};
        };
        const uint8_t* p = Dir > 0 ? c + 8 : c - 8;
        constexpr intptr_t piece = 16 * Dir;
        // Rightward the pairs are kept as loaded: the compiler would otherwise read the
        // blends of neighbouring pairs from memory again, as overlapping 32-byte loads.
        const auto loaded = [&](const uint8_t* at) VV_INLINE_LAMBDA {
            f32x8 v = I::broadcast_pair(at);
            if constexpr (Dir > 0) I::settle(v);
            return v;
        };
        for (; to - g >= 2; g += 2, p += 2 * group_bytes) {
            const f32x8 a = loaded(p), b = loaded(p + piece);
            const f32x8 e = loaded(p + 2 * piece), f = loaded(p + 3 * piece);
            put(g, group(a, b));
            put(g + 1, group(e, f));
        }
        if (g < to) put(g, group(loaded(p), loaded(p + piece)));
    }
    template <class Put>
    VV_INLINE void blend_plain_in_halves(const uint8_t* c, uintptr_t g, uintptr_t to, Put& put) const {
        using I = isa;
        // Two groups (nine pixels) per step: eight loaded, the ninth carried in from the
        // step before. Rightward the carried pixel c is the first left corner and sits in
        // the upper 8 bytes of `carried`; leftward it is c + 1, the first right corner, in
        // the lower 8 bytes.
        const f32x8 tx = I::pair(w.tx, w.tx);
        f32x8 carried = Dir > 0 ? I::pair(I::zero(), I::load8_high(I::zero(), c))
                                : I::pair(I::load8(c + 8), I::zero());
        auto group = [&](f32x8 run) VV_INLINE_LAMBDA {
            if constexpr (Dir > 0) {
                // run = pixels c + 1 .. c + 4, the right corners; left = c .. c + 3.
                const f32x8 left = I::straddle(I::pair_high_low(carried, run), run);
                carried = run;
                return rg_values<rg_order::in_order>{lerp(left, run, tx), w.fill};
            } else {
                // run = pixels c - 3 .. c, the left corners of samples 3 .. 0; right = one on.
                const f32x8 right = I::straddle(run, I::pair_high_low(run, carried));
                carried = run;
                return rg_values<rg_order::reversed>{lerp(run, right, tx), w.fill};
            }
        };
        const uint8_t* p = Dir > 0 ? c + 8 : c - 24;
        for (; to - g >= 2; g += 2, p += 2 * group_bytes) {
            const f32x8 first = I::loadu_pair(p), second = I::loadu_pair(p + group_bytes);
            put(g, group(first));
            put(g + 1, group(second));
        }
        if (g < to) put(g, group(I::loadu_pair(p)));
    }
    template <class Put>
    VV_INLINE void blend_transposed_blocks(const uint8_t* c, uintptr_t g, uintptr_t to, Put& put) const {
        // Blocks of four pixels: the pending group's first corners; its second corners are
        // the same moved down one lane with the next block's first pixel (or, for the last
        // group, the one pixel after the block) entering lane 3. Leftward the pending block
        // holds the group's second corners, last pixel first, and the first corners follow.
        const uint8_t* p = Dir > 0 ? c : c - 16;
        channels pending = Dir > 0 ? run_channels(p) : reversed_run_channels(p);
        auto group = [&](const channels& next) VV_INLINE_LAMBDA {
            const channels shifted = shift_in(pending, next);
            const channels blend = Dir > 0 ? lerp(pending, shifted, w.tx) : lerp(shifted, pending, w.tx);
            return from_channels<L>(blend, w.blend_alpha);
        };
        auto block = [&](const uint8_t* at) VV_INLINE_LAMBDA {
            return Dir > 0 ? run_channels(at) : reversed_run_channels(at);
        };
        // Two groups per step while the block after them exists: the pending group and the
        // next, whose block then becomes the pending one.
        for (; to - g >= 3; g += 2, p += 2 * group_bytes) {
            const channels next = block(p + group_bytes), after = block(p + 2 * group_bytes);
            put(g, group(next));
            pending = next;
            put(g + 1, group(after));
            pending = after;
        }
        if (to - g >= 2) {
            p += group_bytes;
            const channels next = block(p);
            put(g, group(next));
            pending = next;
            ++g;
        }
        if (g < to) put(g, group(one_pixel_channels(Dir > 0 ? p + 32 : p - 8)));
    }
};

// Any step: sample i's corner at c + i * stride, its pixel (copy) or pixel pair (blend) loaded
// on its own. Stride is a constant (16 or -16: step 2 or -2) or 0 for the run-time `stride`.
template <pixel_layout L, bool Blend, int Stride>
struct pixel_step_pattern {
    row_weights_of<L> w;
    uintptr_t stride;  // bytes, wrapping arithmetic; used when Stride is 0

    template <class Put>
    VV_INLINE void walk(const uint8_t* c, uintptr_t g, uintptr_t to, Put&& put) const {
        using I = isa;
        const uintptr_t s = Stride != 0 ? uintptr_t(intptr_t(Stride)) : stride;
        const f32x8 tx = I::pair(w.tx, w.tx);
        for (const uint8_t* p = c; g < to; ++g, p += 4 * s) {
            const uint8_t *p1 = p + s, *p2 = p + 2 * s, *p3 = p + 3 * s;
            if constexpr (L == pixel_layout::plain && !Blend) {
                const f32x8 alpha = I::pair(I::alpha_one(), I::alpha_one());
                put(g, plain_values{I::or_(I::pair(I::load8(p), I::load8(p1)), alpha),
                                    I::or_(I::pair(I::load8(p2), I::load8(p3)), alpha)});
            } else if constexpr (L == pixel_layout::plain) {
                // Pixel pairs of samples (0 | 1) and (2 | 3): first corners of samples
                // (0, 2 | 1, 3) in the lower halves, second corners in the upper halves.
                const f32x8 a = Stride == 16 ? I::loadu_pair(p) : I::pair(I::loadu(p), I::loadu(p1));
                const f32x8 b = Stride == 16 ? I::loadu_pair(p2) : I::pair(I::loadu(p2), I::loadu(p3));
                put(g, rg_values<rg_order::interleaved>{lerp(I::low_halves(a, b), I::high_halves(a, b), tx), w.fill});
            } else if constexpr (!Blend) {
                put(g, from_channels<L>(pixel_channels(p, p1, p2, p3), I::one()));
            } else if constexpr (Stride != 0 && I::pair_is_one_register) {
                // The eight consecutive pixels as two 32-byte runs, samples (0 | 1) and (2 | 3)
                // (leftward (1 | 0) and (3 | 2)). In-half picks give each half first R, first G
                // of two samples and second R, second G of the same two, blended at once; the
                // halves then interleave into the R and G vectors.
                const f32x8 a = I::loadu_pair(Stride > 0 ? p : p1), b = I::loadu_pair(Stride > 0 ? p2 : p3);
                const f32x8 r = I::even_lanes(a, b), gr = I::odd_lanes(a, b);
                const f32x8 x = lerp(I::even_lanes(r, gr), I::odd_lanes(r, gr), tx);
                const f32x4 s02 = Stride > 0 ? x.lo() : x.hi(), s13 = Stride > 0 ? x.hi() : x.lo();
                put(g, from_channels<L>(channels{I::interleave_lo(s02, s13), I::interleave_hi(s02, s13)}, w.blend_alpha));
            } else {
                // Rows become first R, first G, second R, second G.
                f32x4 a = I::loadu(p), b = I::loadu(p1), e = I::loadu(p2), f = I::loadu(p3);
                I::transpose(a, b, e, f);
                put(g, from_channels<L>(lerp(channels{a, b}, channels{e, f}, w.tx), w.blend_alpha));
            }
        }
    }
};

}  // namespace velvane::VELVANE_TIER_NS
