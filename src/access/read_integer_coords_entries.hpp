// Table entries of the integer-coordinate reads: float (fi), signed (ii) and unsigned (ui)
// results of 2D images, 3D images and 2D arrays under clamp_none, clamp and clamp_edge.
#pragma once

#include "abi/entry.hpp"
#include "access/read_integer_coords.hpp"

namespace velvane::VELVANE_TIER_NS {

// Binds each integer-coordinate sampler in the list to its own instantiation of the read kernels,
// so edge handling is settled at compile time. Float entries return the widened pixel, while
// integer entries pass the same pixel through convert_sample.
#define VV_INT_COORD_FLOAT_ENTRY(family, kind, slot, address)                            \
    VV_READ1_ENTRY(VV_IDENT_INT(family, address), VV_NAME_INT(family, address), f32x4, i32x4, \
                   (read_integer_coords<image_kind::kind, VV_ADDRESS_##address>))
// The outer parentheses keep the commas between template arguments from splitting the kernel into
// several macro arguments.
#define VV_INT_COORD_INTEGER_ENTRY(family, kind, conv, slot, address)                    \
    VV_READ1_ENTRY(VV_IDENT_INT(family, address), VV_NAME_INT(family, address), i32x4, i32x4, \
                   (read_integer_coords_converted<image_kind::kind, VV_ADDRESS_##address,     \
                                                  conversion::conv>))

// The kind decides which axes clamp tests: an array tests x and y (0b011), so a layer past the end
// is clamped and still reads a pixel, whereas a 3D slice past the end returns the border.
VV_SAMPLERS_INT_COORD(VV_INT_COORD_FLOAT_ENTRY, read_2d_fi, image_2d)
VV_SAMPLERS_INT_COORD(VV_INT_COORD_FLOAT_ENTRY, read_3d_fi, image_3d)
VV_SAMPLERS_INT_COORD(VV_INT_COORD_FLOAT_ENTRY, read_2d_arr_fi, image_2d_array)
VV_SAMPLERS_INT_COORD(VV_INT_COORD_INTEGER_ENTRY, read_2d_ii, image_2d, to_signed)
VV_SAMPLERS_INT_COORD(VV_INT_COORD_INTEGER_ENTRY, read_3d_ii, image_3d, to_signed)
VV_SAMPLERS_INT_COORD(VV_INT_COORD_INTEGER_ENTRY, read_2d_arr_ii, image_2d_array, to_signed)
VV_SAMPLERS_INT_COORD(VV_INT_COORD_INTEGER_ENTRY, read_2d_ui, image_2d, to_unsigned)
VV_SAMPLERS_INT_COORD(VV_INT_COORD_INTEGER_ENTRY, read_3d_ui, image_3d, to_unsigned)
VV_SAMPLERS_INT_COORD(VV_INT_COORD_INTEGER_ENTRY, read_2d_arr_ui, image_2d_array, to_unsigned)

#undef VV_INT_COORD_FLOAT_ENTRY
#undef VV_INT_COORD_INTEGER_ENTRY

}  // namespace velvane::VELVANE_TIER_NS
