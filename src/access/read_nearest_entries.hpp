// Table entries of the nearest single-sample reads (float coordinates, float results).
#pragma once

#include "abi/entry.hpp"
#include "access/read_nearest.hpp"

namespace velvane::VELVANE_TIER_NS {

// Generates one entry per listed sampler, each wrapping a read_nearest instantiation whose address
// mode is fixed at compile time.
#define VV_NEAREST_FF_ENTRY(family, kind, slot, coords, filter, address)                 \
    VV_READ1_ENTRY(VV_IDENT(family, coords, filter, address),                            \
                   VV_NAME_TRANSPOSED(family, coords, filter, address), f32x4, f32x4,    \
                   (read_nearest<image_kind::kind, VV_SAMPLER(coords, address)>))

// Under clamp a position outside returns zero in all four lanes, so its alpha is 0.0 where a
// fetched pixel has 1.0.
VV_SAMPLERS_FF_NEAREST(VV_NEAREST_FF_ENTRY, read_2d_ff, image_2d)
VV_SAMPLERS_FF_NEAREST(VV_NEAREST_FF_ENTRY, read_3d_ff, image_3d)
VV_SAMPLERS_FF_NEAREST(VV_NEAREST_FF_ENTRY, read_2d_arr_ff, image_2d_array)

#undef VV_NEAREST_FF_ENTRY

}  // namespace velvane::VELVANE_TIER_NS
