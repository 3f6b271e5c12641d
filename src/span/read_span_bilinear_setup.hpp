// The per-call values of the unnormalized bilinear span reads under clamp to border and clamp to
// edge, shared by every span case, and the two ways a case hands a group elsewhere: to the
// four-sample read at the group's own float positions, or one single-sample read replicated.
#pragma once

#include "access/read_bilinear.hpp"
#include "span/span_contract.hpp"
#include "wide/read4_2d.hpp"

namespace velvane::VELVANE_TIER_NS {

template <address A, pixel_layout L>
struct span_setup {
    using S = sampler<A, false, filter_linear>;

    const image_descriptor* d;
    span_destination<L> dst;
    int32_t start;
    uintptr_t groups;
    f32x4 origin;  // limited to 2^30 under clamp to edge
    f32x4 step;
    // The origin's corners and weights (no fix-up): columns i0x, i0x + ex; rows i0y, i0y + ey.
    int32_t i0x, i0y, ex, ey;
    f32x4 tx, ty;  // broadcast
    int32_t qx, qy;  // the steps as integers, meaningful where they are whole
    int32_t max_x, max_y;

    // Group g through the four-sample read at its samples' float positions, the indices formed
    // afresh as float(int32(start + 4g) + lane). Row spans pass origin.y in every y lane.
    VV_INLINE void read_group(uintptr_t g, bool along_y) const {
        using I = isa;
        const f32x4 k = group_indices(d, start, g);
        const f32x4 x = span_positions(I::broadcast<0>(origin), I::broadcast<0>(step), k);
        const f32x4 y = along_y ? span_positions(I::broadcast<1>(origin), I::broadcast<1>(step), k)
                                : I::broadcast<1>(origin);
        dst.store(g, read4_2d<S, L>(d, x, y));
    }

    // The single-sample read at (origin.x + step.x * float(index), origin.y); lanes 2 and 3 of
    // the origin go along and are ignored.
    VV_INLINE f32x4 read_on_row(int32_t index) const {
        using I = isa;
        const f32x4 x = I::add(origin, I::mul(step, I::splat(float(index))));
        return read_bilinear_2d<S>(d, I::with_lane0(origin, x));
    }

    VV_INLINE void fill(uintptr_t from, uintptr_t to, f32x4 sample) const {
        for (uintptr_t g = from; g < to; ++g) dst.store_everywhere(g, sample);
    }
    VV_INLINE void fill_border(uintptr_t from, uintptr_t to) const {
        for (uintptr_t g = from; g < to; ++g) store_border_group(dst, g);
    }
};

}  // namespace velvane::VELVANE_TIER_NS
