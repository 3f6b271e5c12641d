// Compile-time sampler: the address mode, coordinate kind and filter a kernel is specialised for.
#pragma once

#include <velvane/velvane.h>

namespace velvane::VELVANE_TIER_NS {

enum class address { none, clamp, edge, repeat, mirrored };

template <address A, bool Normalized, filter_mode F>
struct sampler {
    static constexpr address address_mode = A;
    static constexpr bool normalized = Normalized;
    static constexpr filter_mode filter = F;
    static constexpr bool linear = F == filter_linear;
};

// Image kinds as the single-sample reads see them: the axes that address pixels, and whether
// lane 2 picks an array layer instead of a slice.
enum class image_kind { image_2d, image_3d, image_2d_array };

template <image_kind K>
struct kind_traits {
    static constexpr bool has_z = K == image_kind::image_3d;
    static constexpr bool is_array = K == image_kind::image_2d_array;
    static constexpr int axis_lanes = has_z ? 0b111 : 0b011;  // lanes tested against the border
};

// How multi-sample kernels lay out samples in their vector values: plain, one whole sample per
// 16 bytes; transposed, one channel of four samples per 16 bytes (lane i for sample i).
enum class pixel_layout { plain, transposed };

}  // namespace velvane::VELVANE_TIER_NS

// Token maps used by the family list (see tables/catalogue.hpp).
#define VV_ADDRESS_clamp_none ::velvane::VELVANE_TIER_NS::address::none
#define VV_ADDRESS_clamp ::velvane::VELVANE_TIER_NS::address::clamp
#define VV_ADDRESS_clamp_edge ::velvane::VELVANE_TIER_NS::address::edge
#define VV_ADDRESS_clamp_repeat ::velvane::VELVANE_TIER_NS::address::repeat
#define VV_ADDRESS_clamp_mirrored_repeat ::velvane::VELVANE_TIER_NS::address::mirrored
#define VV_NORMALIZED_normalized true
#define VV_NORMALIZED_unnormalized false
#define VV_FILTER_nearest ::velvane::filter_nearest
#define VV_FILTER_linear ::velvane::filter_linear
#define VV_SAMPLER(coords, filter_word, address_word)                                          \
    ::velvane::VELVANE_TIER_NS::sampler<VV_ADDRESS_##address_word, VV_NORMALIZED_##coords, \
                                        VV_FILTER_##filter_word>
