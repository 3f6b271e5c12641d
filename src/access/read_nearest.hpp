// Nearest single-sample reads with float coordinates of 2D images, 3D images and 2D arrays.
// The integer-result reads locate their pixel the same way and convert what they read.
#pragma once

#include "access/axis.hpp"

namespace velvane::VELVANE_TIER_NS {

struct nearest_location {
    bool border;  // clamp only: the position is outside the image and nothing is read
    const uint8_t* pixel;
};

// Finds the one pixel a nearest read returns; under clamp a position outside any image axis
// reads nothing. The layer of an array is never outside.
template <image_kind K, class S>
VV_INLINE nearest_location locate_nearest(const image_descriptor* d, f32x4 c) {
    const f32x4 w = load_extent(d);
    const nearest_indices n = nearest_index<S>(pixel_coord<S>(c, w), w);
    if constexpr (S::mode == address::clamp) {
        if (__builtin_expect(n.outside_lanes & kind_traits<K>::axis_lanes, 0)) return {true, nullptr};
    }
    const int32_t x = isa::lane0(n.index), y = isa::lane1(n.index);
    uintptr_t offset;
    if constexpr (K == image_kind::image_2d) {
        offset = pixel_offset(d, x, y);
    } else if constexpr (K == image_kind::image_3d) {
        offset = pixel_offset(d, x, y, isa::lane2(n.index));
    } else {
        offset = pixel_offset(d, x, y, layer_index(d, c, w));
    }
    return {false, pixel_pointer(d, offset)};
}

template <image_kind K, class S>
VV_INLINE f32x4 read_nearest(const image_descriptor* d, f32x4 c) {
    const nearest_location at = locate_nearest<K, S>(d, c);
    if constexpr (S::mode == address::clamp) {
        if (at.border) return border_colour();
    }
    return widen_pixel(at.pixel);
}

}  // namespace velvane::VELVANE_TIER_NS
