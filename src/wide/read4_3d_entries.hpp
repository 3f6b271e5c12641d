// Table entries of the four-sample 3D reads: the 16 float-coordinate samplers in each layout.
// The plain entries (block 256 of the plain tables) and the transposed ones (block 1536 of the
// transposed tables) share their C++ names, so each layout has a namespace of its own.
#pragma once

#include "abi/read4_shape.hpp"
#include "wide/read4_3d.hpp"

namespace velvane::VELVANE_TIER_NS {

#define VV_READ4_3D_LINEAR_nearest false
#define VV_READ4_3D_LINEAR_linear true

#define VV_READ4_3D_ENTRY(layout, name, slot, coords, filter, address)                            \
    VV_READ4_ENTRY(VV_IDENT(read4_3d_ff, coords, filter, address),                                \
                   name(read4_3d_ff, coords, filter, address), 3,                                 \
                   (read4_3d<VV_SAMPLER(coords, address), VV_READ4_3D_LINEAR_##filter, pixel_layout::layout>))

namespace plain_entries {
VV_SAMPLERS_FF(VV_READ4_3D_ENTRY, plain, VV_NAME_PLAIN)
}  // namespace plain_entries

namespace transposed_entries {
VV_SAMPLERS_FF(VV_READ4_3D_ENTRY, transposed, VV_NAME_TRANSPOSED)
}  // namespace transposed_entries

#undef VV_READ4_3D_ENTRY
#undef VV_READ4_3D_LINEAR_nearest
#undef VV_READ4_3D_LINEAR_linear

}  // namespace velvane::VELVANE_TIER_NS
