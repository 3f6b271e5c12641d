// Single-sample reads with float coordinates and float results of 2D images, 3D images and 2D
// arrays: the nearest read or the filtered one of the image kind, as the sampler's filter says.
#pragma once

#include "access/read_array_filtered.hpp"
#include "access/read_bilinear.hpp"
#include "access/read_nearest.hpp"
#include "access/read_trilinear.hpp"

namespace velvane::VELVANE_TIER_NS {

template <image_kind K, class S>
VV_INLINE f32x4 read_float(const image_descriptor* d, f32x4 c) {
    if constexpr (!S::linear) return read_nearest<K, S>(d, c);
    else if constexpr (K == image_kind::image_2d) return read_bilinear_2d<S>(d, c);
    else if constexpr (K == image_kind::image_3d) return read_trilinear<S>(d, c);
    else return read_bilinear_2d_array<S>(d, c);
}

}  // namespace velvane::VELVANE_TIER_NS
