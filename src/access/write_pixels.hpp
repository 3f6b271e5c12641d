// Pixel writes: one pixel from a float, signed or unsigned value, and four or eight consecutive
// pixels of a row from float values. Every store is a whole 8-byte pixel (R, G) or two of them;
// B and A are never stored.
//
// Memory safety: a pixel whose coordinate lies outside [0, max_index] on any axis the image has
// is dropped, and the pixels inside are stored as usual. A run that lies wholly inside takes the
// fast path of 16-byte stores; only a run that crosses an edge pays for the per-pixel path.
// max_index is never negative (the host's invariant), so one unsigned compare tests both ends.
#pragma once

#include "access/descriptor.hpp"
#include "access/sampler.hpp"

namespace velvane::VELVANE_TIER_NS {

enum class value_kind { fi, ii, ui };

// The stored float32 form of R and G (lanes 0-1; lanes 2-3 carry nothing of interest).
template <value_kind K>
VV_INLINE f32x4 stored_form(const image_descriptor* d, f32x4 value) {
    if constexpr (K == value_kind::fi) {
        return value;  // bit for bit: NaN payloads, -0.0 and infinities stay
    } else if constexpr (K == value_kind::ii) {
        return isa::to_float(isa::as_i(value));
    } else {
        // The conversion instruction is signed: split into halves that convert exactly, so the
        // only rounding is the final add.
        const i32x4 v = isa::as_i(value);
        const f32x4 hi = isa::to_float(isa::shr_logical_i(v, 16));
        const f32x4 lo = isa::to_float(isa::and_i(v, constant_b_i(d, constant_b_low16_mask)));
        return isa::add(isa::mul(hi, constant_b(d, constant_b_two_pow_16)), lo);
    }
}

VV_INLINE bool index_inside(int32_t index, int32_t max_index) {
    return uint32_t(index) <= uint32_t(max_index);
}

// One pixel at (x, y) of a 2D image (Axes 2) or (x, y, z) of a 3D image (Axes 3).
template <value_kind K, int Axes>
VV_INLINE void write_pixel(const image_descriptor* d, f32x4 value, i32x4 coord) {
    const int32_t x = isa::lane<0>(coord), y = isa::lane<1>(coord);
    // One branch for the whole test: the axes combine without short-circuiting.
    bool inside = int(index_inside(x, max_index(d, 0))) & int(index_inside(y, max_index(d, 1)));
    uintptr_t offset;
    if constexpr (Axes == 3) {
        const int32_t z = isa::lane<2>(coord);
        inside &= index_inside(z, max_index(d, 2));
        offset = pixel_offset(d, x, y, z);
    } else {
        offset = pixel_offset(d, x, y);
    }
    const f32x4 pixel = stored_form<K>(d, value);
    if (inside) isa::store8(pixel_pointer(d, offset), pixel);
}

// Pixels (x + i, y), i = 0 ... 3, given as (R0, G0, R1, G1) and (R2, G2, R3, G3).
VV_INLINE void write_run4(const image_descriptor* d, int32_t x, int32_t y, f32x4 p01, f32x4 p23) {
    const int32_t max_x = max_index(d, 0);
    if (!index_inside(y, max_index(d, 1))) return;
    if (x >= 0 && x <= max_x - 3) {
        uint8_t* p = pixel_pointer(d, pixel_offset(d, x, y));
        isa::storeu(p, p01);
        isa::storeu(p + 16, p23);
        return;
    }
    // The run crosses an edge of the row: each pixel by itself, column x + i with 32-bit wrap.
    const auto column = [x](int32_t i) { return int32_t(uint32_t(x) + uint32_t(i)); };
    if (index_inside(column(0), max_x)) isa::store8(pixel_pointer(d, pixel_offset(d, column(0), y)), p01);
    if (index_inside(column(1), max_x)) isa::store8_high(pixel_pointer(d, pixel_offset(d, column(1), y)), p01);
    if (index_inside(column(2), max_x)) isa::store8(pixel_pointer(d, pixel_offset(d, column(2), y)), p23);
    if (index_inside(column(3), max_x)) isa::store8_high(pixel_pointer(d, pixel_offset(d, column(3), y)), p23);
}

// Four pixels: plain, value k is pixel k's (R, G, B, A); transposed, the values are the channel
// vectors R, G, B, A with lane i for pixel i.
template <pixel_layout L>
VV_INLINE void write4(const image_descriptor* d, f32x4 v0, f32x4 v1, f32x4 v2, f32x4 v3, i32x4 coord) {
    (void)v3;
    f32x4 p01, p23;
    if constexpr (L == pixel_layout::plain) {
        p01 = isa::low_halves(v0, v1);
        p23 = isa::low_halves(v2, v3);
    } else {
        (void)v2;
        p01 = isa::interleave_lo(v0, v1);
        p23 = isa::interleave_hi(v0, v1);
    }
    write_run4(d, isa::lane<0>(coord), isa::lane<1>(coord), p01, p23);
}

// Eight pixels: pixels 0-3 from the low halves, 4-7 from the high halves, the second run
// addressed afresh at x + 4 (32-bit add).
template <pixel_layout L>
VV_INLINE void write8(const image_descriptor* d, f32x8 v0, f32x8 v1, f32x8 v2, f32x8 v3,
                      i32x4 coord) {
    const int32_t x = isa::lane<0>(coord), y = isa::lane<1>(coord);
    const int32_t x4 = int32_t(uint32_t(x) + 4u);
    if constexpr (L == pixel_layout::plain) {
        write_run4(d, x, y, isa::low_halves(v0.lo(), v1.lo()), isa::low_halves(v2.lo(), v3.lo()));
        write_run4(d, x4, y, isa::low_halves(v0.hi(), v1.hi()), isa::low_halves(v2.hi(), v3.hi()));
    } else {
        (void)v2;
        (void)v3;
        write_run4(d, x, y, isa::interleave_lo(v0.lo(), v1.lo()), isa::interleave_hi(v0.lo(), v1.lo()));
        write_run4(d, x4, y, isa::interleave_lo(v0.hi(), v1.hi()), isa::interleave_hi(v0.hi(), v1.hi()));
    }
}

}  // namespace velvane::VELVANE_TIER_NS
