// Nearest single-sample reads: ns per call through the table slot, beside the same read done by
// the scalar reference model, in one run. The ratio model / table is what the README quotes.
#include <benchmark/benchmark.h>
#include <immintrin.h>

#include "bench_support.hpp"

namespace {

// The row step of 100 exceeds the largest x, 63, so the first component differs for every pixel:
// (3, 2) holds 203 and -3.
velvane::pixel value(int x, int y, int) { return {float(x + 100 * y), -float(x)}; }

vvbench::bench_image& image() {
    static vvbench::bench_image* instance = new vvbench::bench_image(64, 64, 1, value);
    return *instance;
}

// Positions from 10% before the image to 10% past it (scale: the image size or 1.0).
struct coordinates {
    float x[vvbench::position_count], y[vvbench::position_count];
    // One scale serves both axes because the image is square. With scale 64 the draws 0 and 1 map
    // to -6.4 and 70.4, with scale 1 to -0.1 and 1.1; the fixed seed keeps the relative positions
    // alike for both.
    explicit coordinates(float scale) {
        vvbench::unit_stream random{12345};
        for (int i = 0; i < vvbench::position_count; ++i) {
            x[i] = random.next() * 1.2f * scale - 0.1f * scale;
            y[i] = random.next() * 1.2f * scale - 0.1f * scale;
        }
    }
};

// The order matters: registration labels entry 0 as unnormalized_clamp and whatever follows as
// normalized_repeat.
constexpr unsigned nearest_modes[] = {
    velvane::sampler_mode(velvane::clamp, false, velvane::filter_nearest),
    velvane::sampler_mode(velvane::clamp_repeat, true, velvane::filter_nearest),
};

void table_read(benchmark::State& state, vvtest::tier tier, unsigned mode) {
    vvbench::bench_image& img = image();
    // Unnormalized coordinates are in pixels, so the scale is the 64 passed to image() and has to
    // change with it; any other mode gets the unit range.
    const coordinates c(velvane::sampler_mode(velvane::clamp, false, velvane::filter_nearest) == mode ? 64.0f : 1.0f);
    const auto read = reinterpret_cast<vvbench::read1_fn>(vvtest::loaded_library::get().entry(
        tier, vvtest::layout::transposed, velvane::transposed_entry::read_2d_ff + mode));
    int i = 0;
    for (auto _ : state) {
        __m128 s = read(&img.descriptor, _mm_setr_ps(c.x[i], c.y[i], 0.0f, 0.0f));
        benchmark::DoNotOptimize(s);
        i = vvbench::next_position(i);
    }
}

// Picks its scale by the same test as table_read, so for a given mode both walk the same positions
// and their times can be compared.
void model_read(benchmark::State& state, unsigned mode) {
    vvbench::bench_image& img = image();
    const coordinates c(velvane::sampler_mode(velvane::clamp, false, velvane::filter_nearest) == mode ? 64.0f : 1.0f);
    int i = 0;
    for (auto _ : state) {
        ref::result r = ref::read_2d_ff(img.model, mode, c.x[i], c.y[i]);
        benchmark::DoNotOptimize(r);
        img.model.clear_log();
        i = vvbench::next_position(i);
    }
}

// The constructor of the static object below registers everything before main starts, so the
// benchmarks exist by the time the library selects which to run.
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
