// Filtered single-sample reads: ns per call of a bilinear 2D and a trilinear 3D read through the
// table slot, beside the same read done by the scalar reference model, in one run.
#include <benchmark/benchmark.h>
#include <immintrin.h>

#include <string>
#include <vector>

#include "bench_support.hpp"

namespace {

using vvbench::volume;

// Positions spread over the image and a little beyond it (so clamp to border takes both paths).
struct coordinates {
    float c[vvbench::position_count][4];
    explicit coordinates(bool normalized) {
        const vvbench::bench_image& v = volume();
        const float size[3] = {float(v.width), float(v.height), float(v.depth)};
        vvbench::unit_stream random{12345};
        for (int i = 0; i < vvbench::position_count; ++i) {
            for (int a = 0; a < 3; ++a) {
                const float unit = random.next() * 1.1f - 0.05f;
                c[i][a] = normalized ? unit : unit * size[a];
            }
            c[i][3] = 0.0f;
        }
    }
};

struct sampler_case {
    const char* name;
    unsigned mode;
};
constexpr sampler_case samplers[] = {
    {"unnormalized_clamp", velvane::sampler_mode(velvane::clamp, false, velvane::filter_linear)},
    {"normalized_clamp_edge", velvane::sampler_mode(velvane::clamp_edge, true, velvane::filter_linear)},
    {"normalized_repeat", velvane::sampler_mode(velvane::clamp_repeat, true, velvane::filter_linear)},
};

void table_read(benchmark::State& state, vvtest::tier tier, unsigned block, unsigned mode) {
    vvbench::bench_image& v = volume();
    const coordinates c((mode & 8u) != 0);
    const auto read = reinterpret_cast<vvbench::read1_fn>(
        vvtest::loaded_library::get().entry(tier, vvtest::layout::transposed, block + mode));
    int i = 0;
    for (auto _ : state) {
        __m128 s = read(&v.descriptor, _mm_loadu_ps(c.c[i]));
        benchmark::DoNotOptimize(s);
        i = vvbench::next_position(i);
    }
}

void model_read(benchmark::State& state, bool trilinear, unsigned mode) {
    vvbench::bench_image& v = volume();
    const coordinates c((mode & 8u) != 0);
    int i = 0;
    for (auto _ : state) {
        ref::result r = trilinear ? ref::read_3d_ff(v.model, mode, c.c[i][0], c.c[i][1], c.c[i][2])
                                  : ref::read_2d_ff(v.model, mode, c.c[i][0], c.c[i][1]);
        benchmark::DoNotOptimize(r);
        v.model.clear_log();
        i = vvbench::next_position(i);
    }
}

struct registration {
    registration() {
        // The 2D reads see slice 0 of the volume: the same descriptor, its lane 2 unused.
        for (bool trilinear : {false, true}) {
            const std::string family = trilinear ? "read_3d_trilinear/" : "read_2d_bilinear/";
            const unsigned block = trilinear ? velvane::transposed_entry::read_3d_ff : velvane::transposed_entry::read_2d_ff;
            for (const sampler_case& s : samplers) {
                for (vvtest::tier t : vvtest::all_tiers)
                    benchmark::RegisterBenchmark((family + s.name + "/table_" + vvtest::tier_tag(t)).c_str(), table_read,
                                                 t, block, s.mode);
                benchmark::RegisterBenchmark((family + s.name + "/reference_model").c_str(), model_read, trilinear,
                                             s.mode);
            }
        }
    }
} registered;

}  // namespace

BENCHMARK_MAIN();
