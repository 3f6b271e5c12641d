// Filtered single-sample reads: ns per call of a bilinear 2D and a trilinear 3D read through the
// table slot, beside the same read done by the scalar reference model, in one run.
#include <benchmark/benchmark.h>
#include <immintrin.h>

#include <string>
#include <vector>

#include "host/library.hpp"
#include "reference/model.hpp"

namespace {

using read1_fn = __m128 (*)(const velvane::image_descriptor*, __m128);

struct bench_volume {
    static constexpr int width = 32, height = 32, depth = 16;
    std::vector<velvane::pixel> pixels;
    alignas(16) velvane::constant_block_a block_a;
    alignas(16) velvane::constant_block_b block_b;
    velvane::image_descriptor descriptor{};
    ref::image model{width, height, depth};

    bench_volume() : pixels(size_t(width) * height * depth) {
        velvane::fill_constant_blocks(block_a, block_b);
        for (int z = 0; z < depth; ++z)
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x) {
                    const velvane::pixel p{float(x + 100 * y + 10000 * z), -float(x + y)};
                    pixels[(size_t(z) * height + y) * width + x] = p;
                    model.at(x, y, z) = p;
                }
        descriptor.max_index[0] = width - 1;
        descriptor.max_index[1] = height - 1;
        descriptor.max_index[2] = depth - 1;
        descriptor.extent[0] = width;
        descriptor.extent[1] = height;
        descriptor.extent[2] = depth;
        descriptor.row_pitch = sizeof(velvane::pixel) * width;
        descriptor.slice_pitch = sizeof(velvane::pixel) * width * height;
        descriptor.pixel_base = pixels.data();
        descriptor.constant_block_a = &block_a;
        descriptor.constant_block_b = &block_b;
    }
};

bench_volume& volume() {
    static bench_volume* instance = new bench_volume;
    return *instance;
}

// Positions spread over the image and a little beyond it (so clamp to border takes both paths),
// in an order the branch predictor cannot learn cheaply.
constexpr int coordinate_count = 256;
struct coordinates {
    float c[coordinate_count][4];
    explicit coordinates(bool normalized) {
        const float size[3] = {float(bench_volume::width), float(bench_volume::height), float(bench_volume::depth)};
        uint32_t state = 12345;
        for (int i = 0; i < coordinate_count; ++i) {
            for (int a = 0; a < 3; ++a) {
                state = state * 1664525u + 1013904223u;
                const float unit = float(state >> 8) / float(1 << 24) * 1.1f - 0.05f;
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
    bench_volume& v = volume();
    const coordinates c((mode & 8u) != 0);
    const auto read = reinterpret_cast<read1_fn>(
        vvtest::loaded_library::get().entry(tier, vvtest::layout::transposed, block + mode));
    int i = 0;
    for (auto _ : state) {
        __m128 s = read(&v.descriptor, _mm_loadu_ps(c.c[i]));
        benchmark::DoNotOptimize(s);
        i = (i + 1) & (coordinate_count - 1);
    }
}

void model_read(benchmark::State& state, bool trilinear, unsigned mode) {
    bench_volume& v = volume();
    const coordinates c((mode & 8u) != 0);
    int i = 0;
    for (auto _ : state) {
        ref::result r = trilinear ? ref::read_3d_ff(v.model, mode, c.c[i][0], c.c[i][1], c.c[i][2])
                                  : ref::read_2d_ff(v.model, mode, c.c[i][0], c.c[i][1]);
        benchmark::DoNotOptimize(r);
        v.model.clear_log();
        i = (i + 1) & (coordinate_count - 1);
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
