// Span reads along one image row through the table slot, beside (1) a direct scalar loop of
// single-sample reads of the reference model storing the same samples and (2) memcpy of the
// same output bytes. Bytes are the samples stored (16 per sample). The ratios span / model and
// span / memcpy are what the report quotes.
#include <benchmark/benchmark.h>

#include <immintrin.h>

#include <cstdlib>
#include <cstring>

#include "bench_support.hpp"
#include "host/library.hpp"

namespace {

using span_plain_fn = int (*)(const velvane::image_descriptor*, int32_t, uintptr_t, float*, __m128, __m128);
using span_transposed_fn = int (*)(const velvane::image_descriptor*, int32_t, uintptr_t, float*, float*, float*,
                                   float*, __m128, __m128);

constexpr int image_width = 1 << 15, image_height = 4;
constexpr size_t max_samples = 1 << 14;

vvbench::bench_image& image() {
    static auto* img = new vvbench::bench_image(image_width, image_height, 1, [](int x, int y, int) {
        return velvane::pixel{float(x + 1), float(-y - 1)};
    });
    return *img;
}

float* buffer(int k) {
    static float* b[5] = {};
    if (!b[k]) b[k] = static_cast<float*>(aligned_alloc(64, max_samples * 16));
    return b[k];
}

// The span: origin (x0, y0), step (1, 0); x0 = 0.75 and y0 = 1.25 blend two columns and two rows
// (bilinear), x0 = 0.5 and y0 = 1.5 copy pixels (nearest).
struct span_case {
    unsigned mode;
    float x0, y0;
};
constexpr span_case bilinear_edge{0x12, 8.75f, 1.25f}, bilinear_border{0x11, 8.75f, 1.25f},
    nearest_border{0x01, 8.5f, 1.5f};

void table_plain(benchmark::State& state, vvtest::tier tier, span_case c) {
    vvbench::bench_image& img = image();
    const auto read = reinterpret_cast<span_plain_fn>(
        vvtest::loaded_library::get().entry(tier, vvtest::layout::plain, 513 + c.mode));
    const uintptr_t count = uintptr_t(state.range(0));
    const __m128 origin = _mm_setr_ps(c.x0, c.y0, 0, 0), step = _mm_setr_ps(1, 0, 0, 0);
    for (auto _ : state) {
        benchmark::DoNotOptimize(read(&img.descriptor, 0, count, buffer(0), origin, step));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(count) * 16);
}

void table_transposed(benchmark::State& state, vvtest::tier tier, span_case c) {
    vvbench::bench_image& img = image();
    const auto read = reinterpret_cast<span_transposed_fn>(
        vvtest::loaded_library::get().entry(tier, vvtest::layout::transposed, 2563 + c.mode));
    const uintptr_t count = uintptr_t(state.range(0));
    const __m128 origin = _mm_setr_ps(c.x0, c.y0, 0, 0), step = _mm_setr_ps(1, 0, 0, 0);
    for (auto _ : state) {
        benchmark::DoNotOptimize(read(&img.descriptor, 0, count, buffer(1), buffer(2), buffer(3), buffer(4), origin, step));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(count) * 16);
}

// The same samples from a scalar loop of single-sample reads of the reference model.
void model_loop(benchmark::State& state, span_case c) {
    vvbench::bench_image& img = image();
    const uintptr_t count = uintptr_t(state.range(0));
    float* out = buffer(0);
    for (auto _ : state) {
        for (uintptr_t j = 0; j < count; ++j) {
            const ref::result r = ref::read_2d_ff(img.model, c.mode, c.x0 + float(j), c.y0);
            std::memcpy(out + 4 * j, r.value.lane, 16);
        }
        img.model.clear_log();  // the model records its fetches; keep the record from growing
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(count) * 16);
}

void copy_bytes(benchmark::State& state) {
    const uintptr_t count = uintptr_t(state.range(0));
    float* from = buffer(1);
    std::memset(from, 0, count * 16);
    for (auto _ : state) {
        std::memcpy(buffer(0), from, count * 16);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(count) * 16);
}

#define VV_SPAN_BENCH(name, c)                                                                            \
    BENCHMARK_CAPTURE(table_plain, name##_SSE3, vvtest::tier::sse3, c)->Arg(1024)->Arg(16384);            \
    BENCHMARK_CAPTURE(table_plain, name##_SSE41, vvtest::tier::sse41, c)->Arg(1024)->Arg(16384);          \
    BENCHMARK_CAPTURE(table_plain, name##_AVX10, vvtest::tier::avx10, c)->Arg(1024)->Arg(16384);          \
    BENCHMARK_CAPTURE(table_transposed, name##_SSE41, vvtest::tier::sse41, c)->Arg(1024)->Arg(16384);     \
    BENCHMARK_CAPTURE(model_loop, name, c)->Arg(1024)->Arg(16384);

VV_SPAN_BENCH(bilinear_clamp_edge_row, bilinear_edge)
VV_SPAN_BENCH(bilinear_clamp_row, bilinear_border)
VV_SPAN_BENCH(nearest_clamp_row, nearest_border)
BENCHMARK(copy_bytes)->Arg(1024)->Arg(16384);

}  // namespace

BENCHMARK_MAIN();
