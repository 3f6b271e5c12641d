// The two row passes over the inner groups of the row and stepped spans. Every sample of such a
// span has the origin's weights, and its top-left corner lies a fixed number of bytes (the
// corner stride) after the previous sample's. Pass 1 stores the top row's values; pass 2 reads
// them back and blends the bottom row in, so no buffer of its own is needed however long the
// span. The callers have checked that every corner the passes read lies inside the image.
//
// A pass reads its row with one load pattern, chosen once per span by the step and by whether
// the x weight is 0 (a copy) or not (an x blend):
//   step 1 (-1): runs of consecutive pixels in increasing (decreasing) column order, each pixel
//     loaded once per pass: a copy loads the group's four pixels; a plain blend loads the four
//     pixels after a carried one, which is the last one loaded for the group before, two
//     groups (nine pixels) per step; a transposed blend loads blocks of four pixels, one block
//     the group's first corners, which moved down one lane with the next block's first pixel
//     entering are its second corners, two groups per step (the last group of a run loads that
//     one pixel alone, so nothing past the run's last corner is read);
//   step 2 (-2) and any other: per sample its pixel (copy) or its pixel pair as one 16-byte unit
//     (blend); at step 2 those are the group's eight consecutive pixels.
// Values of a group as the layout stores them: plain, samples 0-1 and 2-3 as two eight-lane
// pairs, so that the AVX tier blends two samples at a time in 256-bit registers; transposed, the
// R, G, B and A vectors. A plain x blend hands over its four (R, G) pairs unwidened: pass 1
// widens them once, and pass 2 blends the bottom row in on the pairs taken back out of the
// stored samples where that is the cheaper form (blends_rg_pairs), so B and A are never
// blended, only rewritten as the 0.0 and 1.0 they are.
//
// Alpha of the transposed groups, one rule for both passes and every pattern: a copy carries the
// widened pixels' 1.0, an x blend carries constant_block_a's `ones` (which holds 1.0).
#pragma once

#include "access/filter_axis.hpp"
#include "access/samples.hpp"
#include "span/span_contract.hpp"

namespace velvane::VELVANE_TIER_NS {

struct sample_pairs {
    f32x8 s01, s23;
};

VV_INLINE void store_values(const span_destination<pixel_layout::plain>& dst, uintptr_t g, const sample_pairs& v) {
    isa::store_pair(dst.group(g), v.s01);
    isa::store_pair(dst.group(g) + 8, v.s23);
}
VV_INLINE void store_values(const span_destination<pixel_layout::transposed>& dst, uintptr_t g,
                            const four_samples& v) {
    dst.store(g, v);
}
VV_INLINE sample_pairs load_values(const span_destination<pixel_layout::plain>& dst, uintptr_t g) {
    return {isa::load_pair(dst.group(g)), isa::load_pair(dst.group(g) + 8)};
}
VV_INLINE four_samples load_values(const span_destination<pixel_layout::transposed>& dst, uintptr_t g) {
    return dst.load(g);
}

// v + ty * (w - v), and v - ty * v (towards a border row), on every channel of every sample.
VV_INLINE sample_pairs blend_rows(const sample_pairs& v, const sample_pairs& w, f32x4 ty) {
    const f32x8 t = isa::pair(ty, ty);
    return {lerp(v.s01, w.s01, t), lerp(v.s23, w.s23, t)};
}
VV_INLINE four_samples blend_rows(const four_samples& v, const four_samples& w, f32x4 ty) {
    return {{lerp(v.v[0], w.v[0], ty), lerp(v.v[1], w.v[1], ty), lerp(v.v[2], w.v[2], ty), lerp(v.v[3], w.v[3], ty)}};
}
VV_INLINE sample_pairs towards_border(const sample_pairs& v, f32x4 ty) {
    using I = isa;
    const f32x8 t = I::pair(ty, ty);
    return {I::sub(v.s01, I::mul(t, v.s01)), I::sub(v.s23, I::mul(t, v.s23))};
}
VV_INLINE four_samples towards_border(const four_samples& v, f32x4 ty) {
    using I = isa;
    return {{I::sub(v.v[0], I::mul(ty, v.v[0])), I::sub(v.v[1], I::mul(ty, v.v[1])),
             I::sub(v.v[2], I::mul(ty, v.v[2])), I::sub(v.v[3], I::mul(ty, v.v[3]))}};
}

// Plain samples from (R, G) pairs, two per four-lane half, each widened with (0.0, 1.0):
// given as samples (0, 2 | 1, 3), (0, 1 | 2, 3) or (3, 2 | 1, 0).
VV_INLINE f32x8 pair_fill() { return isa::pair(isa::ba_fill(), isa::ba_fill()); }
VV_INLINE sample_pairs widen_interleaved(f32x8 rg) {
    return {isa::low_halves(rg, pair_fill()), isa::high_halves(rg, pair_fill())};
}
VV_INLINE sample_pairs widen_in_order(f32x8 rg) {
    const f32x8 s02 = isa::low_halves(rg, pair_fill()), s13 = isa::high_halves(rg, pair_fill());
    return {isa::pair_lows(s02, s13), isa::pair_highs(s02, s13)};
}
VV_INLINE sample_pairs widen_reversed(f32x8 rg) {
    const f32x8 s31 = isa::low_halves(rg, pair_fill()), s20 = isa::high_halves(rg, pair_fill());
    return {isa::pair_highs(s20, s31), isa::pair_lows(s20, s31)};
}

// A plain group's x-blended (R, G) pairs before widening, in the sample order of its pattern:
// (0, 2 | 1, 3), (0, 1 | 2, 3) or (3, 2 | 1, 0).
enum class rg_order { interleaved, in_order, reversed };
template <rg_order O>
struct rg_pairs {
    f32x8 rg;
};
template <rg_order O>
VV_INLINE sample_pairs widen(const rg_pairs<O>& v) {
    if constexpr (O == rg_order::interleaved) return widen_interleaved(v.rg);
    else if constexpr (O == rg_order::in_order) return widen_in_order(v.rg);
    else return widen_reversed(v.rg);
}
// Values already widened, as they come.
VV_INLINE const sample_pairs& widen(const sample_pairs& v) { return v; }
VV_INLINE const four_samples& widen(const four_samples& v) { return v; }
// The (R, G) pairs of stored samples in order O: the inverse of widen.
template <rg_order O>
VV_INLINE f32x8 rg_of(const sample_pairs& v) {
    using I = isa;
    if constexpr (O == rg_order::interleaved) return I::low_halves(v.s01, v.s23);
    else if constexpr (O == rg_order::in_order) return I::low_halves(I::pair_lows(v.s01, v.s23), I::pair_highs(v.s01, v.s23));
    else return I::low_halves(I::pair_highs(v.s23, v.s01), I::pair_lows(v.s23, v.s01));
}
// Whether a bottom row is blended in on the (R, G) pairs, then widened once, rather than on the
// widened samples: always with two four-lane halves, and with one eight-lane register where
// taking the pairs out of the samples needs no lane-crossing move.
template <rg_order O>
inline constexpr bool blends_rg_pairs = O == rg_order::interleaved || !isa::pair_is_one_register;

template <rg_order O>
VV_INLINE void store_values(const span_destination<pixel_layout::plain>& dst, uintptr_t g, const rg_pairs<O>& v) {
    store_values(dst, g, widen(v));
}

// A bottom row blended into values pass 1 formed from pixels. Those values and every bottom
// value share B (0.0) and A (the same 1.0), which the blend keeps as they are; the transposed
// layout therefore leaves its B and A arrays as pass 1 stored them and blends R and G alone.
VV_INLINE void blend_in_row(const span_destination<pixel_layout::plain>& dst, uintptr_t g, const sample_pairs& w,
                            f32x4 ty) {
    store_values(dst, g, blend_rows(load_values(dst, g), w, ty));
}
template <rg_order O>
VV_INLINE void blend_in_row(const span_destination<pixel_layout::plain>& dst, uintptr_t g, const rg_pairs<O>& w,
                            f32x4 ty) {
    const sample_pairs v = load_values(dst, g);
    if constexpr (blends_rg_pairs<O>) {
        store_values(dst, g, widen(rg_pairs<O>{lerp(rg_of<O>(v), w.rg, isa::pair(ty, ty))}));
    } else {
        store_values(dst, g, blend_rows(v, widen(w), ty));
    }
}
VV_INLINE void blend_in_row(const span_destination<pixel_layout::transposed>& dst, uintptr_t g,
                            const four_samples& w, f32x4 ty) {
    float* r = dst.channel[0] + 4 * g;
    float* gr = dst.channel[1] + 4 * g;
    isa::store(r, lerp(isa::load(r), w.v[0], ty));
    isa::store(gr, lerp(isa::load(gr), w.v[1], ty));
}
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
// groups.
struct row_weights {
    f32x4 tx;
    f32x4 blend_alpha;
};

// Step 1 (Dir = 1) or -1 (Dir = -1). walk(c, from, to, put) reads groups [from, to) from the row
// position c of group from's first left corner, and calls put(g, values) for each in order.
template <pixel_layout L, bool Blend, int Dir>
struct unit_step_pattern {
    row_weights w;

    template <class Put>
    VV_INLINE void walk(const uint8_t* c, uintptr_t g, uintptr_t to, Put&& put) const {
        using I = isa;
        constexpr intptr_t group_bytes = 32 * Dir;
        if constexpr (!Blend) {
            // The group's four pixels, one run.
            const uint8_t* p = Dir > 0 ? c : c - 24;
            for (; g < to; ++g, p += group_bytes) {
                if constexpr (L == pixel_layout::plain && I::pair_is_one_register) {
                    // 16 bytes at a time into both halves; each sample's pixel is then in its
                    // half, and no half crosses the pair.
                    const f32x8 s01 = I::broadcast_pair(Dir > 0 ? p : p + 16);
                    const f32x8 s23 = I::broadcast_pair(Dir > 0 ? p + 16 : p);
                    if constexpr (Dir > 0) {
                        put(g, sample_pairs{I::pick_halves<0, 0, 1, 0>(s01, pair_fill()),
                                            I::pick_halves<0, 0, 1, 0>(s23, pair_fill())});
                    } else {
                        put(g, sample_pairs{I::pick_halves<1, 0, 0, 0>(s01, pair_fill()),
                                            I::pick_halves<1, 0, 0, 0>(s23, pair_fill())});
                    }
                } else if constexpr (L == pixel_layout::plain) {
                    const f32x8 run = I::loadu_pair(p);
                    put(g, Dir > 0 ? widen_in_order(run) : widen_reversed(run));
                } else {
                    put(g, from_channels<L>(Dir > 0 ? run_channels(p) : reversed_run_channels(p), I::splat(1.0f)));
                }
            }
        } else if constexpr (L == pixel_layout::plain && I::pair_is_one_register) {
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
                return rg_pairs<rg_order::interleaved>{lerp(left, right, tx)};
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
        } else if constexpr (L == pixel_layout::plain) {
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
                    return rg_pairs<rg_order::in_order>{lerp(left, run, tx)};
                } else {
                    // run = pixels c - 3 .. c, the left corners of samples 3 .. 0; right = one on.
                    const f32x8 right = I::straddle(run, I::pair_high_low(run, carried));
                    carried = run;
                    return rg_pairs<rg_order::reversed>{lerp(run, right, tx)};
                }
            };
            const uint8_t* p = Dir > 0 ? c + 8 : c - 24;
            for (; to - g >= 2; g += 2, p += 2 * group_bytes) {
                const f32x8 first = I::loadu_pair(p), second = I::loadu_pair(p + group_bytes);
                put(g, group(first));
                put(g + 1, group(second));
            }
            if (g < to) put(g, group(I::loadu_pair(p)));
        } else {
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
    }
};

// Any step: sample i's corner at c + i * stride, its pixel (copy) or pixel pair (blend) loaded
// on its own. Stride is a constant (16 or -16: step 2 or -2) or 0 for the run-time `stride`.
template <pixel_layout L, bool Blend, int Stride>
struct pixel_step_pattern {
    row_weights w;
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
                put(g, sample_pairs{I::or_(I::pair(I::load8(p), I::load8(p1)), alpha),
                                    I::or_(I::pair(I::load8(p2), I::load8(p3)), alpha)});
            } else if constexpr (L == pixel_layout::plain) {
                // Pixel pairs of samples (0 | 1) and (2 | 3): first corners of samples
                // (0, 2 | 1, 3) in the lower halves, second corners in the upper halves.
                const f32x8 a = Stride == 16 ? I::loadu_pair(p) : I::pair(I::loadu(p), I::loadu(p1));
                const f32x8 b = Stride == 16 ? I::loadu_pair(p2) : I::pair(I::loadu(p2), I::loadu(p3));
                put(g, rg_pairs<rg_order::interleaved>{lerp(I::low_halves(a, b), I::high_halves(a, b), tx)});
            } else if constexpr (!Blend) {
                put(g, from_channels<L>(pixel_channels(p, p1, p2, p3), I::splat(1.0f)));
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

// The rows of the passes: the top row's position of the first inner group's first left corner,
// and the bottom row's, row_pitch further. Under clamp to border a row outside the image is
// never read: pass 1 stores the border colour, pass 2 blends towards it.
struct row_pass_rows {
    const uint8_t* top;
    uintptr_t pitch;
    bool top_outside;
    bool two_rows;        // pass 2 is made
    bool bottom_outside;  // pass 2 blends towards the border
    f32x4 ty;
};

// Pass 1, then (two rows) pass 2, over the inner groups [from, to), both with `pattern`.
template <pixel_layout L, class Pattern>
VV_INLINE void row_passes(const span_destination<L>& destination, uintptr_t from, uintptr_t to,
                          const Pattern& pattern, const row_pass_rows& rows) {
    // A copy of our own, which the stores cannot be taken to alter.
    const span_destination<L> dst = destination;
    if (rows.top_outside) {
        for (uintptr_t g = from; g < to; ++g) store_border_group(dst, g);
    } else {
        pattern.walk(rows.top, from, to,
                     [&](uintptr_t g, const auto& v) VV_INLINE_LAMBDA { store_values(dst, g, v); });
    }
    if (!rows.two_rows) return;
    const f32x4 ty = rows.ty;
    if (rows.bottom_outside) {
        for (uintptr_t g = from; g < to; ++g) store_values(dst, g, towards_border(load_values(dst, g), ty));
    } else if (!rows.top_outside) {
        pattern.walk(rows.top + rows.pitch, from, to, [&](uintptr_t g, const auto& w) VV_INLINE_LAMBDA {
            blend_in_row(dst, g, w, ty);
        });
    } else {
        pattern.walk(rows.top + rows.pitch, from, to, [&](uintptr_t g, const auto& w) VV_INLINE_LAMBDA {
            store_values(dst, g, blend_rows(load_values(dst, g), widen(w), ty));
        });
    }
}

// The passes with the pattern of the step: q the whole step of a row span, or 0 for the
// run-time corner stride of a stepped span (which may be 8 or 16 bytes too, without a run).
template <pixel_layout L, bool Blend>
VV_INLINE void row_passes_with(const span_destination<L>& dst, uintptr_t from, uintptr_t to, int32_t q,
                               uintptr_t stride, const row_weights& w, const row_pass_rows& rows) {
    auto pass = [&](const auto& pattern) VV_INLINE_LAMBDA { row_passes<L>(dst, from, to, pattern, rows); };
    // Chosen by magnitude, then sign: a switch over the four steps becomes a jump table, which
    // the 32-bit build can only reach through a program-counter fetch.
    const int32_t sign = q >> 31;
    const uint32_t magnitude = uint32_t((q ^ sign) - sign);
    if (magnitude == 1) {
        if (sign) return pass(unit_step_pattern<L, Blend, -1>{w});
        return pass(unit_step_pattern<L, Blend, 1>{w});
    }
    if (magnitude == 2) {
        if (sign) return pass(pixel_step_pattern<L, Blend, -16>{w, 0});
        return pass(pixel_step_pattern<L, Blend, 16>{w, 0});
    }
    return pass(pixel_step_pattern<L, Blend, 0>{w, stride});
}

// Copies where the x weight is 0, x blends elsewhere.
template <pixel_layout L>
VV_INLINE void row_passes_for_step(const span_destination<L>& dst, uintptr_t from, uintptr_t to, int32_t q,
                                   uintptr_t stride, bool blend, const row_weights& w, const row_pass_rows& rows) {
    if (blend) row_passes_with<L, true>(dst, from, to, q, stride, w, rows);
    else row_passes_with<L, false>(dst, from, to, q, stride, w, rows);
}

}  // namespace velvane::VELVANE_TIER_NS
