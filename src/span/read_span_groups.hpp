// The group loop: a span read that hands every group of four samples to the four-sample read of
// the same sampler and layout. Twelve samplers per layout are served by nothing more.
#pragma once

#include "span/span_contract.hpp"
#include "wide/read4_2d.hpp"

namespace velvane::VELVANE_TIER_NS {

template <class S, pixel_layout L>
VV_INLINE int read_span_groups(const span_args<L>& a) {
    using I = isa;
    const uintptr_t groups = span_groups(a.sample_count);
    // No group: nothing is read, not even the descriptor.
    if (groups == 0) return 0;
    const f32x4 ox = I::broadcast<0>(a.origin), oy = I::broadcast<1>(a.origin);
    const f32x4 dx = I::broadcast<0>(a.step), dy = I::broadcast<1>(a.step);
    const f32x4 step4 = lane_step(a.d);
    f32x4 k = first_group_indices(a.d, a.start_index);
    for (uintptr_t g = 0; g < groups; ++g) {
        a.dst.store(g, read4_2d<S, L>(a.d, span_positions(ox, dx, k), span_positions(oy, dy, k)));
        k = I::add(k, step4);
    }
    return 0;
}

}  // namespace velvane::VELVANE_TIER_NS
