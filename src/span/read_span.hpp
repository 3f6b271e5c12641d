// Span reads: which path serves a sampler. The nearest clamp-to-border reads and the
// unnormalized bilinear clamp-to-border and clamp-to-edge reads have their own; every other
// sampler is a group loop.
#pragma once

#include "span/read_span_bilinear.hpp"
#include "span/read_span_groups.hpp"
#include "span/read_span_nearest_border.hpp"

namespace velvane::VELVANE_TIER_NS {

template <class S, pixel_layout L>
VV_INLINE int read_span(const span_args<L>& a) {
    if constexpr (!S::linear && S::address_mode == address::clamp) {
        return read_span_nearest_border<S::normalized, L>(a);
    } else if constexpr (S::linear && !S::normalized && (S::address_mode == address::clamp || S::address_mode == address::edge)) {
        return read_span_bilinear<S::address_mode, L>(a);
    } else {
        return read_span_groups<S, L>(a);
    }
}

}  // namespace velvane::VELVANE_TIER_NS
