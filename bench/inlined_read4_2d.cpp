// The four-sample 2D reads inlined into a benchmark loop, in this translation unit's tier.
#include "inlined_reads.hpp"

#include "bench_support.hpp"
#include "tables/catalogue.hpp"
#include "wide/read4_2d.hpp"

namespace vvbench::VELVANE_TIER_NS {

namespace {

using namespace ::velvane::VELVANE_TIER_NS;

template <class S, pixel_layout L>
void loop(benchmark::State& state, const velvane::image_descriptor* d, const float* groups) {
    alignas(32) float out[16];
    // Batches of position_count calls, call i at group i, as the direct-call loops of the slots
    // run (bench/read4_calls_x86_64.S).
    while (state.KeepRunningBatch(position_count)) {
        for (int i = 0; i < position_count; ++i) {
            // A fresh descriptor address each call, as through the slot: its fields are loaded
            // per call, not once before the loop (the kernel's own constants may stay in
            // registers).
            benchmark::DoNotOptimize(d);
            const float* g = groups + 12 * i;
            const four_samples r = read4_2d<S, L>(d, isa::loadu(g), isa::loadu(g + 4));
            for (int k = 0; k < 4; ++k) isa::storeu(out + 4 * k, r.v[k]);
            benchmark::DoNotOptimize(out);
        }
    }
}

#define VV_BENCH_CASE(layout, slot, coords, filter, address, tag)                                  \
    case slot:                                                                                     \
        return loop<VV_SAMPLER(coords, filter, address), pixel_layout::layout>(state, d, groups);

}  // namespace

void inlined_read4_2d(benchmark::State& state, unsigned mode, bool transposed, const velvane::image_descriptor* d,
                      const float* groups) {
    if (transposed) {
        switch (mode) { VV_SAMPLERS_FF(VV_BENCH_CASE, transposed) }
    } else {
        switch (mode) { VV_SAMPLERS_FF(VV_BENCH_CASE, plain) }
    }
    state.SkipWithError("no four-sample 2D read of this sampler");
}

}  // namespace vvbench::VELVANE_TIER_NS
