// The vocabulary of the family list (tables/families.def): the sampler lists a row names, how
// an entry is named, and the trap reasons. The tier units (which define the entries) and the
// table units (which place them) expand the same rows, so a kernel's name is written once.
//
// A sampler list calls X(<pass-through args>, slot, coords, filter, address, tag) for every
// sampler_mode it holds: `slot` is the mode, `tag` the piece of the entry's name that tells the
// samplers of one family apart.
#pragma once

#include "simd/tier.hpp"

#define VV_FF_SAMPLER(X, slot, coords, filter, address, ...) \
    X(__VA_ARGS__, slot, coords, filter, address, coords##_##filter##_##address)
// Integer coordinates are always unnormalized and nearest; the name gives the address mode only.
#define VV_INT_COORD_SAMPLER(X, slot, address, ...) \
    X(__VA_ARGS__, slot, unnormalized, nearest, address, address)

#define VV_SAMPLERS_FF_NEAREST(X, ...)                                           \
    VV_FF_SAMPLER(X, 0, unnormalized, nearest, clamp_none, __VA_ARGS__)          \
    VV_FF_SAMPLER(X, 1, unnormalized, nearest, clamp, __VA_ARGS__)               \
    VV_FF_SAMPLER(X, 2, unnormalized, nearest, clamp_edge, __VA_ARGS__)          \
    VV_FF_SAMPLER(X, 8, normalized, nearest, clamp_none, __VA_ARGS__)            \
    VV_FF_SAMPLER(X, 9, normalized, nearest, clamp, __VA_ARGS__)                 \
    VV_FF_SAMPLER(X, 10, normalized, nearest, clamp_edge, __VA_ARGS__)           \
    VV_FF_SAMPLER(X, 11, normalized, nearest, clamp_repeat, __VA_ARGS__)         \
    VV_FF_SAMPLER(X, 12, normalized, nearest, clamp_mirrored_repeat, __VA_ARGS__)

// The linear samplers whose 2D kernels also serve 1D images (and 2D arrays' serve 1D arrays),
// and the two clamp-to-border ones that have 1D kernels of their own.
#define VV_SAMPLERS_FF_LINEAR_SHARED(X, ...)                                     \
    VV_FF_SAMPLER(X, 16, unnormalized, linear, clamp_none, __VA_ARGS__)          \
    VV_FF_SAMPLER(X, 18, unnormalized, linear, clamp_edge, __VA_ARGS__)          \
    VV_FF_SAMPLER(X, 24, normalized, linear, clamp_none, __VA_ARGS__)            \
    VV_FF_SAMPLER(X, 26, normalized, linear, clamp_edge, __VA_ARGS__)            \
    VV_FF_SAMPLER(X, 27, normalized, linear, clamp_repeat, __VA_ARGS__)          \
    VV_FF_SAMPLER(X, 28, normalized, linear, clamp_mirrored_repeat, __VA_ARGS__)
#define VV_SAMPLERS_FF_LINEAR_CLAMP(X, ...)                                      \
    VV_FF_SAMPLER(X, 17, unnormalized, linear, clamp, __VA_ARGS__)               \
    VV_FF_SAMPLER(X, 25, normalized, linear, clamp, __VA_ARGS__)

// Every valid sampler of a float-coordinate float-result block.
#define VV_SAMPLERS_FF(X, ...)                                                   \
    VV_SAMPLERS_FF_NEAREST(X, __VA_ARGS__)                                       \
    VV_SAMPLERS_FF_LINEAR_SHARED(X, __VA_ARGS__)                                 \
    VV_SAMPLERS_FF_LINEAR_CLAMP(X, __VA_ARGS__)

// What a 1D block takes from its 2D block: every sampler but linear clamp to border.
#define VV_SAMPLERS_FF_SHARED_WITH_1D(X, ...)                                    \
    VV_SAMPLERS_FF_NEAREST(X, __VA_ARGS__)                                       \
    VV_SAMPLERS_FF_LINEAR_SHARED(X, __VA_ARGS__)

#define VV_SAMPLERS_INT_COORD(X, ...)                                            \
    VV_INT_COORD_SAMPLER(X, 0, clamp_none, __VA_ARGS__)                          \
    VV_INT_COORD_SAMPLER(X, 1, clamp, __VA_ARGS__)                               \
    VV_INT_COORD_SAMPLER(X, 2, clamp_edge, __VA_ARGS__)

// Entry identifiers (C++ side; unique within one layout) and symbol names (what a debugger and
// the tests see): "__<family>_<tag>" or "__<single>", then the layout's suffix and the tier.
#define VV_ENTRY_IDENT(family, tag) vv_##family##_##tag
#define VV_SINGLE_IDENT(symbol) vv_##symbol
#define VV_LAYOUT_SUFFIX_plain "_velvane_"
#define VV_LAYOUT_SUFFIX_transposed "_transposed_velvane_"
#define VV_ENTRY_NAME(layout, family, tag) \
    "__" #family "_" #tag VV_LAYOUT_SUFFIX_##layout VELVANE_TIER_TAG
#define VV_SINGLE_NAME(layout, symbol) "__" #symbol VV_LAYOUT_SUFFIX_##layout VELVANE_TIER_TAG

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
