// Single-sample reads addressed by integer column, row and slice or layer. The sampler only
// decides what happens at the edge: clamp returns the border outside the image, clamp_edge
// clamps each coordinate to its axis, and every 2D-array read clamps its layer.
#pragma once

#include "access/axis.hpp"
#include "access/convert_integer.hpp"

namespace velvane::VELVANE_TIER_NS {

// max(min(c, max_index), 0) per lane, signed (the SSE3 tier forms it from a compare and the
// sign bit). Exact whenever max_index is not negative, which the host guarantees.
VV_INLINE i32x4 clamp_to_image(i32x4 c, i32x4 max_index) {
    return isa::max0_i(isa::min_i(c, max_index));
}

// The layer of a clamp or clamp_edge array read: the float layer rule on the coordinate taken
// as a float (rounded to nearest even), then clamped again by max_index so that the layer stays
// inside the array even if the layer count and max_index disagree. Reads extent lane 2 alone.
VV_INLINE int32_t integer_layer(const image_descriptor* d, i32x4 c) {
    const f32x4 layer_count = broadcast_extent(d, 2);
    const int32_t layer = layer_index(d, isa::to_float(c), layer_count);
    const int32_t last = max_index(d, 2);
    const int32_t below = layer < last ? layer : last;
    return below > 0 ? below : 0;
}

// Under clamp an axis is outside when c < 0 (its sign bit) or c > max_index, signed.
template <image_kind K>
VV_INLINE bool outside_image(i32x4 c, i32x4 max_index) {
    const int lanes = isa::sign_bits_i(isa::or_i(c, isa::gt_i(c, max_index)));
    return __builtin_expect(lanes & kind_traits<K>::axis_lanes, 0);
}

// The one pixel an integer-coordinate read returns (under clamp, once outside_image is false).
//
// clamp_none has no edge rule of its own, but a coordinate outside the image would address
// memory outside it: its coordinates are clamped like clamp_edge's, which leaves every
// coordinate inside the image where it is.
template <image_kind K, address A>
VV_INLINE const uint8_t* integer_pixel(const image_descriptor* d, i32x4 c, i32x4 max_index) {
    using I = isa;
    static_assert(A == address::none || A == address::clamp || A == address::edge,
                  "integer coordinates have no repeat modes");
    // For a clamp_none array this also clamps lane 2, the layer, to [0, max_index.z].
    const i32x4 index = A == address::clamp ? c : clamp_to_image(c, max_index);
    const int32_t x = I::lane<0>(index), y = I::lane<1>(index);
    uintptr_t offset;
    if constexpr (K == image_kind::image_2d) {
        offset = pixel_offset(d, x, y);
    } else if constexpr (K == image_kind::image_3d || A == address::none) {
        offset = pixel_offset(d, x, y, I::lane<2>(index));
    } else {
        offset = pixel_offset(d, x, y, integer_layer(d, c));
    }
    return pixel_pointer(d, offset);
}

// fi: the float sample, R and G bit for bit. The clamp outside path reads max_index alone.
template <image_kind K, address A>
VV_INLINE f32x4 read_integer_coords(const image_descriptor* d, i32x4 c) {
    const i32x4 max_index = load_max_index(d);
    if constexpr (A == address::clamp) {
        if (outside_image<K>(c, max_index)) return border_colour();
    }
    return widen_pixel(integer_pixel<K, A>(d, c, max_index));
}

// ii and ui: the same pixel converted; the border is integer zeros, not converted.
template <image_kind K, address A, conversion C>
VV_INLINE i32x4 read_integer_coords_converted(const image_descriptor* d, i32x4 c) {
    const i32x4 max_index = load_max_index(d);
    if constexpr (A == address::clamp) {
        if (outside_image<K>(c, max_index)) return isa::zero_i();
    }
    return convert_sample<C>(widen_pixel(integer_pixel<K, A>(d, c, max_index)));
}

}  // namespace velvane::VELVANE_TIER_NS
