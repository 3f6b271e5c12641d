// The four-sample 3D read kernels inlined into a benchmark loop: the same templates the library's
// entries are built from, compiled here once per tier (bench/CMakeLists.txt gives this unit the
// tier's macro and instruction-set flags), so that the benchmarks can set an entry's cost beside
// the kernel's own.
#include "read4_3d_positions.hpp"
#include "wide/read4_3d.hpp"

namespace velvane::VELVANE_TIER_NS {
namespace {

template <class S, pixel_layout L>
void inlined_loop(const image_descriptor* d, const vvbench::read4_3d_positions& p, float* results, int count) {
    using I = isa;
    int call = 0;
    for (int n = 0; n < count; ++n) {
        const float* c = &p.lanes[call][0][0];
        const four_samples r = read4_3d<S, L>(d, I::load(c), I::load(c + 4), I::load(c + 8));
        for (int k = 0; k < 4; ++k) I::store(results + 4 * k, r.v[k]);
        // The results count as read and memory as changed, as benchmark::DoNotOptimize and
        // ClobberMemory have it around the calls through the slots.
        __asm__ volatile("" : : "r"(results) : "memory");
        call = vvbench::read4_3d_positions::next_call(call);
    }
}

template <address A, bool Normalized, filter_mode F>
vvbench::inlined_read4_3d_loop loop_of(bool plain) {
    using S = sampler<A, Normalized, F>;
    return plain ? &inlined_loop<S, pixel_layout::plain> : &inlined_loop<S, pixel_layout::transposed>;
}

vvbench::inlined_read4_3d_loop loop_for(unsigned mode, bool plain) {
    using velvane::sampler_mode;
    switch (mode) {
    case sampler_mode(clamp_edge, true, filter_nearest): return loop_of<address::edge, true, filter_nearest>(plain);
    case sampler_mode(clamp, false, filter_nearest): return loop_of<address::clamp, false, filter_nearest>(plain);
    case sampler_mode(clamp, false, filter_linear): return loop_of<address::clamp, false, filter_linear>(plain);
    case sampler_mode(clamp_edge, true, filter_linear): return loop_of<address::edge, true, filter_linear>(plain);
    case sampler_mode(clamp_repeat, true, filter_linear): return loop_of<address::repeat, true, filter_linear>(plain);
    default: return nullptr;
    }
}

}  // namespace
}  // namespace velvane::VELVANE_TIER_NS

#define VV_BENCH_PASTE_(a, b) a##b
#define VV_BENCH_PASTE(a, b) VV_BENCH_PASTE_(a, b)

vvbench::inlined_read4_3d_loop VV_BENCH_PASTE(vvbench::inlined_read4_3d_, VELVANE_TIER_NS)(unsigned mode, bool plain) {
    return velvane::VELVANE_TIER_NS::loop_for(mode, plain);
}
