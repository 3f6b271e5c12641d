// Lane helpers of the bilinear span cases that work on four lanes at once from each lane's own
// corners (the general span, the fractional row span): four lanes as two halves of two lanes'
// pixels each (a pixel pair per vector), the lanes' weights laid out the same way, per-lane
// rows and columns, and the loads and blends on them.
#pragma once

#include "access/filter_axis.hpp"
#include "simd/lane_address.hpp"

namespace velvane::VELVANE_TIER_NS {

namespace span_lanes {

using I = isa;

// Four lanes' values in two four-float vectors: lanes 0-1 in lo, lanes 2-3 in hi, each lane two
// floats (R, G of a pixel, or a weight twice). Not an f32x8: in the tier where that is one
// register, joining the halves would cost a move per vector, and nothing here blends across them.
struct lane_halves {
    f32x4 lo, hi;
};

VV_INLINE lane_halves lerp(const lane_halves& p, const lane_halves& q, const lane_halves& t) {
    return {velvane::VELVANE_TIER_NS::lerp(p.lo, q.lo, t.lo), velvane::VELVANE_TIER_NS::lerp(p.hi, q.hi, t.hi)};
}

// Each lane's weight, twice: the weights of its pixel's two floats.
VV_INLINE lane_halves weights_twice(f32x4 t) { return {I::interleave_lo(t, t), I::interleave_hi(t, t)}; }

// Row addresses and columns of four lanes. Every index is known to lie in the image (so not
// negative): it is taken unsigned, which costs no sign extension. The lanes go through memory
// (one store and four loads per vector), the cheap way to sixteen lane indices.
struct lane_rows {
    const uint8_t* at[4];
};

VV_INLINE lane_rows row_addresses(const uint8_t* base, uintptr_t pitch, i32x4 y) {
    alignas(16) int32_t r[4];
    I::spill_lanes(r, y);
    const auto row = [&](int k) VV_INLINE_LAMBDA { return base + uintptr_t(uint32_t(r[k])) * pitch; };
    return {{row(0), row(1), row(2), row(3)}};
}

// The same row for every lane.
VV_INLINE lane_rows one_row(const uint8_t* row) { return {{row, row, row, row}}; }

struct lane_columns {
    alignas(16) int32_t at[4];
};

VV_INLINE lane_columns columns_of(i32x4 x) {
    lane_columns c;
    I::spill_lanes(c.at, x);
    return c;
}

VV_INLINE lane_halves pixels_at(const lane_rows& rows, const lane_columns& x) {
    const auto at = [&](int k) VV_INLINE_LAMBDA { return rows.at[k] + uintptr_t(uint32_t(x.at[k])) * 8u; };
    return {I::load8_high(I::load8(at(0)), at(1)), I::load8_high(I::load8(at(2)), at(3))};
}

// The pixels at byte offsets o of `from`, one 8-byte load each; the second pixel of a pair loads
// straight into the upper half, which saves the move that would join two separate loads.
VV_INLINE lane_halves pixels_at_offsets(const uint8_t* from, const lane_offsets& o) {
    return {I::load8_high(I::load8(from + o.at[0]), from + o.at[1]),
            I::load8_high(I::load8(from + o.at[2]), from + o.at[3])};
}

// Four samples from their blended pixel pairs: B is 0.0 and A 1.0, which is what blending the
// widened pixels' 0.0 and 1.0 with finite weights gives.
template <pixel_layout L>
VV_INLINE four_samples samples_of(const lane_halves& v) {
    if constexpr (L == pixel_layout::plain) return widen_pairs(v.lo, v.hi);
    else return from_channels<L>(split_channels(v.lo, v.hi), I::one());
}

}  // namespace span_lanes

}  // namespace velvane::VELVANE_TIER_NS
