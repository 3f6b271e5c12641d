// Filtered single-sample reads of image arrays. Layers are never blended: lane 2 selects one
// layer by layer_index (never scaled, never border) and the read filters inside it alone, by the
// 2D bilinear paths (2D arrays) or the 1D clamp-to-border row read (1D arrays, row 0).
#pragma once

#include "access/read_bilinear.hpp"

namespace velvane::VELVANE_TIER_NS {

// pixel (0, 0) of the layer that lane 2 selects; extent lane 2 is the layer count.
VV_INLINE const uint8_t* layer_base(const image_descriptor* d, f32x4 c, f32x4 extent) {
    return pixel_pointer(d, pixel_offset(d, 0, 0, layer_index(d, c, extent)));
}

template <class S>
VV_INLINE f32x4 read_bilinear_2d_array(const image_descriptor* d, f32x4 c) {
    const f32x4 w = load_extent(d);
    // The layer first: its rounding then needs no vector register the axes hold.
    const uint8_t* base = layer_base(d, c, w);
    return bilinear_in_plane<S, true>(d, base, filter_axes_of<S>(d, c, w));
}

// Lane 1 never enters the result.
template <class S>
VV_INLINE f32x4 read_linear_1d_array_clamp(const image_descriptor* d, f32x4 c) {
    static_assert(S::address_mode == address::clamp, "1D-array kernels exist for clamp to border only");
    const f32x4 w = load_extent(d);
    return linear_clamp_in_row(layer_base(d, c, w), filter_axes_of<S>(d, c, w));
}

}  // namespace velvane::VELVANE_TIER_NS
