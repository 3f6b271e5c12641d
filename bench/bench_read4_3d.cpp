// Four-sample 3D reads: ns per call of one four-sample read through its table slot (plain and
// transposed), beside four single-sample 3D reads of the same sampler through their slot and
// four reads by the scalar reference model, in one run. Every benchmark counts 4 samples per
// iteration, so items_per_second compares directly.
#include <benchmark/benchmark.h>
#include <immintrin.h>

#include <string>

#include "bench_support.hpp"
#include "host/library.hpp"

namespace {

using read1_fn = __m128 (*)(const velvane::image_descriptor*, __m128);
using vvbench::volume;

// Positions spread over the image and a little beyond it (so clamp to border takes both
// paths); call i reads positions 4i .. 4i + 3.
constexpr int call_count = vvbench::position_count / 4;
struct coordinates {
    float lanes[call_count][3][4];  // per call: x[4], y[4], z[4]
    float single[vvbench::position_count][4];
    explicit coordinates(bool normalized) {
        const vvbench::bench_image& v = volume();
        const float size[3] = {float(v.width), float(v.height), float(v.depth)};
        vvbench::unit_stream random{12345};
        for (int i = 0; i < vvbench::position_count; ++i) {
            for (int a = 0; a < 3; ++a) {
                const float unit = random.next() * 1.1f - 0.05f;
                single[i][a] = normalized ? unit : unit * size[a];
                lanes[i / 4][a][i % 4] = single[i][a];
            }
            single[i][3] = 0.0f;
        }
    }
};
inline int next_call(int i) { return (i + 1) & (call_count - 1); }

struct sampler_case {
    const char* name;
    unsigned mode;
};
constexpr sampler_case samplers[] = {
    {"normalized_nearest_clamp_edge", velvane::sampler_mode(velvane::clamp_edge, true, velvane::filter_nearest)},
    {"unnormalized_nearest_clamp", velvane::sampler_mode(velvane::clamp, false, velvane::filter_nearest)},
    {"unnormalized_linear_clamp", velvane::sampler_mode(velvane::clamp, false, velvane::filter_linear)},
    {"normalized_linear_clamp_edge", velvane::sampler_mode(velvane::clamp_edge, true, velvane::filter_linear)},
    {"normalized_linear_repeat", velvane::sampler_mode(velvane::clamp_repeat, true, velvane::filter_linear)},
};

void four_sample_read(benchmark::State& state, vvtest::tier tier, vvtest::layout layout, unsigned mode) {
    vvbench::bench_image& v = volume();
    const coordinates c((mode & 8u) != 0);
    const unsigned block = layout == vvtest::layout::plain ? velvane::plain_entry::read4_3d_ff
                                                           : velvane::transposed_entry::read4_3d_ff;
    const velvane::table_entry entry = vvtest::loaded_library::get().entry(tier, layout, block + mode);
    alignas(32) float out[16];
    int i = 0;
    for (auto _ : state) {
        vvbench::call_read4(entry, tier == vvtest::tier::avx10, &v.descriptor, &c.lanes[i][0][0], out);
        benchmark::DoNotOptimize(out);
        benchmark::ClobberMemory();
        i = next_call(i);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 4);
}

void single_sample_reads(benchmark::State& state, vvtest::tier tier, unsigned mode) {
    vvbench::bench_image& v = volume();
    const coordinates c((mode & 8u) != 0);
    const auto read = reinterpret_cast<read1_fn>(vvtest::loaded_library::get().entry(
        tier, vvtest::layout::transposed, velvane::transposed_entry::read_3d_ff + mode));
    alignas(32) float out[16];
    int i = 0;
    for (auto _ : state) {
        for (int k = 0; k < 4; ++k) _mm_store_ps(out + 4 * k, read(&v.descriptor, _mm_loadu_ps(c.single[4 * i + k])));
        benchmark::DoNotOptimize(out);
        benchmark::ClobberMemory();
        i = next_call(i);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 4);
}

void model_reads(benchmark::State& state, unsigned mode) {
    vvbench::bench_image& v = volume();
    const coordinates c((mode & 8u) != 0);
    int i = 0;
    for (auto _ : state) {
        for (int k = 0; k < 4; ++k) {
            const float* p = c.single[4 * i + k];
            ref::result r = ref::read_3d_ff(v.model, mode, p[0], p[1], p[2]);
            benchmark::DoNotOptimize(r);
        }
        v.model.clear_log();
        i = next_call(i);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 4);
}

struct registration {
    registration() {
        for (const sampler_case& s : samplers) {
            const std::string family = std::string("read4_3d/") + s.name;
            for (vvtest::tier t : vvtest::all_tiers) {
                const std::string tag = vvtest::tier_tag(t);
                benchmark::RegisterBenchmark((family + "/four_sample_plain_" + tag).c_str(), four_sample_read, t,
                                             vvtest::layout::plain, s.mode);
                benchmark::RegisterBenchmark((family + "/four_sample_transposed_" + tag).c_str(), four_sample_read, t,
                                             vvtest::layout::transposed, s.mode);
                benchmark::RegisterBenchmark((family + "/single_sample_x4_" + tag).c_str(), single_sample_reads, t,
                                             s.mode);
            }
            benchmark::RegisterBenchmark((family + "/reference_model_x4").c_str(), model_reads, s.mode);
        }
    }
} registered;

}  // namespace

BENCHMARK_MAIN();
