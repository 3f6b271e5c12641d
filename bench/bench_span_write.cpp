// Span writes: bytes stored per second through the table slot, beside memcpy of the same bytes
// (the same destination, the same run) in the same process. The ratio span / memcpy is what the
// README quotes; memcpy moves bytes that are already in pixel form, so it is the ceiling.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "host/library.hpp"

namespace {

using span_plain_fn = uintptr_t (*)(const velvane::image_descriptor*, uintptr_t, uintptr_t, uintptr_t,
                                    const void*);
using span_transposed_fn = uintptr_t (*)(const velvane::image_descriptor*, uintptr_t, uintptr_t,
                                         uintptr_t, const float*, const float*);

// One row of `width` pixels plus the sources of every layout. The row starts 16-byte aligned;
// a start column of 1 gives the destination that is 8 modulo 16.
struct bench_row {
    static constexpr size_t width = 1 << 16;
    alignas(16) velvane::constant_block_a block_a;
    alignas(16) velvane::constant_block_b block_b;
    velvane::image_descriptor descriptor{};
    float* r;
    float* g;
    float* elements;  // (R, G, B, A) per pixel
    velvane::pixel* packed;  // the memcpy source: the same pixels already interleaved

    bench_row() {
        velvane::fill_constant_blocks(block_a, block_b);
        r = static_cast<float*>(aligned_alloc(64, width * 4));
        g = static_cast<float*>(aligned_alloc(64, width * 4));
        elements = static_cast<float*>(aligned_alloc(64, width * 16));
        packed = static_cast<velvane::pixel*>(aligned_alloc(64, width * 8));
        for (size_t i = 0; i < width; ++i) {
            r[i] = float(i);
            g[i] = -float(i);
            elements[4 * i] = r[i];
            elements[4 * i + 1] = g[i];
            elements[4 * i + 2] = 0.0f;
            elements[4 * i + 3] = 1.0f;
            packed[i] = {r[i], g[i]};
        }
        descriptor.max_index[0] = int32_t(width) - 1;
        descriptor.max_index[1] = 0;
        descriptor.extent[0] = float(width);
        descriptor.extent[1] = 1.0f;
        descriptor.row_pitch = 0;
        descriptor.pixel_base = aligned_alloc(64, width * 8 + 64);
        descriptor.constant_block_a = &block_a;
        descriptor.constant_block_b = &block_b;
    }
};

bench_row& row() {
    static bench_row* instance = new bench_row;
    return *instance;
}

void span_transposed(benchmark::State& state, vvtest::tier tier, uintptr_t start) {
    bench_row& b = row();
    const auto write = reinterpret_cast<span_transposed_fn>(vvtest::loaded_library::get().entry(
        tier, vvtest::layout::transposed, velvane::transposed_entry::write_array_2d_fi));
    const uintptr_t count = uintptr_t(state.range(0));
    for (auto _ : state) {
        benchmark::DoNotOptimize(write(&b.descriptor, start, 0, count, b.r, b.g));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(count) * 8);
}

void span_plain(benchmark::State& state, vvtest::tier tier, uintptr_t start) {
    bench_row& b = row();
    const auto write = reinterpret_cast<span_plain_fn>(vvtest::loaded_library::get().entry(
        tier, vvtest::layout::plain, velvane::plain_entry::write_array_2d_fi));
    const uintptr_t count = uintptr_t(state.range(0));
    for (auto _ : state) {
        benchmark::DoNotOptimize(write(&b.descriptor, start, 0, count, b.elements));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(count) * 8);
}

void copy_bytes(benchmark::State& state, uintptr_t start) {
    bench_row& b = row();
    const size_t count = size_t(state.range(0));
    auto* destination = static_cast<velvane::pixel*>(b.descriptor.pixel_base) + start;
    for (auto _ : state) {
        std::memcpy(destination, b.packed, count * 8);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(count) * 8);
}

struct registration {
    registration() {
        const std::vector<int64_t> counts{16, 256, 4096, 65535};
        for (uintptr_t start : {uintptr_t(0), uintptr_t(1)}) {
            const std::string where = start == 0 ? "aligned" : "offset8";
            for (vvtest::tier t : vvtest::all_tiers) {
                benchmark::RegisterBenchmark(("span_write/" + where + "/transposed_" + vvtest::tier_tag(t)).c_str(),
                                             span_transposed, t, start)->ArgsProduct({counts});
                benchmark::RegisterBenchmark(("span_write/" + where + "/plain_" + vvtest::tier_tag(t)).c_str(),
                                             span_plain, t, start)->ArgsProduct({counts});
            }
            benchmark::RegisterBenchmark(("span_write/" + where + "/memcpy").c_str(), copy_bytes, start)
                ->ArgsProduct({counts});
        }
    }
} registered;

}  // namespace

BENCHMARK_MAIN();
