// The four-sample 2D read loops with the kernel inlined into them (inlined_read4_2d.cpp, compiled
// once per tier): what a four-sample read costs without its entry, to set beside the entry
// through its slot. The 3D loops are declared in read4_3d_positions.hpp.
#pragma once

#include <benchmark/benchmark.h>
#include <velvane/velvane.h>

namespace vvbench {

// Runs the benchmark: call i reads the four-sample 2D read of `mode` (plain or transposed)
// inlined, at x = groups[12 i .. 12 i + 3], y = groups[12 i + 4 .. 12 i + 7] (the third four
// floats are unused), i cycling through position_count groups, and stores its four results
// as the slot's caller does.
using inlined_loop = void (*)(benchmark::State&, unsigned mode, bool transposed, const velvane::image_descriptor*,
                              const float* groups);

#define VV_BENCH_INLINED_DECLARATIONS                                                              \
    void inlined_read4_2d(benchmark::State&, unsigned, bool, const velvane::image_descriptor*, const float*);
namespace sse3 {
VV_BENCH_INLINED_DECLARATIONS
}
namespace sse41 {
VV_BENCH_INLINED_DECLARATIONS
}
namespace avx10 {
VV_BENCH_INLINED_DECLARATIONS
}
#undef VV_BENCH_INLINED_DECLARATIONS

}  // namespace vvbench
