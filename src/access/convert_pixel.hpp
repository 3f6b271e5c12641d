// The pixel conversion entry: one float value into the stored pixel form, which is R and G as
// they are. The value may sit at any alignment; B and A are dropped.
#pragma once

#include "simd/isa.hpp"

namespace velvane::VELVANE_TIER_NS {

VV_INLINE void convert_pixel(const void* value, void* pixel) { isa::store8(pixel, isa::loadu(value)); }

}  // namespace velvane::VELVANE_TIER_NS
