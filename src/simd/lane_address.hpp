// Per-lane byte offsets and addresses of pixels from index vectors and pitches, in the build's
// address width. Two forms, which agree for every index from 0 to max_index while each pitch is
// below 2^32:
// - offsets_of(): each index sign-extended and multiplied by the whole pitch (x86-64), or modulo
//   2^32 with the pitch's low word (32-bit build), exactly as one pixel's scalar offset;
// - scale_index(): each index taken as an unsigned 32-bit number times the low 32 bits of the
//   pitch, kept in vector registers (x86-64: the full 64-bit products; 32-bit build: modulo 2^32).
#pragma once

#include "simd/isa.hpp"

namespace velvane::VELVANE_TIER_NS {

// Four byte offsets or addresses, lane i in at[i].
struct lane_offsets {
    uintptr_t at[4];
};

// 8 x_i + y_i * row_pitch of each lane, as a single pixel's offset is formed.
VV_INLINE lane_offsets offsets_of(i32x4 x, i32x4 y, uintptr_t row_pitch) {
    const auto one = [&](int32_t xi, int32_t yi) VV_INLINE_LAMBDA {
        return uintptr_t(intptr_t(xi)) * 8u + uintptr_t(intptr_t(yi)) * row_pitch;
    };
    return {{one(isa::lane<0>(x), isa::lane<0>(y)), one(isa::lane<1>(x), isa::lane<1>(y)),
             one(isa::lane<2>(x), isa::lane<2>(y)), one(isa::lane<3>(x), isa::lane<3>(y))}};
}

// Each lane as an unsigned 32-bit offset, zero-extended: x86-64 moves two lanes at a time into
// an integer register and splits them; the 32-bit build goes through memory. Either way four
// lanes cost fewer vector-to-integer moves than one per lane, which a group of sixteen corner
// offsets would otherwise queue up on.
VV_INLINE lane_offsets unsigned_offsets(i32x4 v) {
#if defined(__x86_64__)
    const uint64_t lo = uint64_t(_mm_cvtsi128_si64(v)), hi = uint64_t(_mm_cvtsi128_si64(_mm_unpackhi_epi64(v, v)));
    return {{uintptr_t(uint32_t(lo)), uintptr_t(lo >> 32), uintptr_t(uint32_t(hi)), uintptr_t(hi >> 32)}};
#else
    alignas(16) int32_t i[4];
    isa::spill_lanes(i, v);
    return {{uintptr_t(uint32_t(i[0])), uintptr_t(uint32_t(i[1])), uintptr_t(uint32_t(i[2])), uintptr_t(uint32_t(i[3]))}};
#endif
}

// Whether offsets formed ahead of their loads (a group ahead) are best moved to integer
// registers at once, rather than kept in a vector until the loads (capabilities.hpp).
constexpr bool offsets_move_early = caps.offsets_move_early;

// Each lane's index as an unsigned 32-bit number. An address row + 8 index then needs no
// multiply (8 is an address scale); it is the pixel's for every index from 0 to max_index.
struct lane_indices {
    uint32_t at[4];
};
VV_INLINE lane_indices indices_of(i32x4 x) {
    return {{uint32_t(isa::lane<0>(x)), uint32_t(isa::lane<1>(x)), uint32_t(isa::lane<2>(x)),
             uint32_t(isa::lane<3>(x))}};
}

#if defined(__x86_64__)
// Four 64-bit lanes: lanes 0-1 in lo, lanes 2-3 in hi.
struct addrx4 {
    i32x4 lo, hi;
};
// index_i (unsigned 32-bit) x the low 32 bits of pitch_i, each lane a full 64-bit product.
VV_INLINE addrx4 scale_index(i32x4 index, i32x4 pitch) {
    const i32x4 even = _mm_mul_epu32(index, pitch);
    const i32x4 odd = _mm_mul_epu32(_mm_srli_epi64(index, 32), pitch);
    return {_mm_unpacklo_epi64(even, odd), _mm_unpackhi_epi64(even, odd)};
}
// a + base in every lane.
VV_INLINE addrx4 add_base(addrx4 a, const void* base) {
    const i32x4 b = _mm_set1_epi64x(int64_t(uintptr_t(base)));
    return {_mm_add_epi64(a.lo, b), _mm_add_epi64(a.hi, b)};
}
// a + b lane by lane, kept in vector registers.
VV_INLINE addrx4 add_lanes(addrx4 a, addrx4 b) { return {_mm_add_epi64(a.lo, b.lo), _mm_add_epi64(a.hi, b.hi)}; }
// The lanes of a as four scalars.
VV_INLINE lane_offsets lanes_of(addrx4 a) {
    return {{uintptr_t(_mm_cvtsi128_si64(a.lo)), uintptr_t(_mm_cvtsi128_si64(_mm_unpackhi_epi64(a.lo, a.lo))),
             uintptr_t(_mm_cvtsi128_si64(a.hi)), uintptr_t(_mm_cvtsi128_si64(_mm_unpackhi_epi64(a.hi, a.hi)))}};
}
#else
// Four 32-bit address lanes.
struct addrx4 {
    i32x4 v;
};
// index_i x pitch_i modulo 2^32.
VV_INLINE addrx4 scale_index(i32x4 index, i32x4 pitch) { return {isa::mul_lo_i(index, pitch)}; }
// a + base in every lane.
VV_INLINE addrx4 add_base(addrx4 a, const void* base) {
    return {isa::add_i(a.v, isa::splat_i(int32_t(uintptr_t(base))))};
}
// a + b lane by lane, kept in vector registers.
VV_INLINE addrx4 add_lanes(addrx4 a, addrx4 b) { return {isa::add_i(a.v, b.v)}; }
// The lanes of a as four scalars.
VV_INLINE lane_offsets lanes_of(addrx4 a) {
    return {{uintptr_t(isa::lane<0>(a.v)), uintptr_t(isa::lane<1>(a.v)), uintptr_t(isa::lane<2>(a.v)),
             uintptr_t(isa::lane<3>(a.v))}};
}
#endif

// Each lane's pixel at from + o.at[k] and the pixel after it (a 2 x 1 block of one row): the four
// left pixels and the four right ones, lane k's pixel in floats 2k and 2k + 1 of each. With
// 256-bit registers each block is loaded whole (16 bytes) and regrouped in them; otherwise the
// eight pixels are gathered as pixel pairs, the second of each pair loaded straight into the
// upper half.
struct neighbour_pixels {
    f32x8 left, right;
};
VV_INLINE neighbour_pixels neighbours_at(const uint8_t* from, const lane_offsets& o) {
    using I = isa;
#if VV_CAP_WIDE_VECTORS
    const f32x8 even = I::pair(I::loadu(from + o.at[0]), I::loadu(from + o.at[2]));
    const f32x8 odd = I::pair(I::loadu(from + o.at[1]), I::loadu(from + o.at[3]));
    return {I::pick_halves<0, 0, 0, 0>(even, odd), I::pick_halves<1, 1, 1, 1>(even, odd)};
#else
    const auto pairs = [&](const uint8_t* p) VV_INLINE_LAMBDA {
        return I::pair(I::load8_high(I::load8(p + o.at[0]), p + o.at[1]),
                       I::load8_high(I::load8(p + o.at[2]), p + o.at[3]));
    };
    return {pairs(from), pairs(from + 8)};
#endif
}

}  // namespace velvane::VELVANE_TIER_NS
