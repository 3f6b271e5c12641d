// Everything one tier holds. Each tier's translation unit defines its VELVANE_TIER_* macro and
// includes this file, so every family is written once and compiled once per tier: the family
// list (tables/families.def) defines each entry from its calling shape and its kernel.
#pragma once

#include "tables/catalogue.hpp"
#include "tiers/shapes.hpp"

// The kernels the family list names.
#include "access/convert_pixel.hpp"
#include "access/read_float.hpp"
#include "access/read_integer_coords.hpp"
#include "access/read_integer_result.hpp"
#include "access/write_pixels.hpp"
#include "access/write_span.hpp"
#include "span/read_span.hpp"
#include "wide/read4_2d.hpp"
#include "wide/read4_3d.hpp"
#include "wide/read8_2d.hpp"

namespace velvane::VELVANE_TIER_NS {

// Each sampler's entry in a namespace of its own, where `S` is its sampler type.
#define VV_DEFINE_SAMPLER_ENTRY(layout, family, shape, kernel, slot, coords, filter, address, tag) \
    namespace family##_##tag {                                                                     \
    using S = VV_SAMPLER(coords, filter, address);                                                 \
    VV_SHAPE_##shape(VV_ENTRY_IDENT(family, tag), VV_ENTRY_NAME(layout, family, tag), kernel)      \
    }
#define VV_BLOCK(layout, family, start, kind, samplers, shape, kernel)                 \
    namespace layout##_entries {                                                       \
    VV_SAMPLERS_##samplers(VV_DEFINE_SAMPLER_ENTRY, layout, family, shape, kernel)     \
    }
#define VV_SINGLE(layout, family, index, symbol, shape, kernel) \
    namespace layout##_entries {                                \
    VV_SHAPE_##shape(VV_SINGLE_IDENT(symbol), VV_SINGLE_NAME(layout, symbol), kernel) \
    }
#define VV_UNTABLED(layout, symbol, shape, kernel) VV_SINGLE(layout, , , symbol, shape, kernel)
#include "tables/families.def"
#undef VV_DEFINE_SAMPLER_ENTRY

}  // namespace velvane::VELVANE_TIER_NS
