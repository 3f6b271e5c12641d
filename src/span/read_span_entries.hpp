// Table entries of the span reads: 16 samplers in each layout. The shape is a plain C++ one:
// descriptor, start_index (int32), sample_count (pointer-sized), then the sample array (plain)
// or the R, G, B and A arrays (transposed); origin and step in the first two vector registers;
// 0 returned. (x86-64: the A array is the seventh integer argument, on the stack; 32-bit x86:
// every integer argument a 4-byte stack word, left for the caller to remove.)
#pragma once

#include "abi/entry.hpp"
#include "span/read_span_bilinear.hpp"
#include "span/read_span_groups.hpp"
#include "span/read_span_nearest_border.hpp"

namespace velvane::VELVANE_TIER_NS {

// Which path serves a sampler: the nearest clamp-to-border reads and the unnormalized bilinear
// clamp-to-border and clamp-to-edge reads have their own; every other sampler is a group loop.
template <class S, bool Linear, pixel_layout L>
VV_INLINE int read_span(const span_args<L>& a) {
    if constexpr (!Linear && S::mode == address::clamp) {
        return read_span_nearest_border<S::normalized, L>(a);
    } else if constexpr (Linear && !S::normalized && (S::mode == address::clamp || S::mode == address::edge)) {
        return read_span_bilinear<S::mode, L>(a);
    } else {
        return read_span_groups<S, Linear, L>(a);
    }
}

#define VV_SPAN_LINEAR_nearest false
#define VV_SPAN_LINEAR_linear true

#define VV_SPAN_PLAIN_ENTRY(family, slot, coords, filter, address)                                   \
    VV_ENTRY_ATTRS int VV_IDENT(family, coords, filter, address)(const image_descriptor* d, int32_t start, \
                                                                 uintptr_t count, float* samples,       \
                                                                 f32x4 origin, f32x4 step)             \
        asm(VV_NAME_PLAIN(family, coords, filter, address));                                            \
    int VV_IDENT(family, coords, filter, address)(const image_descriptor* d, int32_t start,             \
                                                  uintptr_t count, float* samples, f32x4 origin,        \
                                                  f32x4 step) {                                         \
        return read_span<VV_SAMPLER(coords, address), VV_SPAN_LINEAR_##filter, pixel_layout::plain>(    \
            span_args<pixel_layout::plain>{d, start, count, {samples}, origin, step});                 \
    }

#define VV_SPAN_TRANSPOSED_ENTRY(family, slot, coords, filter, address)                               \
    VV_ENTRY_ATTRS int VV_IDENT(family, coords, filter, address)(                                       \
        const image_descriptor* d, int32_t start, uintptr_t count, float* r, float* g, float* b,        \
        float* a, f32x4 origin, f32x4 step) asm(VV_NAME_TRANSPOSED(family, coords, filter, address));    \
    int VV_IDENT(family, coords, filter, address)(const image_descriptor* d, int32_t start,             \
                                                  uintptr_t count, float* r, float* g, float* b,        \
                                                  float* a, f32x4 origin, f32x4 step) {                 \
        return read_span<VV_SAMPLER(coords, address), VV_SPAN_LINEAR_##filter,                          \
                         pixel_layout::transposed>(                                                     \
            span_args<pixel_layout::transposed>{d, start, count, {{r, g, b, a}}, origin, step});       \
    }

namespace plain_entries {
VV_SAMPLERS_FF(VV_SPAN_PLAIN_ENTRY, read_array_2d_ff)
}  // namespace plain_entries

namespace transposed_entries {
VV_SAMPLERS_FF(VV_SPAN_TRANSPOSED_ENTRY, read_array_2d_ff)
}  // namespace transposed_entries

#undef VV_SPAN_PLAIN_ENTRY
#undef VV_SPAN_TRANSPOSED_ENTRY
#undef VV_SPAN_LINEAR_nearest
#undef VV_SPAN_LINEAR_linear

}  // namespace velvane::VELVANE_TIER_NS
