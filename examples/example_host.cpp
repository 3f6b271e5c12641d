// A small host: loads libvelvane.so, picks the table of this processor's tier, builds a 4 x 3
// image and prints samples read through the transposed table's single-sample read entries.
#include <dlfcn.h>
#include <immintrin.h>
#include <stdio.h>
#include <string.h>

#include <velvane/velvane.h>

namespace {

using read1_fn = __m128 (*)(const velvane::image_descriptor*, __m128);
using read1_int_fn = __m128i (*)(const velvane::image_descriptor*, __m128);
using write1_fn = void (*)(const velvane::image_descriptor*, __m128, __m128i);

const char* pick_tier() {
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx")) return "AVX10";
    if (__builtin_cpu_supports("sse4.1")) return "SSE41";
    return "SSE3";
}

void print_sample(const char* what, __m128 v) {
    float f[4];
    _mm_storeu_ps(f, v);
    printf("  %-48s (%g, %g, %g, %g)\n", what, f[0], f[1], f[2], f[3]);
}

}  // namespace

int main(int argc, char** argv) {
    const char* path = argc > 1 ? argv[1] : VELVANE_LIBRARY_PATH;
    void* library = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        fprintf(stderr, "cannot load %s: %s\n", path, dlerror());
        return 1;
    }
    const char* tier = pick_tier();
    char table_name[64];
    snprintf(table_name, sizeof table_name, "__FunctionTableTransposed_%s", tier);
    const auto* table = static_cast<const velvane::table_entry*>(dlsym(library, table_name));
    if (!table) {
        fprintf(stderr, "no table %s\n", table_name);
        return 1;
    }
    printf("velvane: %s, table %s\n", path, table_name);

    // A 4 x 3 image whose pixel (x, y) holds R = 10y + x + 1 and G = -R.
    constexpr int width = 4, height = 3;
    alignas(16) velvane::pixel pixels[height][width];
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) pixels[y][x] = {float(10 * y + x + 1), -float(10 * y + x + 1)};

    alignas(16) static velvane::constant_block_a block_a;
    alignas(16) static velvane::constant_block_b block_b;
    velvane::fill_constant_blocks(block_a, block_b);

    velvane::image_descriptor image = {};
    image.max_index[0] = width - 1;
    image.max_index[1] = height - 1;
    image.extent[0] = float(width);
    image.extent[1] = float(height);
    image.row_pitch = sizeof pixels[0];
    image.pixel_base = pixels;
    image.constant_block_a = &block_a;
    image.constant_block_b = &block_b;

    struct request {
        const char* what;
        unsigned mode;
        float x, y;
    };
    using namespace velvane;
    const request requests[] = {
        {"nearest, unnormalized, clamp_edge (2.5, 1.5)", sampler_mode(clamp_edge, false, filter_nearest), 2.5f, 1.5f},
        {"nearest, unnormalized, clamp (4.0, 0.5)", sampler_mode(clamp, false, filter_nearest), 4.0f, 0.5f},
        {"nearest, normalized, clamp_repeat (-0.25, 1.0)", sampler_mode(clamp_repeat, true, filter_nearest), -0.25f, 1.0f},
        {"nearest, normalized, mirrored (1.25, 0.5)", sampler_mode(clamp_mirrored_repeat, true, filter_nearest), 1.25f, 0.5f},
        {"linear, unnormalized, clamp_none (1.0, 1.0)", sampler_mode(clamp_none, false, filter_linear), 1.0f, 1.0f},
        {"linear, unnormalized, clamp (4.0, 1.5)", sampler_mode(clamp, false, filter_linear), 4.0f, 1.5f},
    };
    for (const request& r : requests) {
        const auto read = reinterpret_cast<read1_fn>(table[transposed_entry::read_2d_ff + r.mode]);
        print_sample(r.what, read(&image, _mm_setr_ps(r.x, r.y, 0.0f, 0.0f)));
    }

    // A signed-integer read rounds half to even: pixel (2, 1) holds R = 13, G = -13.
    const auto read_int = reinterpret_cast<read1_int_fn>(
        table[transposed_entry::read_2d_if + sampler_mode(clamp_edge, false, filter_nearest)]);
    int32_t i[4];
    _mm_storeu_si128(reinterpret_cast<__m128i*>(i), read_int(&image, _mm_setr_ps(2.5f, 1.5f, 0, 0)));
    printf("  %-48s (%d, %d, %d, %d)\n", "signed integer, clamp_edge (2.5, 1.5)", i[0], i[1], i[2], i[3]);

    // Write pixel (1, 2), then read it back.
    const auto write = reinterpret_cast<write1_fn>(table[transposed_entry::write_2d_fi]);
    write(&image, _mm_setr_ps(0.25f, -0.75f, 9.0f, 9.0f), _mm_setr_epi32(1, 2, 0, 0));
    const auto read = reinterpret_cast<read1_fn>(
        table[transposed_entry::read_2d_ff + sampler_mode(clamp_none, false, filter_nearest)]);
    print_sample("after writing (0.25, -0.75) to pixel (1, 2)", read(&image, _mm_setr_ps(1.5f, 2.5f, 0, 0)));
    dlclose(library);
    return 0;
}
