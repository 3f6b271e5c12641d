// Positions of the four-sample 3D benchmarks, shared by the table-slot loops (bench_read4_3d.cpp)
// and the loops with the kernel inlined (inlined_read4_3d.cpp, built once per tier). The tier
// units include nothing else of the benchmarks, so no inline function of the host side is ever
// compiled with a tier's instruction set.
#pragma once

#include <velvane/velvane.h>

namespace vvbench {

// Positions spread over the volume and a little beyond it (so clamp to border takes both paths);
// call i reads positions 4i .. 4i + 3, as coordinate vectors x, y, z and as four single positions.
struct read4_3d_positions {
    static constexpr int position_count = 256;  // as vvbench::position_count
    static constexpr int call_count = position_count / 4;
    alignas(16) float lanes[call_count][3][4];  // per call: x[4], y[4], z[4]
    alignas(16) float single[position_count][4];
    // Defined with the benchmarks (bench_read4_3d.cpp), from the shared volume.
    explicit read4_3d_positions(bool normalized);
    static int next_call(int i) { return (i + 1) & (call_count - 1); }
};

// `count` calls of one four-sample 3D read with the kernel inlined into the loop, cycling through
// the positions from call 0; each call's four results are stored to `results` (16 floats) and
// left for the compiler to assume read, as compiled code would use them.
using inlined_read4_3d_loop = void (*)(const velvane::image_descriptor* d, const read4_3d_positions& p,
                                       float* results, int count);

// The loop of one sampler mode and layout in each inlined tier; null for a mode without one.
inlined_read4_3d_loop inlined_read4_3d_sse3(unsigned mode, bool plain);
inlined_read4_3d_loop inlined_read4_3d_sse41(unsigned mode, bool plain);
inlined_read4_3d_loop inlined_read4_3d_avx10(unsigned mode, bool plain);

}  // namespace vvbench
