// What every span read shares: its arguments, where sample j lies, how many whole groups of four
// it stores, and how a group reaches the caller's arrays in each layout.
//
// Sample j = 4g + i lies at origin + step * k, multiply then add, where k starts as
// float(start_index + i) (32-bit wrapping sum) and grows by 4.0 per group in float arithmetic:
// the exact index while it stays below 2^24, whatever the roundings give above.
#pragma once

#include <stdint.h>

#include "access/descriptor.hpp"
#include "access/samples.hpp"

namespace velvane::VELVANE_TIER_NS {

// The caller's buffers. Plain: one array of 16-byte samples. Transposed: four float arrays, one
// per channel. Every array is 16-byte aligned and has room for 4 * groups samples.
template <pixel_layout L>
struct span_destination;

template <>
struct span_destination<pixel_layout::plain> {
    float* samples;

    VV_INLINE float* group(uintptr_t g) const { return samples + 16 * g; }
    VV_INLINE void store(uintptr_t g, const four_samples& s) const {
        float* p = group(g);
        isa::store(p, s.v[0]);
        isa::store(p + 4, s.v[1]);
        isa::store(p + 8, s.v[2]);
        isa::store(p + 12, s.v[3]);
    }
    VV_INLINE four_samples load(uintptr_t g) const {
        const float* p = group(g);
        return {{isa::load(p), isa::load(p + 4), isa::load(p + 8), isa::load(p + 12)}};
    }
    // One sample stored as each of the four samples of group g.
    VV_INLINE void store_everywhere(uintptr_t g, f32x4 sample) const {
        store(g, four_samples{{sample, sample, sample, sample}});
    }
};

template <>
struct span_destination<pixel_layout::transposed> {
    float* channel[4];  // R, G, B, A

    VV_INLINE void store(uintptr_t g, const four_samples& s) const {
        isa::store(channel[0] + 4 * g, s.v[0]);
        isa::store(channel[1] + 4 * g, s.v[1]);
        isa::store(channel[2] + 4 * g, s.v[2]);
        isa::store(channel[3] + 4 * g, s.v[3]);
    }
    VV_INLINE four_samples load(uintptr_t g) const {
        return {{isa::load(channel[0] + 4 * g), isa::load(channel[1] + 4 * g),
                 isa::load(channel[2] + 4 * g), isa::load(channel[3] + 4 * g)}};
    }
    // Channel c of the sample fills the group's four floats of array c.
    VV_INLINE void store_everywhere(uintptr_t g, f32x4 sample) const {
        store(g, four_samples{{isa::broadcast<0>(sample), isa::broadcast<1>(sample), isa::broadcast<2>(sample),
                               isa::broadcast<3>(sample)}});
    }
};

template <pixel_layout L>
VV_INLINE void store_border_group(const span_destination<L>& dst, uintptr_t g) {
    const f32x4 z = isa::zero();
    dst.store(g, four_samples{{z, z, z, z}});
}

// The arguments of one call, as the entries receive them.
template <pixel_layout L>
struct span_args {
    const image_descriptor* d;
    int32_t start_index;
    uintptr_t sample_count;
    span_destination<L> dst;
    f32x4 origin, step;  // x and y in lanes 0 and 1
};

// Whole groups written: an unsigned sum in the width of the count (it wraps in the 32-bit build
// for the three largest counts, which then write nothing).
VV_INLINE uintptr_t span_groups(uintptr_t sample_count) { return (sample_count + 3) >> 2; }

// Float indices of the first group: float(start_index + lane_index), the sum wrapping.
VV_INLINE f32x4 first_group_indices(const image_descriptor* d, int32_t start_index) {
    const i32x4 lanes = isa::as_i(constant_a(d, constant_a_lane_index));
    return isa::to_float(isa::add_i(isa::splat_i(start_index), lanes));
}

// Float indices of group g formed afresh (not accumulated): float(int32(start + 4g) + lane),
// the form the special paths hand to the four-sample read at an edge.
VV_INLINE f32x4 group_indices(const image_descriptor* d, int32_t start_index, uintptr_t g) {
    return first_group_indices(d, int32_t(uint32_t(start_index) + uint32_t(4 * g)));
}

VV_INLINE f32x4 lane_step(const image_descriptor* d) { return constant_a(d, constant_a_lane_step); }

// origin + step * k on one axis, the operands already broadcast.
VV_INLINE f32x4 span_positions(f32x4 origin, f32x4 step, f32x4 k) {
    return isa::add(origin, isa::mul(step, k));
}

// How many of the groups k = 0 .. most - 1 have a0 + k * d <= limit, for a step d >= 0: the
// length of a stretch whose test moves one way by d per group. For the 64-bit corner values of
// the span cases (|a0|, |limit| < 2^62.7, 0 <= d <= 2^33, most <= 2^28), where no sum or
// product here overflows. The quotient is estimated in double precision and corrected, as the
// 32-bit build has no 64-bit division instruction.
VV_INLINE uintptr_t groups_within(int64_t a0, int64_t d, int64_t limit, uintptr_t most) {
    if (most == 0 || a0 > limit) return 0;
    if (a0 + int64_t(most - 1) * d <= limit) return most;
    // Now the answer is below most, so k * d stays below the room.
    const int64_t room = limit - a0;
    int64_t k = int64_t(double(room) / double(d));
    while (k > 0 && k * d > room) --k;
    while ((k + 1) * d <= room) ++k;
    return uintptr_t(k + 1);
}

// Last requested index: start_index + sample_count - 1 in 32-bit wrapping arithmetic.
VV_INLINE int32_t last_requested_index(int32_t start_index, uintptr_t sample_count) {
    return int32_t(uint32_t(start_index) + uint32_t(sample_count) - 1u);
}

}  // namespace velvane::VELVANE_TIER_NS
