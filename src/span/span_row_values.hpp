// A group's values as the row passes and the stepped span hand them on, store them and blend
// rows into them. Plain: samples 0-1 and 2-3 as two eight-lane values, so that the AVX tier
// blends two samples at a time in 256-bit registers; transposed: the R, G, B and A vectors. A
// plain x blend hands over its four samples' (R, G) unwidened (rg_values): pass 1 widens them
// once, and pass 2 blends the bottom row in on the (R, G) taken back out of the stored samples
// where that is the cheaper form (blends_rg_values), so B and A are never blended, only
// rewritten as the 0.0 and 1.0 they are.
#pragma once

#include "access/filter_axis.hpp"
#include "access/samples.hpp"
#include "span/span_contract.hpp"

namespace velvane::VELVANE_TIER_NS {

// A plain group's four samples, two per eight-lane value.
struct plain_values {
    f32x8 s01, s23;
};

VV_INLINE void store_values(const span_destination<pixel_layout::plain>& dst, uintptr_t g, const plain_values& v) {
    isa::store_pair(dst.group(g), v.s01);
    isa::store_pair(dst.group(g) + 8, v.s23);
}
VV_INLINE void store_values(const span_destination<pixel_layout::transposed>& dst, uintptr_t g,
                            const four_samples& v) {
    dst.store(g, v);
}
VV_INLINE plain_values load_values(const span_destination<pixel_layout::plain>& dst, uintptr_t g) {
    return {isa::load_pair(dst.group(g)), isa::load_pair(dst.group(g) + 8)};
}
VV_INLINE four_samples load_values(const span_destination<pixel_layout::transposed>& dst, uintptr_t g) {
    return dst.load(g);
}

// v + ty * (w - v), and v - ty * v (towards a border row), on every channel of every sample.
VV_INLINE plain_values blend_rows(const plain_values& v, const plain_values& w, f32x4 ty) {
    const f32x8 t = isa::pair(ty, ty);
    return {lerp(v.s01, w.s01, t), lerp(v.s23, w.s23, t)};
}
VV_INLINE four_samples blend_rows(const four_samples& v, const four_samples& w, f32x4 ty) {
    return {{lerp(v.v[0], w.v[0], ty), lerp(v.v[1], w.v[1], ty), lerp(v.v[2], w.v[2], ty), lerp(v.v[3], w.v[3], ty)}};
}
VV_INLINE plain_values towards_border(const plain_values& v, f32x4 ty) {
    using I = isa;
    const f32x8 t = I::pair(ty, ty);
    return {I::sub(v.s01, I::mul(t, v.s01)), I::sub(v.s23, I::mul(t, v.s23))};
}
VV_INLINE four_samples towards_border(const four_samples& v, f32x4 ty) {
    using I = isa;
    return {{I::sub(v.v[0], I::mul(ty, v.v[0])), I::sub(v.v[1], I::mul(ty, v.v[1])),
             I::sub(v.v[2], I::mul(ty, v.v[2])), I::sub(v.v[3], I::mul(ty, v.v[3]))}};
}

// Plain samples from (R, G) values, two per four-lane half, each widened with (0.0, 1.0):
// given as samples (0, 2 | 1, 3), (0, 1 | 2, 3) or (3, 2 | 1, 0).
VV_INLINE f32x8 ba_fill_x8() { return isa::pair(isa::ba_fill(), isa::ba_fill()); }
// The fill of a span's passes, formed once before their loops. The 32-bit build forms it in
// registers, and in the tier where it is one eight-lane register the compiler sinks that
// shuffle chain into the loops, forming it again for every group; the barrier keeps it where
// it is formed (kept in a register, or spilled and read back as one load). The x86-64 build
// loads it where it is used.
VV_INLINE f32x8 pass_fill() {
    f32x8 fill = ba_fill_x8();
#if defined(__i386__)
    if constexpr (isa::pair_is_one_register) isa::settle(fill);
#endif
    return fill;
}
VV_INLINE plain_values widen_interleaved(f32x8 rg, f32x8 fill) {
    return {isa::low_halves(rg, fill), isa::high_halves(rg, fill)};
}
VV_INLINE plain_values widen_in_order(f32x8 rg, f32x8 fill) {
    const f32x8 s02 = isa::low_halves(rg, fill), s13 = isa::high_halves(rg, fill);
    return {isa::pair_lows(s02, s13), isa::pair_highs(s02, s13)};
}
VV_INLINE plain_values widen_reversed(f32x8 rg, f32x8 fill) {
    const f32x8 s31 = isa::low_halves(rg, fill), s20 = isa::high_halves(rg, fill);
    return {isa::pair_highs(s20, s31), isa::pair_lows(s20, s31)};
}

// A plain group's x-blended (R, G) values before widening, in the sample order of its pattern:
// (0, 2 | 1, 3), (0, 1 | 2, 3) or (3, 2 | 1, 0), with the fill of the pass that formed them.
enum class rg_order { interleaved, in_order, reversed };
template <rg_order O>
struct rg_values {
    f32x8 rg;
    f32x8 fill;
};
template <rg_order O>
VV_INLINE plain_values widen(const rg_values<O>& v) {
    if constexpr (O == rg_order::interleaved) return widen_interleaved(v.rg, v.fill);
    else if constexpr (O == rg_order::in_order) return widen_in_order(v.rg, v.fill);
    else return widen_reversed(v.rg, v.fill);
}
// Values already widened, as they come.
VV_INLINE const plain_values& widen(const plain_values& v) { return v; }
VV_INLINE const four_samples& widen(const four_samples& v) { return v; }
// The (R, G) values of stored samples in order O: the inverse of widen.
template <rg_order O>
VV_INLINE f32x8 rg_of(const plain_values& v) {
    using I = isa;
    if constexpr (O == rg_order::interleaved) return I::low_halves(v.s01, v.s23);
    else if constexpr (O == rg_order::in_order) return I::low_halves(I::pair_lows(v.s01, v.s23), I::pair_highs(v.s01, v.s23));
    else return I::low_halves(I::pair_highs(v.s23, v.s01), I::pair_lows(v.s23, v.s01));
}
// Whether a bottom row is blended in on the (R, G) values, then widened once, rather than on the
// widened samples: always with two four-lane halves, and with one eight-lane register where
// taking the (R, G) out of the samples needs no lane-crossing move.
template <rg_order O>
inline constexpr bool blends_rg_values = O == rg_order::interleaved || !isa::pair_is_one_register;

template <rg_order O>
VV_INLINE void store_values(const span_destination<pixel_layout::plain>& dst, uintptr_t g, const rg_values<O>& v) {
    store_values(dst, g, widen(v));
}

// Top values (as stored, or as a pattern formed them) with the bottom row's blended in. Both
// share B (0.0) and A (the same 1.0), which the blend keeps as they are.
template <rg_order O>
VV_INLINE f32x8 rg_of(const rg_values<O>& v) { return v.rg; }
VV_INLINE plain_values rows_blended(const plain_values& v, const plain_values& w, f32x4 ty) {
    return blend_rows(v, w, ty);
}
template <class V, rg_order O>
VV_INLINE plain_values rows_blended(const V& v, const rg_values<O>& w, f32x4 ty) {
    if constexpr (blends_rg_values<O>) return widen(rg_values<O>{lerp(rg_of<O>(v), w.rg, isa::pair(ty, ty)), w.fill});
    else return blend_rows(widen(v), widen(w), ty);
}
VV_INLINE four_samples rows_blended(const four_samples& v, const four_samples& w, f32x4 ty) {
    return {{lerp(v.v[0], w.v[0], ty), lerp(v.v[1], w.v[1], ty), v.v[2], v.v[3]}};
}

// A bottom row blended into values pass 1 stored; the transposed layout leaves its B and A
// arrays as pass 1 stored them and blends R and G alone.
template <class W>
VV_INLINE void blend_in_row(const span_destination<pixel_layout::plain>& dst, uintptr_t g, const W& w, f32x4 ty) {
    store_values(dst, g, rows_blended(load_values(dst, g), w, ty));
}
VV_INLINE void blend_in_row(const span_destination<pixel_layout::transposed>& dst, uintptr_t g,
                            const four_samples& w, f32x4 ty) {
    float* r = dst.channel[0] + 4 * g;
    float* gr = dst.channel[1] + 4 * g;
    isa::store(r, lerp(isa::load(r), w.v[0], ty));
    isa::store(gr, lerp(isa::load(gr), w.v[1], ty));
}

}  // namespace velvane::VELVANE_TIER_NS
