// Per-axis addressing shared by every read with float coordinates: the pixel coordinate of each
// address mode, the nearest index and the array layer.
// All lanes are computed at once; lanes an image kind does not use are computed and ignored.
#pragma once

#include "access/descriptor.hpp"
#include "access/samples.hpp"
#include "access/sampler.hpp"

namespace velvane::VELVANE_TIER_NS {

// One value in every lane of a four-lane vector (f32x4) or of an eight-lane one (f32x8, two axes
// side by side), so that a per-axis rule is written once for both widths.
template <class V>
V every_lane(float v);
template <>
VV_INLINE f32x4 every_lane<f32x4>(float v) { return isa::splat(v); }
template <>
VV_INLINE f32x8 every_lane<f32x8>(float v) { return isa::pair(isa::splat(v), isa::splat(v)); }
template <class V>
V zero_lanes();
template <>
VV_INLINE f32x4 zero_lanes<f32x4>() { return isa::zero(); }
template <>
VV_INLINE f32x8 zero_lanes<f32x8>() { return isa::pair(isa::zero(), isa::zero()); }

// u: the coordinate in pixels after normalisation and the address-mode mapping, of four lanes or
// eight (V).
template <class S, class V>
VV_INLINE V pixel_coord(V c, V w) {
    using I = isa;
    if constexpr (S::address_mode == address::none || S::address_mode == address::clamp) {
        return S::normalized ? I::mul(w, c) : c;
    } else if constexpr (S::address_mode == address::edge) {
        // min(c, bound) maps NaN to the bound, so NaN reads the last pixel.
        return S::normalized ? I::mul(w, I::max(I::min(c, every_lane<V>(1.0f)), zero_lanes<V>()))
                             : I::max(I::min(c, w), zero_lanes<V>());
    } else if constexpr (S::address_mode == address::repeat) {
        static_assert(S::normalized, "repeat needs normalized coordinates");
        return I::mul(w, I::sub(c, I::floor(c)));
    } else {
        static_assert(S::normalized, "mirrored repeat needs normalized coordinates");
        const f32x4 r = I::rint(I::mul(c, I::splat(0.5f)));
        const f32x4 offset = I::sub(c, I::add(r, r));
        // Without the rounding instruction the 32-bit rint's overflow test holds the sign bit:
        // clearing it with that mask gives |c - 2r| with one constant register fewer.
        if constexpr (!caps.sse41_operations && sizeof(void*) == 4)
            return I::mul(w, I::andnot(I::as_f(I::splat_i(int32_t(0x80000000u))), offset));
        else return I::mul(w, I::abs(offset));
    }
}

// The nearest pixel index of each lane. Under clamp an outside axis takes the index -1 (a NaN
// already truncates to INT32_MIN), so an axis, or the OR of a position's axes, is outside exactly
// when it is negative: one sign test decides a whole position. Indices the caller's obligations
// leave open (u <= -1 under clamp_none, NaN or infinite coordinates under the repeat modes) are
// pinned to 0 so that no argument can move a read outside the image; every other index is
// unchanged by that.
template <class S>
VV_INLINE i32x4 nearest_index(f32x4 u, f32x4 w) {
    using I = isa;
    if constexpr (S::address_mode == address::none) {
        return I::max0_i(I::trunc(I::min(u, I::add(w, I::splat(-1.0f)))));
    } else if constexpr (S::address_mode == address::clamp) {
        const f32x4 outside = I::or_(I::lt(u, I::zero()), I::le(w, u));
        return I::or_i(I::trunc(u), I::as_i(outside));
    } else if constexpr (S::address_mode == address::edge) {
        return I::add_i(I::trunc(u), I::as_i(I::le(w, u)));
    } else if constexpr (S::address_mode == address::repeat) {
        return I::max0_i(I::andnot_i(I::as_i(I::eq(u, w)), I::trunc(u)));
    } else {
        // A rint that converts under the host's rounding mode can, in any mode but round to
        // nearest, put u up to 2w: capping u at w first keeps the index in [0, w - 1] whatever
        // the mode, and changes nothing for u in [0, w] or NaN (min gives u). A rint that
        // rounds to nearest in every mode leaves |c - 2r| <= 1, so u <= w already.
        const f32x4 v = I::rint_follows_rounding_mode ? I::min(w, u) : u;
        return I::max0_i(I::add_i(I::trunc(v), I::as_i(I::eq(v, w))));
    }
}

// The layer of an image-array read from lane 2: rounded half to even, never scaled, clamped to
// [0, layer count - 1]. Only the SSE3 tier's rounding reads the host's rint_limit; the other
// tiers' rint_layer ignores it, and the unused load is dropped.
VV_INLINE int32_t layer_index(const image_descriptor* d, f32x4 c, f32x4 extent) {
    using I = isa;
    const f32x4 r = I::rint_layer(c, constant_a(d, constant_a_rint_limit));
    const f32x4 last = I::broadcast<2>(I::add(extent, I::splat(-1.0f)));
    return I::lane<2>(I::cvt(I::max(I::min(r, last), I::zero())));
}

}  // namespace velvane::VELVANE_TIER_NS
