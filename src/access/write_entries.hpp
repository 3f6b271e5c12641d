// Table entries of the pixel writes, span writes, the pixel conversion entry and the eight-wide
// span write entries, in both layouts.
#pragma once

#include "abi/entry.hpp"
#include "abi/write4_shape.hpp"
#include "abi/write8_shape.hpp"
#include "access/convert_pixel.hpp"
#include "access/write_pixels.hpp"
#include "access/write_span.hpp"

// Two entries of one tier may have identical bodies (the eight-wide span write entries); each
// must keep its own address so that its name is the only one there.
#if defined(__GNUC__) && !defined(__clang__)
#define VV_DISTINCT __attribute__((no_icf))
#else
#define VV_DISTINCT
#endif

namespace velvane::VELVANE_TIER_NS {

// Descriptor, value in the first vector register, coordinate in the second.
#define VV_WRITE1_ENTRY(family, kind, axes)                                                        \
    VV_ENTRY_ATTRS void VV_IDENT_SINGLE(family)(const image_descriptor* d, f32x4 value, i32x4 coord) \
        asm(VV_NAME_SINGLE_TRANSPOSED(family));                                                    \
    void VV_IDENT_SINGLE(family)(const image_descriptor* d, f32x4 value, i32x4 coord) {            \
        write_pixel<value_kind::kind, axes>(d, value, coord);                                      \
    }

// No argument is fixed for these entries, so they read none, store nothing and return 1.
#define VV_WRITE8_ARRAY_ENTRY(name)                                                                \
    VV_ENTRY_ATTRS VV_DISTINCT uintptr_t VV_IDENT_SINGLE(write8_array_2d_fi_clamp_none)() asm(name); \
    uintptr_t VV_IDENT_SINGLE(write8_array_2d_fi_clamp_none)() { return 1; }

namespace transposed_writes {

VV_WRITE1_ENTRY(write_2d_fi_clamp_none, fi, 2)
VV_WRITE1_ENTRY(write_3d_fi_clamp_none, fi, 3)
VV_WRITE1_ENTRY(write_2d_ii_clamp_none, ii, 2)
VV_WRITE1_ENTRY(write_3d_ii_clamp_none, ii, 3)
VV_WRITE1_ENTRY(write_2d_ui_clamp_none, ui, 2)
VV_WRITE1_ENTRY(write_3d_ui_clamp_none, ui, 3)

VV_WRITE4_ENTRY(VV_IDENT_SINGLE(write4_2d_fi_clamp_none),
                VV_NAME_SINGLE_TRANSPOSED(write4_2d_fi_clamp_none), write4<pixel_layout::transposed>)
VV_WRITE8_ENTRY(VV_IDENT_SINGLE(write8_2d_fi_clamp_none),
                VV_NAME_SINGLE_TRANSPOSED(write8_2d_fi_clamp_none), write8<pixel_layout::transposed>)

VV_ENTRY_ATTRS uintptr_t VV_IDENT_SINGLE(write_array_2d_fi_clamp_none)(
    const image_descriptor* d, uintptr_t x, uintptr_t y, uintptr_t count, const float* r,
    const float* g) asm(VV_NAME_SINGLE_TRANSPOSED(write_array_2d_fi_clamp_none));
uintptr_t VV_IDENT_SINGLE(write_array_2d_fi_clamp_none)(const image_descriptor* d, uintptr_t x,
                                                        uintptr_t y, uintptr_t count, const float* r,
                                                        const float* g) {
    return write_span(d, x, y, count, transposed_span_source{r, g});
}

VV_ENTRY_ATTRS void VV_IDENT_SINGLE(convert_pixel)(const void* value, void* pixel)
    asm(VV_NAME_SINGLE_TRANSPOSED(convert_pixel));
void VV_IDENT_SINGLE(convert_pixel)(const void* value, void* pixel) { convert_pixel(value, pixel); }

VV_WRITE8_ARRAY_ENTRY(VV_NAME_SINGLE_TRANSPOSED(write8_array_2d_fi_clamp_none))

}  // namespace transposed_writes

namespace plain_writes {

VV_WRITE4_ENTRY(VV_IDENT_SINGLE(write4_2d_fi_clamp_none), VV_NAME_SINGLE_PLAIN(write4_2d_fi_clamp_none),
                write4<pixel_layout::plain>)
VV_WRITE8_ENTRY(VV_IDENT_SINGLE(write8_2d_fi_clamp_none), VV_NAME_SINGLE_PLAIN(write8_2d_fi_clamp_none),
                write8<pixel_layout::plain>)

VV_ENTRY_ATTRS uintptr_t VV_IDENT_SINGLE(write_array_2d_fi_clamp_none)(
    const image_descriptor* d, uintptr_t x, uintptr_t y, uintptr_t count, const void* source)
    asm(VV_NAME_SINGLE_PLAIN(write_array_2d_fi_clamp_none));
uintptr_t VV_IDENT_SINGLE(write_array_2d_fi_clamp_none)(const image_descriptor* d, uintptr_t x,
                                                        uintptr_t y, uintptr_t count,
                                                        const void* source) {
    return write_span(d, x, y, count, plain_span_source{static_cast<const uint8_t*>(source)});
}

// In no table, but kept under its name beside its transposed twin.
VV_WRITE8_ARRAY_ENTRY(VV_NAME_SINGLE_PLAIN(write8_array_2d_fi_clamp_none))

}  // namespace plain_writes

#undef VV_WRITE1_ENTRY
#undef VV_WRITE8_ARRAY_ENTRY

}  // namespace velvane::VELVANE_TIER_NS
