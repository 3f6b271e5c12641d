// Table entries of the eight-sample 2D reads: 16 samplers in each layout.
#pragma once

#include "abi/read8_shape.hpp"
#include "wide/read8_2d.hpp"

namespace velvane::VELVANE_TIER_NS {

#define VV_READ8_2D_LINEAR_nearest false
#define VV_READ8_2D_LINEAR_linear true
// The filter word is pasted onto VV_READ8_2D_LINEAR_ to pick its constant, so linear gives true
// and nearest gives false; a new filter word needs its own define.
#define VV_READ8_2D_KERNEL(coords, filter, address, layout) \
    read8_2d<VV_SAMPLER(coords, address), VV_READ8_2D_LINEAR_##filter, pixel_layout::layout>

// The parentheses around the kernel keep its template commas inside one macro argument. slot is
// accepted but not used in the expansion.
#define VV_READ8_2D_ENTRY(name, layout, slot, coords, filter, address)                            \
    VV_READ8_ENTRY(VV_IDENT(read8_2d_ff, coords, filter, address),                                \
                   name(read8_2d_ff, coords, filter, address),                                    \
                   (VV_READ8_2D_KERNEL(coords, filter, address, layout)))

namespace plain_entries {
// VV_IDENT is given no layout, so both expansions form the same C++ names; the separate namespaces
// keep them apart.
VV_SAMPLERS_FF(VV_READ8_2D_ENTRY, VV_NAME_PLAIN, plain)
}  // namespace plain_entries

namespace transposed_entries {
VV_SAMPLERS_FF(VV_READ8_2D_ENTRY, VV_NAME_TRANSPOSED, transposed)
}  // namespace transposed_entries

#undef VV_READ8_2D_ENTRY

}  // namespace velvane::VELVANE_TIER_NS
