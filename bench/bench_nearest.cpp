// Nearest single-sample reads: ns per call through the table slot, beside the same read done by
// the scalar reference model, in one run. The ratio model / table is what the README quotes.
#include <benchmark/benchmark.h>
#include <immintrin.h>

#include "host/library.hpp"
#include "reference/model.hpp"

namespace {

using read1_fn = __m128 (*)(const velvane::image_descriptor*, __m128);

struct bench_image {
    static constexpr int width = 64, height = 64;
    alignas(16) velvane::pixel pixels[height][width];
    alignas(16) velvane::constant_block_a block_a;
    alignas(16) velvane::constant_block_b block_b;
    velvane::image_descriptor descriptor{};
    ref::image model{width, height};

    bench_image() {
        velvane::fill_constant_blocks(block_a, block_b);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                pixels[y][x] = {float(x + 100 * y), -float(x)};
                model.at(x, y) = pixels[y][x];
            }
        descriptor.max_index[0] = width - 1;
        descriptor.max_index[1] = height - 1;
        descriptor.extent[0] = width;
        descriptor.extent[1] = height;
        descriptor.row_pitch = sizeof pixels[0];
        descriptor.pixel_base = pixels;
        descriptor.constant_block_a = &block_a;
        descriptor.constant_block_b = &block_b;
    }
};

bench_image& image() {
    static bench_image* instance = new bench_image;
    return *instance;
}

// Coordinates that walk the image without a pattern the branch predictor could learn cheaply.
constexpr int coordinate_count = 256;
struct coordinates {
    float x[coordinate_count], y[coordinate_count];
    coordinates(float scale) {
        uint32_t state = 12345;
        for (int i = 0; i < coordinate_count; ++i) {
            state = state * 1664525u + 1013904223u;
            x[i] = float(state >> 8) / float(1 << 24) * 1.2f * scale - 0.1f * scale;
            state = state * 1664525u + 1013904223u;
            y[i] = float(state >> 8) / float(1 << 24) * 1.2f * scale - 0.1f * scale;
        }
    }
};

constexpr unsigned nearest_modes[] = {
    velvane::sampler_mode(velvane::clamp, false, velvane::filter_nearest),
    velvane::sampler_mode(velvane::clamp_repeat, true, velvane::filter_nearest),
};

void table_read(benchmark::State& state, vvtest::tier tier, unsigned mode) {
    bench_image& img = image();
    const coordinates c(velvane::sampler_mode(velvane::clamp, false, velvane::filter_nearest) == mode ? 64.0f : 1.0f);
    const auto read = reinterpret_cast<read1_fn>(vvtest::loaded_library::get().entry(
        tier, vvtest::layout::transposed, velvane::transposed_entry::read_2d_ff + mode));
    int i = 0;
    for (auto _ : state) {
        __m128 s = read(&img.descriptor, _mm_setr_ps(c.x[i], c.y[i], 0.0f, 0.0f));
        benchmark::DoNotOptimize(s);
        i = (i + 1) & (coordinate_count - 1);
    }
}

void model_read(benchmark::State& state, unsigned mode) {
    bench_image& img = image();
    const coordinates c(velvane::sampler_mode(velvane::clamp, false, velvane::filter_nearest) == mode ? 64.0f : 1.0f);
    int i = 0;
    for (auto _ : state) {
        ref::result r = ref::read_2d_ff(img.model, mode, c.x[i], c.y[i]);
        benchmark::DoNotOptimize(r);
        img.model.clear_log();
        i = (i + 1) & (coordinate_count - 1);
    }
}

struct registration {
    registration() {
        for (unsigned mode : nearest_modes) {
            const std::string sampler = mode == nearest_modes[0] ? "unnormalized_clamp" : "normalized_repeat";
            for (vvtest::tier t : vvtest::all_tiers)
                benchmark::RegisterBenchmark(("read_2d_nearest/" + sampler + "/table_" + vvtest::tier_tag(t)).c_str(),
                                             table_read, t, mode);
            benchmark::RegisterBenchmark(("read_2d_nearest/" + sampler + "/reference_model").c_str(), model_read, mode);
        }
    }
} registered;

}  // namespace

BENCHMARK_MAIN();
