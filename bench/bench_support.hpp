// Shared by the read benchmarks: an image in ordinary memory with its descriptor and constant
// blocks, the reference model's copy of the same pixels, a repeatable stream of positions, the
// span benchmarks' pixels, destination buffers and memcpy reference, the callers of the read
// entries (the example host's shims and the direct-call loops, with their agreement checks),
// and the lookup of a sampler's entry in a family's blocks.
#pragma once

#include <benchmark/benchmark.h>
#include <immintrin.h>
#include <velvane/velvane.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "bench_descriptor.hpp"
#include "host/library.hpp"
#include "reference/model.hpp"

namespace vvbench {

using pixel_fn = velvane::pixel (*)(int x, int y, int z);

// A single-sample read entry called through a C function pointer: the descriptor and the
// coordinate vector in, the sample out.
using read1_fn = __m128 (*)(const velvane::image_descriptor*, __m128);

struct bench_image {
    int width, height, depth;
    std::vector<velvane::pixel> pixels;
    alignas(16) velvane::constant_block_a block_a;
    alignas(16) velvane::constant_block_b block_b;
    velvane::image_descriptor descriptor{};
    ref::image model;

    bench_image(int w, int h, int d, pixel_fn value)
        : width(w), height(h), depth(d), pixels(size_t(w) * h * d), model(w, h, d) {
        velvane::fill_constant_blocks(block_a, block_b);
        for (int z = 0; z < d; ++z)
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    const velvane::pixel p = value(x, y, z);
                    pixels[(size_t(z) * h + y) * w + x] = p;
                    model.at(x, y, z) = p;
                }
        descriptor = dense_image_descriptor(pixels.data(), w, h, d, block_a, block_b);
    }
};

// The 32 x 32 x 16 volume of the 3D benchmarks (its slice 0 serves the 2D ones):
// R = x + 100y + 10000z, G = -(x + y).
inline bench_image& volume() {
    static bench_image* instance = new bench_image(32, 32, 16, [](int x, int y, int z) {
        return velvane::pixel{float(x + 100 * y + 10000 * z), -float(x + y)};
    });
    return *instance;
}

// The span benchmarks' pixels: R = x + 1, G = -(y + 1), distinct along every row and column.
inline velvane::pixel span_pixel(int x, int y, int) { return velvane::pixel{float(x + 1), float(-y - 1)}; }

// Destination array k (0 to 4: the plain array, then R, G, B, A) of the span benchmarks: 64-byte
// aligned, made and zeroed on first use with room for `bytes` (zeroed so that its pages are
// mapped before any timing); every later call must ask for no more.
inline float* span_buffer(int k, size_t bytes) {
    static float* b[5] = {};
    if (!b[k]) {
        b[k] = static_cast<float*>(aligned_alloc(64, bytes));
        std::memset(b[k], 0, bytes);
    }
    return b[k];
}

// The span read entries as C function pointers, plain and transposed.
using span_plain_fn = int (*)(const velvane::image_descriptor*, int32_t, uintptr_t, float*, __m128, __m128);
using span_transposed_fn = int (*)(const velvane::image_descriptor*, int32_t, uintptr_t, float*, float*, float*,
                                   float*, __m128, __m128);

// One call of the span read `entry` per iteration of a benchmark state: `count` samples from
// start index 0 at origin + step * k, into dst[0] (plain) or the R, G, B and A arrays dst[0-3]
// (transposed).
template <class State>
void time_span_read(State& state, velvane::table_entry entry, bool plain, const velvane::image_descriptor* d,
                    uintptr_t count, __m128 origin, __m128 step, float* const (&dst)[4]) {
    if (plain) {
        const auto read = reinterpret_cast<span_plain_fn>(entry);
        for (auto _ : state) {
            benchmark::DoNotOptimize(read(d, 0, count, dst[0], origin, step));
            benchmark::ClobberMemory();
        }
    } else {
        const auto read = reinterpret_cast<span_transposed_fn>(entry);
        for (auto _ : state) {
            benchmark::DoNotOptimize(read(d, 0, count, dst[0], dst[1], dst[2], dst[3], origin, step));
            benchmark::ClobberMemory();
        }
    }
}

// The reference of the span benchmarks: memcpy of `count` samples' bytes (16 each) from `from`
// to `to`, per iteration of a benchmark state.
template <class State>
void copy_sample_bytes(State& state, float* to, float* from, uintptr_t count) {
    std::memset(from, 0, count * 16);
    for (auto _ : state) {
        std::memcpy(to, from, count * 16);
        benchmark::ClobberMemory();
    }
}

// Positions cycle through this many entries, in an order the branch predictor cannot learn
// cheaply; the same seed gives the same positions in every run.
constexpr int position_count = 256;
inline int next_position(int i) { return (i + 1) & (position_count - 1); }

struct unit_stream {
    uint32_t state;
    // A float in [0, 1).
    float next() {
        state = state * 1664525u + 1013904223u;
        return float(state >> 8) / float(1 << 24);
    }
};

// Calls a four-sample read entry (2D or 3D) with coordinate vectors x, y, z from `coords`
// (12 floats) and stores its four results in `results` (16 floats): samples 0-3 or channels.
// The callers are the example host's assembly shims (examples/shims_x86_64.S): a C call around
// the entry's own, with the coordinates and results passed through memory. The benchmarks keep
// them only to show what that wrapping costs (the *_via_shim variants).
extern "C" void call_read4_sse(velvane::table_entry, const velvane::image_descriptor*, const float*, float*);
extern "C" void call_read4_avx(velvane::table_entry, const velvane::image_descriptor*, const float*, float*);
inline void call_read4(velvane::table_entry entry, bool avx, const velvane::image_descriptor* d,
                       const float* coords, float* results) {
    (avx ? call_read4_avx : call_read4_sse)(entry, d, coords, results);
}

// Loops of `count` calls made as a host's compiled code makes them (bench/read4_calls_x86_64.S):
// the descriptor and coordinates loaded straight into the entry's registers, one indirect call,
// the results stored from the result registers to `results` (16 floats). Four-sample call n
// reads x, y (, z) from the 48 bytes at groups + 12 n; single-sample group n makes four calls,
// call k with the coordinate vector at positions + 16 n + 4 k, storing to results + 4 k.
extern "C" {
void vvbench_read4_2d_calls_sse(velvane::table_entry, const velvane::image_descriptor*, const float* groups,
                                float* results, size_t count);
void vvbench_read4_2d_calls_avx(velvane::table_entry, const velvane::image_descriptor*, const float* groups,
                                float* results, size_t count);
void vvbench_read4_3d_calls_sse(velvane::table_entry, const velvane::image_descriptor*, const float* groups,
                                float* results, size_t count);
void vvbench_read4_3d_calls_avx(velvane::table_entry, const velvane::image_descriptor*, const float* groups,
                                float* results, size_t count);
void vvbench_read1_calls_x4_sse(velvane::table_entry, const velvane::image_descriptor*, const float* positions,
                                float* results, size_t count);
void vvbench_read1_calls_x4_avx(velvane::table_entry, const velvane::image_descriptor*, const float* positions,
                                float* results, size_t count);
}

using call_loop = void (*)(velvane::table_entry, const velvane::image_descriptor*, const float*, float*, size_t);

// The direct-call loop of a four-sample read with `coordinates` (2 or 3) vectors in the tier.
inline call_loop read4_calls(int coordinates, bool avx) {
    if (coordinates == 3) return avx ? vvbench_read4_3d_calls_avx : vvbench_read4_3d_calls_sse;
    return avx ? vvbench_read4_2d_calls_avx : vvbench_read4_2d_calls_sse;
}

// The direct-call loop of four single-sample reads per group in the tier.
inline call_loop read1_calls_x4(bool avx) { return avx ? vvbench_read1_calls_x4_avx : vvbench_read1_calls_x4_sse; }

// Runs `loop` over the `count` groups at `data` as the benchmark's state asks, each call
// counting as one iteration; the results stay in `results`.
template <class State>
void run_call_loop(State& state, call_loop loop, velvane::table_entry entry, const velvane::image_descriptor* d,
                   const float* data, float* results, int count, bool checked) {
    if (!checked) {
        state.SkipWithError("the direct calls' results differ from another caller's");
        return;
    }
    while (state.KeepRunningBatch(count)) {
        loop(entry, d, data, results, size_t(count));
        benchmark::ClobberMemory();
    }
}

// Whether a direct-call loop over `count` groups leaves the last group's results as they come
// through a second, independent caller: the example host's shim for a four-sample read, a C
// function pointer for single-sample reads. Checked before a loop is timed, so that a loop
// that mishandles a register measures nothing.
inline bool read4_calls_agree(call_loop loop, velvane::table_entry entry, bool avx, const velvane::image_descriptor* d,
                              const float* groups, int count) {
    alignas(32) float direct[16], shim[16];
    loop(entry, d, groups, direct, size_t(count));
    call_read4(entry, avx, d, groups + 12 * (count - 1), shim);
    return std::memcmp(direct, shim, sizeof direct) == 0;
}
inline bool read1_calls_agree(call_loop loop, velvane::table_entry entry, const velvane::image_descriptor* d,
                              const float* positions, int count) {
    alignas(32) float direct[16], single[16];
    loop(entry, d, positions, direct, size_t(count));
    const float* last = positions + 16 * (count - 1);
    for (int k = 0; k < 4; ++k)
        _mm_storeu_ps(single + 4 * k, reinterpret_cast<read1_fn>(entry)(d, _mm_loadu_ps(last + 4 * k)));
    return std::memcmp(direct, single, sizeof direct) == 0;
}

// The table index of sampler `mode` of a family whose blocks start at plain_block (plain tables)
// and transposed_block (transposed tables).
constexpr unsigned family_index(vvtest::layout layout, unsigned plain_block, unsigned transposed_block,
                                unsigned mode) {
    return (layout == vvtest::layout::plain ? plain_block : transposed_block) + mode;
}

// The entry at that index in the library's table of the tier and layout.
inline velvane::table_entry family_entry(const vvtest::loaded_library& library, vvtest::tier tier,
                                         vvtest::layout layout, unsigned plain_block, unsigned transposed_block,
                                         unsigned mode) {
    return library.entry(tier, layout, family_index(layout, plain_block, transposed_block, mode));
}

// Calls an eight-sample read entry with x[8] = coords[0..7] and y[8] = coords[8..15]; the entry
// fills the 128-byte, 32-byte aligned result_area.
extern "C" void* call_read8_sse(velvane::table_entry, void* result_area, const velvane::image_descriptor*,
                                const float* x, const float* y);
extern "C" void* call_read8_avx(velvane::table_entry, void* result_area, const velvane::image_descriptor*,
                                const float* x, const float* y);
inline void call_read8(velvane::table_entry entry, bool avx, void* result_area, const velvane::image_descriptor* d,
                       const float* coords) {
    (avx ? call_read8_avx : call_read8_sse)(entry, result_area, d, coords, coords + 8);
}

}  // namespace vvbench
