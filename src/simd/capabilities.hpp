// What the tiers differ in, one row per tier. Every layer names these capabilities, never a
// tier: a new tier is a new row (and its translation unit), and code that branches on a
// capability needs no change.
//
// Columns, in order:
//   wide_vectors        256-bit vector registers: an f32x8 is one register, its operations single
//                       instructions, and the calling shapes pass 256-bit values in ymm registers.
//   vex_encoding        every vector instruction is VEX-encoded, so hand-written vector moves must
//                       be too: a legacy-SSE move after the host's 256-bit code stalls on the
//                       upper register halves.
//   sse41_operations    SSE4.1's instructions: the rounding instruction (floor, rint), the vector
//                       test, signed 32-bit min and max, the 32-bit multiply, the byte align.
//   broadcast_loads     a lane broadcast of a value in memory folds into a broadcast load of its
//                       own (vbroadcastss), so a value broadcast lane by lane is to be loaded once
//                       and kept in a register.
//   offsets_move_early  offsets formed a group ahead of their loads are moved to integer
//                       registers at once rather than kept in a vector until the loads: faster in
//                       the SSE tiers, slower in the AVX tier (bench_span_general).
//   nearest_run_plain, nearest_run_transposed
//                       how the nearest four-sample read loads a run of four pixels (run_load,
//                       below), by layout.
//   row_run_once        the bilinear row run reads each of its five pixels once (two 16-byte
//                       loads and one 8-byte load), rather than pixels 0-3 and, shifted by one
//                       pixel, 1-4 as four 16-byte loads, which the SSE4.1 tier runs faster
//                       (bench_read4_2d).
//   border_beyond_far_edge
//                       a rule of the tier, not an instruction set: the clamp-to-border
//                       fractional row span stores the groups from the first one wholly beyond
//                       the far edge as border colour instead of handing them to the four-sample
//                       read.
//
//                      wide  vex  sse41  bcast  offsets  nearest plain       nearest transposed  row   border
//                                               early                                            once  beyond
#define VV_CAPS_ROW_sse3  0,   0,   0,     0,     1,       run_load::by_pixel,      run_load::tail_by_pixel, 1, 0
#define VV_CAPS_ROW_sse41 0,   0,   1,     0,     1,       run_load::whole_pairs,   run_load::whole_pairs,   0, 0
#define VV_CAPS_ROW_avx10 1,   1,   1,     1,     0,       run_load::tail_by_pixel, run_load::tail_by_pixel, 1, 1
//
// The first three columns select code the preprocessor must choose (register layouts,
// instruction blocks, assembly text), so they are also the macros VV_CAP_WIDE_VECTORS,
// VV_CAP_VEX_ENCODING and VV_CAP_SSE41_OPERATIONS (0 or 1); everything else reads `caps`.
#pragma once

#include "simd/tier.hpp"

#define VV_CAPS_ROW_OF_(ns) VV_CAPS_ROW_##ns
#define VV_CAPS_ROW_OF(ns) VV_CAPS_ROW_OF_(ns)
#define VV_CAPS_ROW VV_CAPS_ROW_OF(VELVANE_TIER_NS)
#define VV_CAPS_APPLY_(pick, ...) pick(__VA_ARGS__)
#define VV_CAPS_FIRST_(wide, ...) wide
#define VV_CAPS_SECOND_(wide, vex, ...) vex
#define VV_CAPS_THIRD_(wide, vex, sse41, ...) sse41
#define VV_CAP_WIDE_VECTORS VV_CAPS_APPLY_(VV_CAPS_FIRST_, VV_CAPS_ROW)
#define VV_CAP_VEX_ENCODING VV_CAPS_APPLY_(VV_CAPS_SECOND_, VV_CAPS_ROW)
#define VV_CAP_SSE41_OPERATIONS VV_CAPS_APPLY_(VV_CAPS_THIRD_, VV_CAPS_ROW)

namespace velvane::VELVANE_TIER_NS {

// How a run of four pixels (32 bytes) is loaded: as two 16-byte loads (whole_pairs, the fewest
// instructions); pixels 0 and 1 as one 16-byte load, pixels 2 and 3 pixel by pixel
// (tail_by_pixel); or pixel by pixel, each widened on its own (by_pixel). run_loads.hpp says how
// each build reads a pixel.
enum class run_load { whole_pairs, tail_by_pixel, by_pixel };

struct tier_caps {
    bool wide_vectors, vex_encoding, sse41_operations, broadcast_loads, offsets_move_early;
    run_load nearest_run_plain, nearest_run_transposed;
    bool row_run_once, border_beyond_far_edge;
};

// This unit's tier.
inline constexpr tier_caps caps = {VV_CAPS_ROW};

static_assert(caps.wide_vectors == bool(VV_CAP_WIDE_VECTORS) && caps.vex_encoding == bool(VV_CAP_VEX_ENCODING) &&
                  caps.sse41_operations == bool(VV_CAP_SSE41_OPERATIONS),
              "the macros read the row's first three columns");
// 256-bit registers come with the VEX encoding and SSE4.1's instructions in every x86 tier.
static_assert(!caps.wide_vectors || (caps.vex_encoding && caps.sse41_operations), "a consistent row");

}  // namespace velvane::VELVANE_TIER_NS
