// The kernel catalogue: which samplers each family has and how its entries are named. Both the
// tier translation units (which define the entries) and the table translation units (which place
// them) expand these lists, so a kernel's name is written in exactly one place.
//
// A sampler list calls X(<pass-through args>, slot, coords, filter, address) for every valid
// sampler_mode of its block kind; an integer-coordinate list calls X(<args>, slot, address).
#pragma once

#include "simd/tier.hpp"

#define VV_SAMPLERS_FF_NEAREST(X, ...)                                  \
    X(__VA_ARGS__, 0, unnormalized, nearest, clamp_none)                \
    X(__VA_ARGS__, 1, unnormalized, nearest, clamp)                     \
    X(__VA_ARGS__, 2, unnormalized, nearest, clamp_edge)                \
    X(__VA_ARGS__, 8, normalized, nearest, clamp_none)                  \
    X(__VA_ARGS__, 9, normalized, nearest, clamp)                       \
    X(__VA_ARGS__, 10, normalized, nearest, clamp_edge)                 \
    X(__VA_ARGS__, 11, normalized, nearest, clamp_repeat)               \
    X(__VA_ARGS__, 12, normalized, nearest, clamp_mirrored_repeat)

// Linear samplers whose kernels serve every image of a kind; the two clamp-to-border slots are
// listed apart because 1D images and 1D arrays have kernels of their own there.
#define VV_SAMPLERS_FF_LINEAR_SHARED(X, ...)                            \
    X(__VA_ARGS__, 16, unnormalized, linear, clamp_none)                \
    X(__VA_ARGS__, 18, unnormalized, linear, clamp_edge)                \
    X(__VA_ARGS__, 24, normalized, linear, clamp_none)                  \
    X(__VA_ARGS__, 26, normalized, linear, clamp_edge)                  \
    X(__VA_ARGS__, 27, normalized, linear, clamp_repeat)                \
    X(__VA_ARGS__, 28, normalized, linear, clamp_mirrored_repeat)
#define VV_SAMPLERS_FF_LINEAR_CLAMP(X, ...)                             \
    X(__VA_ARGS__, 17, unnormalized, linear, clamp)                     \
    X(__VA_ARGS__, 25, normalized, linear, clamp)
#define VV_SAMPLERS_FF_LINEAR(X, ...)                                   \
    VV_SAMPLERS_FF_LINEAR_SHARED(X, __VA_ARGS__)                        \
    VV_SAMPLERS_FF_LINEAR_CLAMP(X, __VA_ARGS__)

// Every valid sampler of a float-coordinate float-result block.
#define VV_SAMPLERS_FF(X, ...)                                          \
    VV_SAMPLERS_FF_NEAREST(X, __VA_ARGS__)                              \
    VV_SAMPLERS_FF_LINEAR(X, __VA_ARGS__)

#define VV_SAMPLERS_INT_COORD(X, ...)                                   \
    X(__VA_ARGS__, 0, clamp_none)                                       \
    X(__VA_ARGS__, 1, clamp)                                            \
    X(__VA_ARGS__, 2, clamp_edge)

// Entry identifiers (C++ side) and symbol names (what a debugger and the tests see).
#define VV_IDENT(family, coords, filter, address) vv_##family##_##coords##_##filter##_##address
#define VV_IDENT_INT(family, address) vv_##family##_##address
#define VV_IDENT_SINGLE(family) vv_##family

#define VV_NAME_TRANSPOSED(family, coords, filter, address) \
    "__" #family "_" #coords "_" #filter "_" #address "_transposed_velvane_" VELVANE_TIER_TAG
#define VV_NAME_PLAIN(family, coords, filter, address) \
    "__" #family "_" #coords "_" #filter "_" #address "_velvane_" VELVANE_TIER_TAG
#define VV_NAME_INT(family, address) "__" #family "_" #address "_transposed_velvane_" VELVANE_TIER_TAG
#define VV_NAME_SINGLE_TRANSPOSED(family) "__" #family "_transposed_velvane_" VELVANE_TIER_TAG
#define VV_NAME_SINGLE_PLAIN(family) "__" #family "_velvane_" VELVANE_TIER_TAG

// Trap reasons: the plain tables use the first eight, the transposed tables all thirteen.
#define VV_TRAP_REASONS_FLOAT(X)                                        \
    X(clamp_repeat_must_use_normalized_coords)                          \
    X(clamp_mirrored_repeat_must_use_normalized_coords)                 \
    X(unknown_address_mode)                                             \
    X(anisotropic_filtering_is_not_a_feature_of_OpenCL_1_0)             \
    X(unknown_filter_mode)                                              \
    X(linear_mip_filtering_is_not_a_feature_of_OpenCL_1_0)              \
    X(anisotropic_mip_filtering_is_not_a_feature_of_OpenCL_1_0)         \
    X(unknown_mip_mode)
#define VV_TRAP_REASONS_INTEGER(X)                                      \
    X(integer_coords_may_not_use_clamp_repeat)                          \
    X(integer_coords_may_not_use_clamp_mirrored_repeat)                 \
    X(integer_coords_may_not_use_normalized_coords)                     \
    X(integer_coords_must_use_nearest_filter_mode)                      \
    X(read_imagei_and_read_imageu_must_use_nearest_filter_mode)
