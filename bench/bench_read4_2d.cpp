// Four-sample 2D reads: ns per call of one four-sample read through its table slot, beside four
// single-sample reads of the same sampler through theirs and four reads of the scalar reference
// model, for groups on one row at consecutive columns (the run paths) and groups scattered over
// the image (the gathers), in one run.
#include <benchmark/benchmark.h>
#include <immintrin.h>

#include <string>

#include "host/library.hpp"
#include "bench_support.hpp"

namespace {

using read1_fn = __m128 (*)(const velvane::image_descriptor*, __m128);

velvane::pixel value(int x, int y, int) { return {float(x + 100 * y), -float(x + y)}; }

vvbench::bench_image& picture() {
    static vvbench::bench_image* instance = new vvbench::bench_image(256, 256, 1, value);
    return *instance;
}

// Groups of four positions: on one row at consecutive columns, or anywhere.
struct groups {
    float lanes[vvbench::position_count][3][4];  // per group: x[4], y[4], and an unused z[4]
    groups(bool normalized, bool run) {
        const vvbench::bench_image& v = picture();
        vvbench::unit_stream random{4242};
        for (int g = 0; g < vvbench::position_count; ++g) {
            const float x0 = random.next() * float(v.width - 8) + 1.0f, y0 = random.next() * float(v.height - 2) + 0.5f;
            for (int i = 0; i < 4; ++i) {
                float px = run ? x0 + float(i) : random.next() * float(v.width);
                float py = run ? y0 : random.next() * float(v.height);
                lanes[g][0][i] = normalized ? px / float(v.width) : px;
                lanes[g][1][i] = normalized ? py / float(v.height) : py;
                lanes[g][2][i] = 0.0f;
            }
        }
    }
};

struct sampler_case {
    const char* name;
    unsigned mode;
};
constexpr sampler_case samplers[] = {
    {"nearest_normalized_clamp_edge", velvane::sampler_mode(velvane::clamp_edge, true, velvane::filter_nearest)},
    {"linear_unnormalized_clamp", velvane::sampler_mode(velvane::clamp, false, velvane::filter_linear)},
    {"linear_normalized_clamp_edge", velvane::sampler_mode(velvane::clamp_edge, true, velvane::filter_linear)},
    {"linear_normalized_repeat", velvane::sampler_mode(velvane::clamp_repeat, true, velvane::filter_linear)},
};

void four_sample_read(benchmark::State& state, vvtest::tier tier, unsigned mode, bool run) {
    vvbench::bench_image& v = picture();
    const groups g((mode & 8u) != 0, run);
    const velvane::table_entry entry = vvtest::loaded_library::get().entry(
        tier, vvtest::layout::transposed, velvane::transposed_entry::read4_2d_ff + mode);
    alignas(32) float out[16];
    int i = 0;
    for (auto _ : state) {
        vvbench::call_read4(entry, tier == vvtest::tier::avx10, &v.descriptor, &g.lanes[i][0][0], out);
        benchmark::DoNotOptimize(out);
        i = vvbench::next_position(i);
    }
}

void single_sample_reads(benchmark::State& state, vvtest::tier tier, unsigned mode, bool run) {
    vvbench::bench_image& v = picture();
    const groups g((mode & 8u) != 0, run);
    const auto read = reinterpret_cast<read1_fn>(vvtest::loaded_library::get().entry(
        tier, vvtest::layout::transposed, velvane::transposed_entry::read_2d_ff + mode));
    int i = 0;
    for (auto _ : state) {
        for (int k = 0; k < 4; ++k) {
            __m128 s = read(&v.descriptor, _mm_setr_ps(g.lanes[i][0][k], g.lanes[i][1][k], 0.0f, 0.0f));
            benchmark::DoNotOptimize(s);
        }
        i = vvbench::next_position(i);
    }
}

void model_reads(benchmark::State& state, unsigned mode, bool run) {
    vvbench::bench_image& v = picture();
    const groups g((mode & 8u) != 0, run);
    int i = 0;
    for (auto _ : state) {
        for (int k = 0; k < 4; ++k) {
            ref::result r = ref::read_2d_ff(v.model, mode, g.lanes[i][0][k], g.lanes[i][1][k]);
            benchmark::DoNotOptimize(r);
        }
        v.model.clear_log();
        i = vvbench::next_position(i);
    }
}

struct registration {
    registration() {
        for (const sampler_case& s : samplers)
            for (bool run : {true, false}) {
                const std::string tail = std::string(s.name) + (run ? "/run" : "/scattered");
                for (vvtest::tier t : vvtest::all_tiers) {
                    const std::string tier = vvtest::tier_tag(t);
                    benchmark::RegisterBenchmark(("read4_2d/" + tail + "/" + tier).c_str(), four_sample_read, t, s.mode, run);
                    benchmark::RegisterBenchmark(("4x_read_2d/" + tail + "/" + tier).c_str(), single_sample_reads, t,
                                                 s.mode, run);
                }
                benchmark::RegisterBenchmark(("4x_model/" + tail).c_str(), model_reads, s.mode, run);
            }
    }
} registered;

}  // namespace
BENCHMARK_MAIN();
