// Span reads through their table slots, each case beside (1) the group loop over the same
// positions: one call of the four-sample read of the same sampler, layout and tier per group of
// four, storing into the same destination, and (2) memcpy of the same output bytes (16 per
// sample), all in one run. A few cases (with_model in the case table) also run as a scalar loop
// of the reference model's single-sample reads, at the smallest count. Bytes per second are the
// samples stored.
//
// Run pinned to one core, interleaved and repeated, and read the ratios with span_ratios.py:
//   taskset -c 3 build/x64/bench/bench_span_reads --benchmark_repetitions=5 \
//     --benchmark_enable_random_interleaving=true --benchmark_out=spans.json \
//     --benchmark_out_format=json && python3 bench/span_ratios.py spans.json
#include <benchmark/benchmark.h>

#include <immintrin.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "bench_support.hpp"

namespace {

constexpr size_t max_samples = 1 << 14;
// Sample counts: output in L1 (1024), in L2 (4096, 16384). The diagonal spans stop at 4096.
constexpr int counts[] = {1024, 4096, 16384};
constexpr int diagonal_count_limit = 4096;

// Rows wide enough for a step-3 span of the largest count to stay inside; 4 rows.
vvbench::bench_image& row_image() {
    static auto* img = new vvbench::bench_image(3 * int(max_samples) + 64, 4, 1, vvbench::span_pixel);
    return *img;
}

// Square, so that a diagonal span of the largest count stays inside.
vvbench::bench_image& square_image() {
    constexpr int side = diagonal_count_limit + 32;
    static auto* img = new vvbench::bench_image(side, side, 1, vvbench::span_pixel);
    return *img;
}

float* buffer(int k) { return vvbench::span_buffer(k, max_samples * 16); }

// One span: its sampler, origin and step. A leftward step starts far enough right for every
// sample of the largest count to stay inside; x0 = 8.75 and y0 = 1.25 give both bilinear
// weights non-zero, x0 = 8.5 puts a nearest span on pixel centres.
struct span_case {
    const char* name;
    unsigned mode;
    float x0, y0, sx, sy;
    bool square;      // the diagonal spans run on the square image
    bool with_model;  // also timed through the reference model

    float origin_x(uintptr_t count) const { return sx < 0 ? x0 - sx * float(count + 3) : x0; }
};

constexpr unsigned linear_border = velvane::sampler_mode(velvane::clamp, false, velvane::filter_linear),
                   linear_edge = velvane::sampler_mode(velvane::clamp_edge, false, velvane::filter_linear),
                   nearest_border = velvane::sampler_mode(velvane::clamp, false, velvane::filter_nearest);
constexpr span_case cases[] = {
    {"bilinear_row_step1", linear_edge, 8.75f, 1.25f, 1.0f, 0.0f, false, true},
    {"bilinear_row_step-1", linear_edge, 8.75f, 1.25f, -1.0f, 0.0f, false, false},
    {"bilinear_row_step2", linear_edge, 8.75f, 1.25f, 2.0f, 0.0f, false, false},
    {"bilinear_row_step-2", linear_edge, 8.75f, 1.25f, -2.0f, 0.0f, false, false},
    {"bilinear_row_step3", linear_edge, 8.75f, 1.25f, 3.0f, 0.0f, false, false},
    {"bilinear_border_row_step1", linear_border, 8.75f, 1.25f, 1.0f, 0.0f, false, true},
    {"bilinear_row_step1_copy", linear_edge, 8.5f, 1.5f, 1.0f, 0.0f, false, false},
    {"bilinear_stepped", linear_edge, 8.75f, 8.25f, 1.0f, 1.0f, true, false},
    {"bilinear_point", linear_edge, 8.75f, 1.25f, 0.0f, 0.0f, false, false},
    {"nearest_unit_step", nearest_border, 8.5f, 1.5f, 1.0f, 0.0f, false, true},
};

vvbench::bench_image& image_of(const span_case& c) { return c.square ? square_image() : row_image(); }

void span_read(benchmark::State& state, vvtest::tier tier, vvtest::layout l, span_case c) {
    vvbench::bench_image& img = image_of(c);
    const uintptr_t count = uintptr_t(state.range(0));
    const __m128 origin = _mm_setr_ps(c.origin_x(count), c.y0, 0, 0), step = _mm_setr_ps(c.sx, c.sy, 0, 0);
    const velvane::table_entry e =
        vvbench::family_entry(vvtest::loaded_library::get(), tier, l, velvane::plain_entry::read_array_2d_ff,
                              velvane::transposed_entry::read_array_2d_ff, c.mode);
    float* const out[4] = {buffer(0), buffer(1), buffer(2), buffer(3)};
    vvbench::time_span_read(state, e, l == vvtest::layout::plain, &img.descriptor, count, origin, step, out);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(count) * 16);
}

// The group loop over the same positions: per group, x = x0 + sx * k and y = y0 + sy * k with
// k = float(i) + 4g, one call of the four-sample read, its results stored as the group.
void group_loop(benchmark::State& state, vvtest::tier tier, vvtest::layout l, span_case c) {
    vvbench::bench_image& img = image_of(c);
    const uintptr_t count = uintptr_t(state.range(0));
    const uintptr_t groups = (count + 3) / 4;
    const bool avx = tier == vvtest::tier::avx10;
    const velvane::table_entry read4 =
        vvbench::family_entry(vvtest::loaded_library::get(), tier, l, velvane::plain_entry::read4_2d_ff,
                              velvane::transposed_entry::read4_2d_ff, c.mode);
    const __m128 x0 = _mm_set1_ps(c.origin_x(count)), y0 = _mm_set1_ps(c.y0);
    const __m128 sx = _mm_set1_ps(c.sx), sy = _mm_set1_ps(c.sy), four = _mm_set1_ps(4.0f);
    alignas(32) float coords[12] = {};
    alignas(32) float result[16];
    float* const out[4] = {buffer(0), buffer(1), buffer(2), buffer(3)};
    for (auto _ : state) {
        __m128 k = _mm_setr_ps(0, 1, 2, 3);
        for (uintptr_t g = 0; g < groups; ++g) {
            _mm_store_ps(coords, _mm_add_ps(x0, _mm_mul_ps(sx, k)));
            _mm_store_ps(coords + 4, _mm_add_ps(y0, _mm_mul_ps(sy, k)));
            if (l == vvtest::layout::plain) {
                vvbench::call_read4(read4, avx, &img.descriptor, coords, out[0] + 16 * g);
            } else {
                vvbench::call_read4(read4, avx, &img.descriptor, coords, result);
                for (int ch = 0; ch < 4; ++ch) _mm_store_ps(out[ch] + 4 * g, _mm_load_ps(result + 4 * ch));
            }
            k = _mm_add_ps(k, four);
        }
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(count) * 16);
}

// The same samples from a scalar loop of single-sample reads of the reference model.
void model_loop(benchmark::State& state, span_case c) {
    vvbench::bench_image& img = image_of(c);
    const uintptr_t count = uintptr_t(state.range(0));
    const float x0 = c.origin_x(count);
    float* out = buffer(0);
    for (auto _ : state) {
        for (uintptr_t j = 0; j < count; ++j) {
            const ref::result r = ref::read_2d_ff(img.model, c.mode, x0 + c.sx * float(j), c.y0 + c.sy * float(j));
            std::memcpy(out + 4 * j, r.value.lane, 16);
        }
        img.model.clear_log();  // the model records its fetches; keep the record from growing
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(count) * 16);
}

void copy_bytes(benchmark::State& state) {
    const uintptr_t count = uintptr_t(state.range(0));
    vvbench::copy_sample_bytes(state, buffer(0), buffer(1), count);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(count) * 16);
}

// Names: span/<case>/<tier>/<layout>/<count>, group_loop/<case>/<tier>/<layout>/<count>,
// model/<case>/<count>, memcpy/<count>.
const bool registered = [] {
    for (vvtest::tier t : vvtest::all_tiers)
        for (vvtest::layout l : vvtest::all_layouts)
            for (const span_case& c : cases) {
                const std::string tail = std::string(c.name) + "/" + vvtest::tier_tag(t) + "/" + vvtest::layout_name(l);
                auto* a = benchmark::RegisterBenchmark(("span/" + tail).c_str(), span_read, t, l, c);
                auto* b = benchmark::RegisterBenchmark(("group_loop/" + tail).c_str(), group_loop, t, l, c);
                for (int n : counts) {
                    if (c.square && n > diagonal_count_limit) continue;
                    a->Arg(n);
                    b->Arg(n);
                }
            }
    for (const span_case& c : cases) {
        if (!c.with_model) continue;
        benchmark::RegisterBenchmark((std::string("model/") + c.name).c_str(), model_loop, c)->Arg(counts[0]);
    }
    auto* m = benchmark::RegisterBenchmark("memcpy", copy_bytes);
    for (int n : counts) m->Arg(n);
    return true;
}();

}  // namespace

BENCHMARK_MAIN();
