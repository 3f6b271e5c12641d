// The two row passes over the inner groups of the row and stepped spans. Every sample of such a
// span has the origin's weights, and its top-left corner lies a fixed number of bytes (the
// corner stride) after the previous sample's. Pass 1 stores the top row's values; pass 2 reads
// them back and blends the bottom row in, so no buffer of its own is needed however long the
// span. The callers have checked that every corner the passes read lies inside the image. Both
// passes read their row with the load pattern of the step (span_row_patterns.hpp).
#pragma once

#include "span/span_row_patterns.hpp"
#include "span/span_row_values.hpp"

namespace velvane::VELVANE_TIER_NS {

// The rows of the passes: the top row's position of the first inner group's first left corner,
// and the bottom row's, row_pitch further. Under clamp to border a row outside the image is
// never read: pass 1 stores the border colour, pass 2 blends towards it.
struct row_pass_rows {
    const uint8_t* top;
    uintptr_t pitch;
    bool top_outside;
    bool two_rows;        // pass 2 is made
    bool bottom_outside;  // pass 2 blends towards the border
    f32x4 ty;
};

// Pass 1, then (two rows) pass 2, over the inner groups [from, to), both with `pattern`.
template <pixel_layout L, class Pattern>
VV_INLINE void row_passes(const span_destination<L>& destination, uintptr_t from, uintptr_t to,
                          const Pattern& pattern, const row_pass_rows& rows) {
    // A copy of our own, which the stores cannot be taken to alter.
    const span_destination<L> dst = destination;
    if (rows.top_outside) {
        for (uintptr_t g = from; g < to; ++g) store_border_group(dst, g);
    } else {
        pattern.walk(rows.top, from, to,
                     [&](uintptr_t g, const auto& v) VV_INLINE_LAMBDA { store_values(dst, g, v); });
    }
    if (!rows.two_rows) return;
    const f32x4 ty = rows.ty;
    if (rows.bottom_outside) {
        for (uintptr_t g = from; g < to; ++g) store_values(dst, g, towards_border(load_values(dst, g), ty));
    } else if (!rows.top_outside) {
        pattern.walk(rows.top + rows.pitch, from, to, [&](uintptr_t g, const auto& w) VV_INLINE_LAMBDA {
            blend_in_row(dst, g, w, ty);
        });
    } else {
        pattern.walk(rows.top + rows.pitch, from, to, [&](uintptr_t g, const auto& w) VV_INLINE_LAMBDA {
            store_values(dst, g, blend_rows(load_values(dst, g), widen(w), ty));
        });
    }
}

// The passes with the pattern of the step: q the whole step of a row span, or 0 for the
// run-time corner stride of a stepped span (which may be 8 or 16 bytes too, without a run).
template <pixel_layout L, bool Blend>
VV_INLINE void row_passes_with(const span_destination<L>& dst, uintptr_t from, uintptr_t to, int32_t q,
                               uintptr_t stride, const row_weights_of<L>& w, const row_pass_rows& rows) {
    auto pass = [&](const auto& pattern) VV_INLINE_LAMBDA { row_passes<L>(dst, from, to, pattern, rows); };
    // Chosen by magnitude, then sign: a switch over the four steps becomes a jump table, which
    // the 32-bit build can only reach through a program-counter fetch.
    const int32_t sign = q >> 31;
    const uint32_t magnitude = uint32_t((q ^ sign) - sign);
    if (magnitude == 1) {
        if (sign) return pass(unit_step_pattern<L, Blend, -1>{w});
        return pass(unit_step_pattern<L, Blend, 1>{w});
    }
    if (magnitude == 2) {
        if (sign) return pass(pixel_step_pattern<L, Blend, -16>{w, 0});
        return pass(pixel_step_pattern<L, Blend, 16>{w, 0});
    }
    return pass(pixel_step_pattern<L, Blend, 0>{w, stride});
}

// Copies where the x weight is 0, x blends elsewhere.
template <pixel_layout L>
VV_INLINE void row_passes_for_step(const span_destination<L>& dst, uintptr_t from, uintptr_t to, int32_t q,
                                   uintptr_t stride, bool blend, const row_weights_of<L>& w, const row_pass_rows& rows) {
    if (blend) row_passes_with<L, true>(dst, from, to, q, stride, w, rows);
    else row_passes_with<L, false>(dst, from, to, q, stride, w, rows);
}

}  // namespace velvane::VELVANE_TIER_NS
