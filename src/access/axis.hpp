// Per-axis addressing shared by every read with float coordinates: the pixel coordinate of each
// address mode, the nearest index and the array layer.
// All lanes are computed at once; lanes an image kind does not use are computed and ignored.
#pragma once

#include "access/descriptor.hpp"
#include "access/samples.hpp"
#include "access/sampler.hpp"

namespace velvane::VELVANE_TIER_NS {

// u: the coordinate in pixels after normalisation and the address-mode mapping.
template <class S>
VV_INLINE f32x4 pixel_coord(f32x4 c, f32x4 w) {
    using I = isa;
    if constexpr (S::mode == address::none || S::mode == address::clamp) {
        return S::normalized ? I::mul(w, c) : c;
    } else if constexpr (S::mode == address::edge) {
        // min(c, bound) maps NaN to the bound, so NaN reads the last pixel.
        return S::normalized ? I::mul(w, I::max(I::min(c, I::one()), I::zero()))
                             : I::max(I::min(c, w), I::zero());
    } else if constexpr (S::mode == address::repeat) {
        static_assert(S::normalized, "repeat needs normalized coordinates");
        return I::mul(w, I::sub(c, I::floor(c)));
    } else {
        static_assert(S::normalized, "mirrored repeat needs normalized coordinates");
        const f32x4 r = I::rint(I::mul(c, I::splat(0.5f)));
        return I::mul(w, I::abs(I::sub(c, I::add(r, r))));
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
    if constexpr (S::mode == address::none) {
        return I::max0_i(I::trunc(I::min(u, I::add(w, I::splat(-1.0f)))));
    } else if constexpr (S::mode == address::clamp) {
        const f32x4 outside = I::or_(I::lt(u, I::zero()), I::le(w, u));
        return I::or_i(I::trunc(u), I::as_i(outside));
    } else if constexpr (S::mode == address::edge) {
        return I::add_i(I::trunc(u), I::as_i(I::le(w, u)));
    } else if constexpr (S::mode == address::repeat) {
        return I::max0_i(I::andnot_i(I::as_i(I::eq(u, w)), I::trunc(u)));
    } else {
        return I::max0_i(I::add_i(I::trunc(u), I::as_i(I::eq(u, w))));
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
