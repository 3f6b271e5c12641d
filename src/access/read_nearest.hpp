// Nearest single-sample reads with float coordinates of 2D images, 3D images and 2D arrays.
// The integer-result reads locate their pixel the same way and convert what they read.
#pragma once

#include "access/axis.hpp"

namespace velvane::VELVANE_TIER_NS {

// Finds the one pixel a nearest read returns and hands its address to `on_pixel`; under clamp
// a position outside any image axis reads nothing and returns `on_border()`. The layer of an
// array is never outside. Taking both outcomes as callables keeps the border test a single
// branch straight to the return.
template <image_kind K, class S, class OnPixel, class OnBorder>
VV_INLINE auto with_nearest_pixel(const image_descriptor* d, f32x4 c, OnPixel on_pixel, OnBorder on_border) {
    const f32x4 w = load_extent(d);
    const i32x4 n = nearest_index<S>(pixel_coord<S>(c, w), w);
    if constexpr (S::address_mode == address::clamp) {
        if (__builtin_expect(isa::sign_bits_i(n) & kind_traits<K>::axis_lanes, 0)) return on_border();
    }
    const int32_t x = isa::lane<0>(n), y = isa::lane<1>(n);
    uintptr_t offset;
    if constexpr (K == image_kind::image_2d) {
        offset = pixel_offset(d, x, y);
    } else if constexpr (K == image_kind::image_3d) {
        offset = pixel_offset(d, x, y, isa::lane<2>(n));
    } else {
        offset = pixel_offset(d, x, y, layer_index(d, c, w));
    }
    return on_pixel(pixel_pointer(d, offset));
}

template <image_kind K, class S>
VV_INLINE f32x4 read_nearest(const image_descriptor* d, f32x4 c) {
    return with_nearest_pixel<K, S>(
        d, c, [](const uint8_t* p) VV_INLINE_LAMBDA { return widen_pixel(p); },
        []() VV_INLINE_LAMBDA { return border_colour(); });
}

}  // namespace velvane::VELVANE_TIER_NS
