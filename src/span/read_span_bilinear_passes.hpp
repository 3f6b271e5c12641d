// The two row passes over the inner groups of the row and stepped spans. Every sample of such a
// span has the origin's weights, and its top-left corner lies a fixed number of bytes (the
// corner stride) after the previous sample's. Pass 1 stores the top row's values; pass 2 reads
// them back and blends the bottom row in, so no buffer of its own is needed however long the
// span. The callers have checked that every corner the passes read lies inside the image.
//
// Alpha of the transposed groups, one rule for both passes and every stride: a copy carries the
// widened pixels' 1.0, an x blend carries constant_block_a's `ones` (which holds 1.0).
#pragma once

#include "access/filter_axis.hpp"
#include "span/span_contract.hpp"

namespace velvane::VELVANE_TIER_NS {

struct row_pass_geometry {
    const uint8_t* first;  // top-left corner of the first inner sample, on the pass's row
    uintptr_t stride;      // bytes from one sample's corner to the next (wrapping arithmetic)
    bool blend_x;          // the origin's x weight is not 0: read and blend the pixel pairs
    f32x4 tx;              // broadcast x weight
    f32x4 blend_alpha;     // constant_block_a's ones: alpha of x-blended transposed groups
};

// The four samples of one group on one row: the pixel at each left corner made into a sample,
// or the x blend of each pixel pair.
template <pixel_layout L>
VV_INLINE four_samples row_group_values(const uint8_t* p, const row_pass_geometry& geo) {
    using I = isa;
    if (geo.stride == 8) {
        // One pixel per sample rightward: the group's corners are the run of pixels a .. a + 3
        // (copy) or a .. a + 4 (blend), read as runs; the same values as pixel by pixel.
        if (!geo.blend_x) return pixel_run<L>(p, I::splat(1.0f));
        if constexpr (L == pixel_layout::transposed) {
            return from_channels<L>(lerp(run_channels(p), run_channels(p + 8), geo.tx), geo.blend_alpha);
        } else {
            // Two samples' (R, G) per vector, then widened.
            const f32x4 b01 = lerp(I::loadu(p), I::loadu(p + 8), geo.tx);
            const f32x4 b23 = lerp(I::loadu(p + 16), I::loadu(p + 24), geo.tx);
            return widen_pairs(b01, b23);
        }
    }
    const uint8_t* q[4] = {p, p + geo.stride, p + 2 * geo.stride, p + 3 * geo.stride};
    if (!geo.blend_x) return from_samples<L>(widen_pixel(q[0]), widen_pixel(q[1]), widen_pixel(q[2]), widen_pixel(q[3]));
    if constexpr (L == pixel_layout::transposed) {
        // Rows become left R, left G, right R, right G.
        const four_samples t = from_samples<L>(I::loadu(q[0]), I::loadu(q[1]), I::loadu(q[2]), I::loadu(q[3]));
        return from_channels<L>(lerp(channels{t.v[0], t.v[1]}, channels{t.v[2], t.v[3]}, geo.tx), geo.blend_alpha);
    } else {
        return {{lerp_pixel_pair(q[0], geo.tx), lerp_pixel_pair(q[1], geo.tx), lerp_pixel_pair(q[2], geo.tx),
                 lerp_pixel_pair(q[3], geo.tx)}};
    }
}

// Pass 1 over groups [from, to): the top row's values, or zeros for a row outside the image.
template <pixel_layout L>
VV_INLINE void row_pass_top(const span_destination<L>& dst, uintptr_t from, uintptr_t to,
                            const row_pass_geometry& geo, bool row_outside) {
    if (row_outside) {
        for (uintptr_t g = from; g < to; ++g) store_border_group(dst, g);
        return;
    }
    const uint8_t* p = geo.first;
    for (uintptr_t g = from; g < to; ++g, p += 4 * geo.stride) dst.store(g, row_group_values<L>(p, geo));
}

// Pass 2 over the same groups: v + ty * (w - v) with w the bottom row's values, or v - ty * v
// for a bottom row outside the image (the blend towards the border).
template <pixel_layout L>
VV_INLINE void row_pass_bottom(const span_destination<L>& dst, uintptr_t from, uintptr_t to,
                               const row_pass_geometry& geo, f32x4 ty, bool row_outside) {
    using I = isa;
    const uint8_t* p = geo.first;
    for (uintptr_t g = from; g < to; ++g, p += 4 * geo.stride) {
        four_samples v = dst.load(g);
        if (row_outside) {
            v = {{I::sub(v.v[0], I::mul(ty, v.v[0])), I::sub(v.v[1], I::mul(ty, v.v[1])),
                  I::sub(v.v[2], I::mul(ty, v.v[2])), I::sub(v.v[3], I::mul(ty, v.v[3]))}};
        } else {
            const four_samples w = row_group_values<L>(p, geo);
            v = {{lerp(v.v[0], w.v[0], ty), lerp(v.v[1], w.v[1], ty), lerp(v.v[2], w.v[2], ty),
                  lerp(v.v[3], w.v[3], ty)}};
        }
        dst.store(g, v);
    }
}

}  // namespace velvane::VELVANE_TIER_NS
