// Integer reads: ns per call of one integer-result read (2D signed, float coordinates) and one
// integer-coordinate read (2D unsigned) through their table slots, beside the same reads done by
// the scalar reference model, in one run. The ratio model / table is what the issue quotes.
#include <benchmark/benchmark.h>
#include <immintrin.h>

#include <string>

#include "bench_support.hpp"

namespace {

using read_if_fn = __m128i (*)(const velvane::image_descriptor*, __m128);
using read_ui_fn = __m128i (*)(const velvane::image_descriptor*, __m128i);

// Pixel (3, 2) holds 203.5 and -3.25: the first component is positive and the second negative, and
// neither is whole, so an integer result can't hold a stored value exactly.
velvane::pixel value(int x, int y, int) { return {float(x + 100 * y) + 0.5f, -float(x) - 0.25f}; }

// Built on the first call and kept until the process ends, so every benchmark here, table or
// model, reads the same 64 by 64 image.
vvbench::bench_image& image() {
    static vvbench::bench_image* instance = new vvbench::bench_image(64, 64, 1, value);
    return *instance;
}

// Positions around the image, about a sixth of them outside it.
struct coordinates {
    float x[vvbench::position_count], y[vvbench::position_count];
    int32_t ix[vvbench::position_count], iy[vvbench::position_count];
    // The constant seed gives each benchmark that builds its own set the same sequence. A draw of
    // 0 maps to -6.4 and a draw of 1 to 70.4, so each axis reaches 6.4 past both ends of the
    // image.
    coordinates() {
        vvbench::unit_stream random{777};
        for (int i = 0; i < vvbench::position_count; ++i) {
            x[i] = random.next() * 76.8f - 6.4f;
            y[i] = random.next() * 76.8f - 6.4f;
            // The cast truncates toward zero, so a fractional negative is first lowered by one:
            // -0.5 becomes -1.5 and then -1, which stays outside the image, where a plain cast
            // would give pixel 0.
            ix[i] = int32_t(x[i] < 0 ? x[i] - 1.0f : x[i]);
            iy[i] = int32_t(y[i] < 0 ? y[i] - 1.0f : y[i]);
        }
    }
};

// Used both as the offset into the read_2d_if block of the table and as the model's mode argument,
// which keeps the two sides on one sampler.
const unsigned clamp_unnormalized = velvane::sampler_mode(velvane::clamp, false, velvane::filter_nearest);

void table_read_if(benchmark::State& state, vvtest::tier tier) {
    vvbench::bench_image& img = image();
    const coordinates c;
    // The slot is looked up before the loop, so the lookup is not timed. The cast must match the
    // block: float coordinates in, integer lanes out.
    const auto read = reinterpret_cast<read_if_fn>(vvtest::loaded_library::get().entry(
        tier, vvtest::layout::transposed, velvane::transposed_entry::read_2d_if + clamp_unnormalized));
    int i = 0;
    for (auto _ : state) {
        __m128i s = read(&img.descriptor, _mm_setr_ps(c.x[i], c.y[i], 0.0f, 0.0f));
        benchmark::DoNotOptimize(s);
        i = vvbench::next_position(i);
    }
}

void model_read_if(benchmark::State& state) {
    vvbench::bench_image& img = image();
    const coordinates c;
    int i = 0;
    for (auto _ : state) {
        ref::result r = ref::read_2d_if(img.model, clamp_unnormalized, c.x[i], c.y[i]);
        benchmark::DoNotOptimize(r);
        // Clearing happens inside the timed loop, so its cost is part of the model's figure.
        img.model.clear_log();
        i = vvbench::next_position(i);
    }
}

// Here the slot offset is the bare address mode, and the coordinates travel in an integer vector,
// hence the separate function type.
void table_read_ui(benchmark::State& state, vvtest::tier tier, unsigned address_mode) {
    vvbench::bench_image& img = image();
    const coordinates c;
    const auto read = reinterpret_cast<read_ui_fn>(vvtest::loaded_library::get().entry(
        tier, vvtest::layout::transposed, velvane::transposed_entry::read_2d_ui + address_mode));
    int i = 0;
    for (auto _ : state) {
        __m128i s = read(&img.descriptor, _mm_setr_epi32(c.ix[i], c.iy[i], 0, 0));
        benchmark::DoNotOptimize(s);
        i = vvbench::next_position(i);
    }
}

void model_read_ui(benchmark::State& state, unsigned address_mode) {
    vvbench::bench_image& img = image();
    const coordinates c;
    int i = 0;
    for (auto _ : state) {
        ref::result r = ref::read_2d_ui(img.model, address_mode, c.ix[i], c.iy[i]);
        benchmark::DoNotOptimize(r);
        img.model.clear_log();
        i = vvbench::next_position(i);
    }
}

struct registration {
    registration() {
        for (vvtest::tier t : vvtest::all_tiers)
            benchmark::RegisterBenchmark(
                (std::string("read_2d_if/unnormalized_clamp/table_") + vvtest::tier_tag(t)).c_str(),
                table_read_if, t);
        benchmark::RegisterBenchmark("read_2d_if/unnormalized_clamp/reference_model", model_read_if);
        // The label below tests only for clamp, so a further mode added to this list would also be
        // named clamp_edge.
        for (unsigned mode : {unsigned(velvane::clamp), unsigned(velvane::clamp_edge)}) {
            const std::string address = mode == velvane::clamp ? "clamp" : "clamp_edge";
            for (vvtest::tier t : vvtest::all_tiers)
                benchmark::RegisterBenchmark(
                    ("read_2d_ui/" + address + "/table_" + vvtest::tier_tag(t)).c_str(), table_read_ui, t, mode);
            benchmark::RegisterBenchmark(("read_2d_ui/" + address + "/reference_model").c_str(),
                                         model_read_ui, mode);
        }
    }
} registered;

}  // namespace

BENCHMARK_MAIN();
