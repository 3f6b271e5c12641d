// The span cases that compute each sample at its own float position (the general span, the
// fractional row span) and the outside-row fills, through their table slots, each beside:
//   - the group loop over the same positions: the span slot of the unnormalized bilinear
//     clamp_none sampler, which hands every group to the four-sample read (inside the image its
//     samples equal the spans' own);
//   - a host's loop over the four-sample read of the same sampler through its table slot, group
//     by group at the same positions, its results stored as the span stores them;
//   - memcpy of the same output bytes (16 per sample).
// The outside-row fill of the transposed nearest clamp-to-border span (the bulk fill routines)
// stands beside the plain layout's zero stores of the same span.
//
// Ratios are taken within one run, from the fastest repetition of each case (the machine is
// shared; the minimum is the least disturbed):
//   taskset -c 3 build/x64/bench/bench_span_general --benchmark_min_time=0.05 \
//       --benchmark_repetitions=9 --benchmark_enable_random_interleaving=true
#include <benchmark/benchmark.h>

#include <immintrin.h>

#include <cstring>

#include "bench_support.hpp"

namespace {

constexpr int image_width = 4096, image_height = 640;
constexpr uintptr_t max_samples = 4096;

vvbench::bench_image& image() {
    static auto* img = new vvbench::bench_image(image_width, image_height, 1, vvbench::span_pixel);
    return *img;
}

float* buffer(int k) { return vvbench::span_buffer(k, max_samples * 16); }

constexpr unsigned linear_none = velvane::sampler_mode(velvane::clamp_none, false, velvane::filter_linear),
                   linear_border = velvane::sampler_mode(velvane::clamp, false, velvane::filter_linear),
                   linear_edge = velvane::sampler_mode(velvane::clamp_edge, false, velvane::filter_linear),
                   nearest_border = velvane::sampler_mode(velvane::clamp, false, velvane::filter_nearest);

// A span: origin and step (x, y). Every position of the general and fractional row spans lies
// inside the image, so the group loop of linear_none gives the same samples.
struct span_shape {
    float x0, y0, dx, dy;
};
// General: slanted lines, both weights changing from sample to sample; a new row every 8
// samples (steep: about two rows and pages per group) or every 20 (shallow).
constexpr span_shape general_steep{3.3f, 2.2f, 0.75f, 0.125f};
constexpr span_shape general_shallow{3.3f, 2.2f, 0.9f, 0.05f};
// General, short: the same kind of line over about 50 x 30 pixels, all in the first-level cache
// after the first call, so what is left is the spans' own work.
constexpr span_shape general_short{3.3f, 2.2f, 0.013f, 0.007f};
// Fractional rows: half a pixel per sample along a row, blending two rows (y0 = 1.25) or one
// (y0 = 1.5, a pixel-centre row).
constexpr span_shape fractional_two_rows{3.3f, 1.25f, 0.5f, 0.0f};
constexpr span_shape fractional_one_row{3.3f, 1.5f, 0.5f, 0.0f};
// A unit-step row above the image: every group is border colour.
constexpr span_shape outside_row{8.5f, -5.0f, 1.0f, 0.0f};

void bytes_per_sample(benchmark::State& state, uintptr_t count) {
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(count) * 16);
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(count));
}

void span(benchmark::State& state, vvtest::tier tier, vvtest::layout layout, unsigned mode, span_shape s) {
    vvbench::bench_image& img = image();
    const bool plain = layout == vvtest::layout::plain;
    const velvane::table_entry e =
        vvbench::family_entry(vvtest::loaded_library::get(), tier, layout, velvane::plain_entry::read_array_2d_ff,
                              velvane::transposed_entry::read_array_2d_ff, mode);
    const uintptr_t count = uintptr_t(state.range(0));
    const __m128 origin = _mm_setr_ps(s.x0, s.y0, 0, 0), step = _mm_setr_ps(s.dx, s.dy, 0, 0);
    float* const plain_out[4] = {buffer(0)}, *const channel_out[4] = {buffer(1), buffer(2), buffer(3), buffer(4)};
    vvbench::time_span_read(state, e, plain, &img.descriptor, count, origin, step, plain ? plain_out : channel_out);
    bytes_per_sample(state, count);
}

// The host's own group loop: positions origin + step * k per group (k from 0, 4.0 more per
// group, as the span forms them), one four-sample read per group, results into the destination.
void read4_loop(benchmark::State& state, vvtest::tier tier, vvtest::layout layout, unsigned mode, span_shape s) {
    vvbench::bench_image& img = image();
    const bool plain = layout == vvtest::layout::plain;
    const velvane::table_entry e =
        vvbench::family_entry(vvtest::loaded_library::get(), tier, layout, velvane::plain_entry::read4_2d_ff,
                              velvane::transposed_entry::read4_2d_ff, mode);
    const bool avx = tier == vvtest::tier::avx10;
    const uintptr_t count = uintptr_t(state.range(0)), groups = (count + 3) / 4;
    alignas(32) float coords[12] = {}, out[16];
    float* const plain_out = buffer(0);
    float* const channel_out[4] = {buffer(1), buffer(2), buffer(3), buffer(4)};
    for (auto _ : state) {
        float k[4] = {0.0f, 1.0f, 2.0f, 3.0f};
        for (uintptr_t g = 0; g < groups; ++g) {
            for (int i = 0; i < 4; ++i) {
                coords[i] = s.x0 + s.dx * k[i];
                coords[4 + i] = s.y0 + s.dy * k[i];
                k[i] += 4.0f;
            }
            if (plain) {
                vvbench::call_read4(e, avx, &img.descriptor, coords, plain_out + 16 * g);
            } else {
                vvbench::call_read4(e, avx, &img.descriptor, coords, out);
                for (int c = 0; c < 4; ++c) std::memcpy(channel_out[c] + 4 * g, out + 4 * c, 16);
            }
        }
        benchmark::ClobberMemory();
    }
    bytes_per_sample(state, count);
}

void copy_bytes(benchmark::State& state) {
    const uintptr_t count = uintptr_t(state.range(0));
    vvbench::copy_sample_bytes(state, buffer(0), buffer(1), count);
    bytes_per_sample(state, count);
}

using vvtest::layout;
using vvtest::tier;

// One case in every tier and layout (SSE3 plain only), beside the group loop over the same
// positions.
#define VV_SPAN(name, t, l, mode, shape) BENCHMARK_CAPTURE(span, name, t, l, mode, shape)->Arg(4096)
#define VV_FILL(name, t, l) BENCHMARK_CAPTURE(span, name, t, l, nearest_border, outside_row)->Arg(64)->Arg(1024)->Arg(4096)
#define VV_TIER_LAYOUT(name, t, l, suffix, shape)                                                    \
    VV_SPAN(name##_border_##suffix, t, l, linear_border, shape);                                      \
    VV_SPAN(name##_edge_##suffix, t, l, linear_edge, shape);                                          \
    VV_SPAN(name##_groups_##suffix, t, l, linear_none, shape);                                        \
    BENCHMARK_CAPTURE(read4_loop, name##_read4_border_##suffix, t, l, linear_border, shape)->Arg(4096); \
    BENCHMARK_CAPTURE(read4_loop, name##_read4_edge_##suffix, t, l, linear_edge, shape)->Arg(4096);
#define VV_GENERAL_BENCH(name, shape)                                                \
    VV_TIER_LAYOUT(name, tier::sse3, layout::plain, SSE3_plain, shape)               \
    VV_TIER_LAYOUT(name, tier::sse41, layout::plain, SSE41_plain, shape)             \
    VV_TIER_LAYOUT(name, tier::sse41, layout::transposed, SSE41_transposed, shape)   \
    VV_TIER_LAYOUT(name, tier::avx10, layout::plain, AVX10_plain, shape)             \
    VV_TIER_LAYOUT(name, tier::avx10, layout::transposed, AVX10_transposed, shape)

VV_GENERAL_BENCH(general_steep, general_steep)
VV_GENERAL_BENCH(general_shallow, general_shallow)
VV_GENERAL_BENCH(general_short, general_short)
VV_GENERAL_BENCH(fractional_two_rows, fractional_two_rows)
VV_GENERAL_BENCH(fractional_one_row, fractional_one_row)

// Outside-row fills: transposed (the bulk fill routines) beside plain (zero stores).
VV_FILL(outside_row_SSE3_plain, tier::sse3, layout::plain);
VV_FILL(outside_row_SSE3_transposed, tier::sse3, layout::transposed);
VV_FILL(outside_row_SSE41_plain, tier::sse41, layout::plain);
VV_FILL(outside_row_SSE41_transposed, tier::sse41, layout::transposed);
VV_FILL(outside_row_AVX10_plain, tier::avx10, layout::plain);
VV_FILL(outside_row_AVX10_transposed, tier::avx10, layout::transposed);

BENCHMARK(copy_bytes)->Arg(64)->Arg(1024)->Arg(4096);

}  // namespace

BENCHMARK_MAIN();
