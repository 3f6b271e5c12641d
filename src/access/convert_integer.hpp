// Float samples to the integer results of the signed and unsigned reads, lane by lane. Only
// float/int32 conversions, compares and bitwise operations: every tier gives the same bits. The
// two constants live in the kernels, not in the host's constant blocks.
#pragma once

#include "simd/isa.hpp"

namespace velvane::VELVANE_TIER_NS {

enum class conversion { to_signed, to_unsigned };

// All ones where 2^31 <= v; an ordered compare, so NaN gives zero.
VV_INLINE i32x4 at_least_2_31(f32x4 v) {
    return isa::as_i(isa::le(isa::as_f(isa::splat_i(0x4F000000)), v));
}

// Round to nearest even. The conversion overflows to 0x80000000 from 2^31 up; flipping it there
// saturates to 0x7FFFFFFF. Below -2^31, -inf and NaN stay 0x80000000.
VV_INLINE i32x4 signed_conversion(f32x4 v) {
    return isa::xor_i(isa::cvt(v), at_least_2_31(v));
}

// Truncation below 2^31 (negatives wrap to two's complement). From 2^31 up the result is
// 2^31 + 256 * fraction field: exact below 2^32, and deliberately not saturating beyond.
VV_INLINE i32x4 unsigned_conversion(f32x4 v) {
    const i32x4 m = at_least_2_31(v);
    const i32x4 lo = isa::trunc(v);
    const i32x4 hi = isa::or_i(isa::shl_i(isa::as_i(v), 8), isa::splat_i(int32_t(0x80000000u)));
    return isa::or_i(isa::and_i(hi, m), isa::andnot_i(m, lo));
}

template <conversion C>
VV_INLINE i32x4 convert_sample(f32x4 v) {
    if constexpr (C == conversion::to_signed) {
        return signed_conversion(v);
    } else {
        return unsigned_conversion(v);
    }
}

}  // namespace velvane::VELVANE_TIER_NS
