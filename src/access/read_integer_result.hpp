// Signed and unsigned single-sample reads with float coordinates: the nearest float read's
// pixel, converted lane by lane. They locate and fetch exactly what the float read does, so they
// share its memory-safety pins; the border comes back as integer zeros, never converted.
#pragma once

#include "access/convert_integer.hpp"
#include "access/read_nearest.hpp"

namespace velvane::VELVANE_TIER_NS {

template <image_kind K, class S, conversion C>
VV_INLINE i32x4 read_integer_result(const image_descriptor* d, f32x4 c) {
    return with_nearest_pixel<K, S>(
        d, c, [](const uint8_t* p) VV_INLINE_LAMBDA { return convert_sample<C>(widen_pixel(p)); },
        []() VV_INLINE_LAMBDA { return isa::zero_i(); });
}

}  // namespace velvane::VELVANE_TIER_NS
