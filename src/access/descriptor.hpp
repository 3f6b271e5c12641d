// Reading the image descriptor and its constant blocks, and forming pixel addresses. Kernels
// read descriptor fields through these functions only.
#pragma once

#include <velvane/velvane.h>

#include "simd/isa.hpp"
#include "simd/lane_address.hpp"

namespace velvane::VELVANE_TIER_NS {

VV_INLINE f32x4 load_extent(const image_descriptor* d) { return isa::load(d->extent); }
VV_INLINE i32x4 load_max_index(const image_descriptor* d) { return isa::load_i(d->max_index); }

// One lane of extent in every lane, reading that lane's 4 bytes only.
VV_INLINE f32x4 broadcast_extent(const image_descriptor* d, unsigned axis) {
    return isa::broadcast<0>(isa::load4(&d->extent[axis]));
}
VV_INLINE int32_t max_index(const image_descriptor* d, unsigned axis) { return d->max_index[axis]; }

// The pitches in the build's address width: the whole 64-bit pitch on x86-64, its low word on
// 32-bit x86.
VV_INLINE uintptr_t row_pitch(const image_descriptor* d) { return uintptr_t(d->row_pitch); }
VV_INLINE uintptr_t slice_pitch(const image_descriptor* d) { return uintptr_t(d->slice_pitch); }

VV_INLINE uint8_t* pixel_base(const image_descriptor* d) { return static_cast<uint8_t*>(d->pixel_base); }

// The address of an entry of constant_block_a, also for callees that take a pattern by address
// (the 32-bit build has no static data that a kernel can reach without a program-counter fetch).
VV_INLINE const void* constant_a_address(const image_descriptor* d, unsigned entry) {
    return static_cast<const uint8_t*>(d->constant_block_a) + 16 * entry;
}
VV_INLINE f32x4 constant_a(const image_descriptor* d, unsigned entry) { return isa::load(constant_a_address(d, entry)); }
VV_INLINE i32x4 constant_b_i(const image_descriptor* d, unsigned entry) {
    return isa::load_i(static_cast<const uint8_t*>(d->constant_block_b) + 16 * entry);
}
VV_INLINE f32x4 constant_b(const image_descriptor* d, unsigned entry) {
    return isa::as_f(constant_b_i(d, entry));
}

// Byte offset of pixel (x, y, z). The x86-64 build sign-extends each index and multiplies by the
// whole 64-bit pitch; the 32-bit build works modulo 2^32 with the low word of each pitch. Both
// come out of the same expression because uintptr_t is the build's address width.
VV_INLINE uintptr_t pixel_offset(const image_descriptor* d, int32_t x, int32_t y) {
    return uintptr_t(intptr_t(x)) * 8u + uintptr_t(intptr_t(y)) * row_pitch(d);
}
VV_INLINE uintptr_t pixel_offset(const image_descriptor* d, int32_t x, int32_t y, int32_t z) {
    return pixel_offset(d, x, y) + uintptr_t(intptr_t(z)) * slice_pitch(d);
}
// pixel_offset of each lane's (x_i, y_i).
VV_INLINE lane_offsets pixel_offsets(const image_descriptor* d, i32x4 x, i32x4 y) {
    return offsets_of(x, y, row_pitch(d));
}

// The low 32 bits of row_pitch and of slice_pitch, each in every lane (descriptor bytes 32-47
// read as one vector).
struct lane_pitches {
    i32x4 row, slice;
};
VV_INLINE lane_pitches load_pitches(const image_descriptor* d) {
    const i32x4 both = isa::load_i(&d->row_pitch);
    return {isa::broadcast_i<0>(both), isa::broadcast_i<2>(both)};
}

VV_INLINE uint8_t* pixel_pointer(const image_descriptor* d, uintptr_t offset) { return pixel_base(d) + offset; }

}  // namespace velvane::VELVANE_TIER_NS
