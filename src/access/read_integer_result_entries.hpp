// Table entries of the signed (if) and unsigned (uf) reads with float coordinates.
#pragma once

#include "abi/entry.hpp"
#include "access/read_integer_result.hpp"

namespace velvane::VELVANE_TIER_NS {

// Generates entries that take a float coordinate vector and return an integer vector, each
// wrapping one read_integer_result instantiation. The pixel is located by with_nearest_pixel, so a
// change there moves these reads and the float ones together.
#define VV_INTEGER_RESULT_ENTRY(family, kind, conv, slot, coords, filter, address)      \
    VV_READ1_ENTRY(VV_IDENT(family, coords, filter, address),                          \
                   VV_NAME_TRANSPOSED(family, coords, filter, address), i32x4, f32x4,  \
                   (read_integer_result<image_kind::kind, VV_SAMPLER(coords, address),  \
                                        conversion::conv>))

// For one kind, the signed and unsigned entries fetch the same pixel and differ only in the
// conversion argument.
VV_SAMPLERS_FF_NEAREST(VV_INTEGER_RESULT_ENTRY, read_2d_if, image_2d, to_signed)
VV_SAMPLERS_FF_NEAREST(VV_INTEGER_RESULT_ENTRY, read_3d_if, image_3d, to_signed)
VV_SAMPLERS_FF_NEAREST(VV_INTEGER_RESULT_ENTRY, read_2d_arr_if, image_2d_array, to_signed)
VV_SAMPLERS_FF_NEAREST(VV_INTEGER_RESULT_ENTRY, read_2d_uf, image_2d, to_unsigned)
VV_SAMPLERS_FF_NEAREST(VV_INTEGER_RESULT_ENTRY, read_3d_uf, image_3d, to_unsigned)
VV_SAMPLERS_FF_NEAREST(VV_INTEGER_RESULT_ENTRY, read_2d_arr_uf, image_2d_array, to_unsigned)

#undef VV_INTEGER_RESULT_ENTRY

}  // namespace velvane::VELVANE_TIER_NS
