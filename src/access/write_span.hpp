// Span writes: pixels (x + i, y), i < count, of one row from the caller's source arrays.
//
// The destination is aligned first: pixels one by one until the next pixel's address is a
// multiple of 16, then groups of four pixels as two aligned 16-byte stores, then the rest one by
// one. A start that is already aligned goes straight to the groups, whose source loads may then
// be aligned too; a start that is not a multiple of 8 never aligns and stores every pixel alone.
//
// Memory safety: only pixels whose column and row lie inside [0, max_index] are stored.
#pragma once

#include "access/write_pixels.hpp"

namespace velvane::VELVANE_TIER_NS {

// Plain source: an array of 16-byte (R, G, B, A) elements, element i for pixel i.
struct plain_span_source {
    const uint8_t* element;

    VV_INLINE plain_span_source advanced(uintptr_t n) const { return {element + 16 * n}; }
    static VV_INLINE bool stays_aligned(uintptr_t) { return true; }
    VV_INLINE f32x4 single(uintptr_t i) const { return isa::load(element + 16 * i); }
    template <bool Aligned>
    VV_INLINE void group(uintptr_t i, f32x4& p01, f32x4& p23) const {
        const uint8_t* e = element + 16 * i;
        const auto load = [](const uint8_t* p) { return Aligned ? isa::load(p) : isa::loadu(p); };
        p01 = isa::low_halves(load(e), load(e + 16));
        p23 = isa::low_halves(load(e + 32), load(e + 48));
    }
};

// Transposed source: float arrays R[] and G[], element i for pixel i.
struct transposed_span_source {
    const float* r;
    const float* g;

    VV_INLINE transposed_span_source advanced(uintptr_t n) const { return {r + n, g + n}; }
    static VV_INLINE bool stays_aligned(uintptr_t n) { return n % 4 == 0; }
    VV_INLINE f32x4 single(uintptr_t i) const {
        return isa::interleave_lo(isa::load4(r + i), isa::load4(g + i));
    }
    template <bool Aligned>
    VV_INLINE void group(uintptr_t i, f32x4& p01, f32x4& p23) const {
        const f32x4 rr = Aligned ? isa::load(r + i) : isa::loadu(r + i);
        const f32x4 gg = Aligned ? isa::load(g + i) : isa::loadu(g + i);
        p01 = isa::interleave_lo(rr, gg);
        p23 = isa::interleave_hi(rr, gg);
    }
};

template <bool Aligned, class Source>
VV_INLINE void store_group(uint8_t* p, const Source& source, uintptr_t i) {
    f32x4 p01, p23;
    source.template group<Aligned>(i, p01, p23);
    isa::store(p, p01);
    isa::store(p + 16, p23);
}

// The whole run lies inside the image: the aligned store sequence. `source_aligned` is false
// only for a run clipped at the left edge, whose source no longer starts on its own alignment.
template <class Source>
VV_INLINE void store_span(uint8_t* destination, const Source& source, uintptr_t count, bool source_aligned) {
    uintptr_t i = 0;
    if ((uintptr_t(destination) & 15) == 0) {
        if (__builtin_expect(source_aligned, 1)) {
            for (; count - i >= 4; i += 4) store_group<true>(destination + 8 * i, source, i);
        } else {
            for (; count - i >= 4; i += 4) store_group<false>(destination + 8 * i, source, i);
        }
    } else if (count != 0) {
        do {
            isa::store8(destination + 8 * i, source.single(i));
            ++i;
        } while (i < count && ((uintptr_t(destination) + 8 * i) & 15) != 0);
        for (; count - i >= 4; i += 4) store_group<false>(destination + 8 * i, source, i);
    }
    for (; i < count; ++i) isa::store8(destination + 8 * i, source.single(i));
}

// Pixel i sits at column x + i of row y. Only the columns inside [0, max_index] are stored: a
// run that starts left of the row (x taken as signed) skips the pixels before column 0, a run
// that reaches past the row stops at the last column, and a row outside the image stores
// nothing. Clipping the run this way keeps every in-image pixel's stored bytes exactly as the
// whole run would have stored them.
template <class Source>
VV_INLINE uintptr_t write_span(const image_descriptor* d, uintptr_t x, uintptr_t y, uintptr_t count,
                               const Source& source) {
    const uintptr_t width = uintptr_t(uint32_t(max_index(d, 0))) + 1;
    if (y > uintptr_t(uint32_t(max_index(d, 1)))) return 1;
    uintptr_t skipped = 0;
    if (intptr_t(x) < 0) {
        skipped = uintptr_t(0) - x;
        if (skipped >= count) return 1;
        count -= skipped;
        x = 0;
    }
    if (x >= width) return 1;
    const uintptr_t inside = width - x;
    uint8_t* row = pixel_base(d) + y * row_pitch(d);
    store_span(row + 8 * x, source.advanced(skipped), count < inside ? count : inside,
               Source::stays_aligned(skipped));
    return 1;
}

}  // namespace velvane::VELVANE_TIER_NS
