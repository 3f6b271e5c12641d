// Eight-sample reads of 2D images: the four-sample read of the same sampler and layout for
// samples 0-3, then for samples 4-7, each deciding its own paths; only then the 128-byte
// result area is written, in 16-byte aligned stores.
//   plain: sample i at byte 16 i;
//   transposed: R[8] at byte 0, G[8] at 32, B[8] at 64, A[8] at 96 (samples 0-3 in the first
//   16 bytes of each array, 4-7 in the second).
//
// Both four-sample reads are inlined here rather than called: bench_read4_2d shows the inlined
// pair faster than two calls of the four-sample body, and nothing a caller sees differs.
#pragma once

#include "wide/read4_2d.hpp"

namespace velvane::VELVANE_TIER_NS {

template <class S, pixel_layout L>
VV_INLINE void read8_2d(const image_descriptor* d, f32x4 x_lo, f32x4 x_hi, f32x4 y_lo, f32x4 y_hi,
                        void* result_area) {
    const four_samples first = read4_2d<S, L>(d, x_lo, y_lo);
    const four_samples second = read4_2d<S, L>(d, x_hi, y_hi);
    uint8_t* out = static_cast<uint8_t*>(result_area);
    for (int k = 0; k < 4; ++k) {
        if constexpr (L == pixel_layout::plain) {
            isa::store(out + 16 * k, first.v[k]);
            isa::store(out + 64 + 16 * k, second.v[k]);
        } else {
            isa::store(out + 32 * k, first.v[k]);
            isa::store(out + 32 * k + 16, second.v[k]);
        }
    }
}

}  // namespace velvane::VELVANE_TIER_NS
