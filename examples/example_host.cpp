// A small host: loads libvelvane.so, picks the tier this processor supports, builds a 4 x 3
// image and reads it through each calling shape a host meets first (single-sample reads and a
// write, a four-sample read, an eight-sample read, a span read), printing the expected value
// beside the value read. Exits 1 if any value differs.
//
//   example_host [--tier SSE3|SSE41|AVX10] [path/to/libvelvane.so]
//
// Exit status: 0 all values as expected, 1 a value differs or the library cannot be used, 2 the
// processor does not support the tier asked for.
// The four- and eight-sample reads go through the small assembly callers of shims_<arch>.S:
// no C++ function pointer type returns four vectors in registers.
#include <cpuid.h>
#include <dlfcn.h>
#include <immintrin.h>
#include <stdio.h>
#include <string.h>

#include <velvane/velvane.h>

extern "C" {
void call_read4_sse(velvane::table_entry, const velvane::image_descriptor*, const float coords[12], float results[16]);
void call_read4_avx(velvane::table_entry, const velvane::image_descriptor*, const float coords[12], float results[16]);
void* call_read8_sse(velvane::table_entry, void* area, const velvane::image_descriptor*, const float x[8], const float y[8]);
void* call_read8_avx(velvane::table_entry, void* area, const velvane::image_descriptor*, const float x[8], const float y[8]);
}

namespace {

using namespace velvane;

// Shapes that C++ function pointers express in both builds.
using read1_fn = __m128 (*)(const image_descriptor*, __m128 coord);
using write1_fn = void (*)(const image_descriptor*, __m128 value, __m128i coord);
using read_span_fn = int (*)(const image_descriptor*, int32_t start_index, size_t sample_count,
                             void* destination, __m128 origin, __m128 step);

// ---- tier choice -------------------------------------------------------------------------------

enum tier_choice { tier_none, tier_sse3, tier_sse41, tier_avx10 };
const char* const tier_tags[] = {"none", "SSE3", "SSE41", "AVX10"};

// SSE3 tier: SSE2. SSE41 tier: SSSE3 and SSE4.1. AVX10 tier: first-generation AVX, usable only
// when the operating system saves the ymm registers (OSXSAVE set, XCR0 bits 1 and 2).
tier_choice best_tier(bool print) {
    unsigned eax, ebx, ecx, edx;
    if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx)) return tier_none;
    const bool sse2 = edx & bit_SSE2, ssse3 = ecx & bit_SSSE3, sse41 = ecx & bit_SSE4_1;
    const bool avx = ecx & bit_AVX, osxsave = ecx & bit_OSXSAVE;
    bool ymm_saved = false;
    if (osxsave) {
        unsigned lo, hi;
        __asm__("xgetbv" : "=a"(lo), "=d"(hi) : "c"(0));
        ymm_saved = (lo & 6) == 6;
    }
    if (print)
        printf("CPU: SSE2 %d, SSSE3 %d, SSE4.1 %d, AVX %d, OS saves ymm %d\n", sse2, ssse3, sse41, avx,
               ymm_saved);
    if (avx && ymm_saved) return tier_avx10;
    if (ssse3 && sse41) return tier_sse41;
    return sse2 ? tier_sse3 : tier_none;
}

// ---- output ------------------------------------------------------------------------------------

int differences = 0;

void check(const char* what, const float expected[4], const float got[4]) {
    const bool same = memcmp(expected, got, 16) == 0;
    differences += !same;
    printf("  %-40s expected (%g, %g, %g, %g)  read (%g, %g, %g, %g)%s\n", what, expected[0],
           expected[1], expected[2], expected[3], got[0], got[1], got[2], got[3], same ? "" : "  DIFFERS");
}

// The image's pixel rule and what a read at (x, y) gives under clamp_edge.
constexpr int width = 4, height = 3;
float pixel_r(int x, int y) { return float(10 * y + x + 1); }
float clamp_to(float v, float hi) { return v < 0 ? 0 : v > hi ? hi : v; }
void nearest(float x, float y, float out[4]) {
    const int i = int(clamp_to(x, width - 1)), j = int(clamp_to(y, height - 1));
    out[0] = pixel_r(i, j), out[1] = -out[0], out[2] = 0, out[3] = 1;
}
void linear(float x, float y, float out[4]) {
    out[0] = 10 * clamp_to(y - 0.5f, height - 1) + clamp_to(x - 0.5f, width - 1) + 1;
    out[1] = -out[0], out[2] = 0, out[3] = 1;
}

}  // namespace

int main(int argc, char** argv) {
    const char* path = VELVANE_LIBRARY_PATH;
    tier_choice forced = tier_none;
    for (int a = 1; a < argc; ++a) {
        if (strcmp(argv[a], "--tier") == 0 && a + 1 < argc) {
            ++a;
            for (int t = tier_sse3; t <= tier_avx10; ++t)
                if (strcmp(argv[a], tier_tags[t]) == 0) forced = tier_choice(t);
        } else {
            path = argv[a];
        }
    }
    const tier_choice best = best_tier(true);
    const tier_choice tier = forced != tier_none ? forced : best;
    if (tier == tier_none || tier > best) {
        fprintf(stderr, "this processor does not support the %s tier\n", tier_tags[tier]);
        return 2;
    }
    void* library = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        fprintf(stderr, "cannot load %s: %s\n", path, dlerror());
        return 1;
    }
    char plain_name[64], transposed_name[64];
    snprintf(plain_name, sizeof plain_name, "__FunctionTable_%s", tier_tags[tier]);
    snprintf(transposed_name, sizeof transposed_name, "__FunctionTableTransposed_%s", tier_tags[tier]);
    const auto* plain = static_cast<const table_entry*>(dlsym(library, plain_name));
    const auto* transposed = static_cast<const table_entry*>(dlsym(library, transposed_name));
    if (!plain || !transposed) {
        fprintf(stderr, "no tables of tier %s in %s\n", tier_tags[tier], path);
        return 1;
    }
    const bool avx = tier == tier_avx10;
    printf("library %s (%s build), tier %s\n", path, sizeof(void*) == 8 ? "x86-64" : "32-bit",
           tier_tags[tier]);

    alignas(16) pixel pixels[height][width];
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) pixels[y][x] = {pixel_r(x, y), -pixel_r(x, y)};
    alignas(16) static constant_block_a block_a;
    alignas(16) static constant_block_b block_b;
    fill_constant_blocks(block_a, block_b);

    // A 2D image fills lanes 0 and 1 of max_index and extent; lane 2 is the depth of a 3D image
    // or the layer count of an array (1 and 0 here keep every lane valid); slice_pitch is unused.
    image_descriptor image = {};
    image.max_index[0] = width - 1;
    image.max_index[1] = height - 1;
    image.extent[0] = width;
    image.extent[1] = height;
    image.extent[2] = 1.0f;
    image.row_pitch = sizeof pixels[0];
    image.pixel_base = pixels;
    image.constant_block_a = &block_a;
    image.constant_block_b = &block_b;

    printf("image %d x %d: pixel (x, y) holds R = 10y + x + 1, G = -R; a sample is (R, G, 0, 1)\n", width,
           height);
    printf("clamp_edge: nearest at (x, y) reads pixel (floor x, floor y) clamped to the image;\n"
           "  linear gives R = 10 clamp(y - 0.5, 0, 2) + clamp(x - 0.5, 0, 3) + 1\n");
    float want[4], got[4];
    const unsigned nearest_edge = sampler_mode(clamp_edge, false, filter_nearest);
    const unsigned linear_edge = sampler_mode(clamp_edge, false, filter_linear);

    printf("single-sample reads (transposed table, read_2d_ff block):\n");
    const struct {
        const char* what;
        unsigned mode;
        float x, y;
    } singles[] = {
        {"nearest clamp_edge (2.5, 1.5)", nearest_edge, 2.5f, 1.5f},
        {"nearest clamp_edge (9.0, -1.0)", nearest_edge, 9.0f, -1.0f},
        {"linear clamp_edge (1.0, 1.0)", linear_edge, 1.0f, 1.0f},
        {"nearest clamp (4.0, 0.5): outside", sampler_mode(clamp, false, filter_nearest), 4.0f, 0.5f},
    };
    for (const auto& s : singles) {
        const auto read = reinterpret_cast<read1_fn>(transposed[transposed_entry::read_2d_ff + s.mode]);
        _mm_storeu_ps(got, read(&image, _mm_setr_ps(s.x, s.y, 0, 0)));
        if (s.mode == nearest_edge) nearest(s.x, s.y, want);
        else if (s.mode == linear_edge) linear(s.x, s.y, want);
        else want[0] = want[1] = want[2] = want[3] = 0;  // clamp: the border colour
        check(s.what, want, got);
    }

    // Write pixel (1, 2), read it back, restore it.
    const auto write = reinterpret_cast<write1_fn>(transposed[transposed_entry::write_2d_fi]);
    const auto read = reinterpret_cast<read1_fn>(transposed[transposed_entry::read_2d_ff + nearest_edge]);
    write(&image, _mm_setr_ps(0.25f, -0.75f, 9.0f, 9.0f), _mm_setr_epi32(1, 2, 0, 0));
    _mm_storeu_ps(got, read(&image, _mm_setr_ps(1.5f, 2.5f, 0, 0)));
    const float written[4] = {0.25f, -0.75f, 0, 1};
    check("write (0.25, -0.75) to (1, 2), read back", written, got);
    write(&image, _mm_setr_ps(pixel_r(1, 2), -pixel_r(1, 2), 0, 0), _mm_setr_epi32(1, 2, 0, 0));

    // Four samples, plain layout: results are samples 0-3 (16 bytes each) in the order the shim
    // stores them. A transposed read4 would give the channels R, G, B, A instead.
    printf("four-sample read (plain table, read4_2d_ff block, linear clamp_edge):\n");
    const float coords[12] = {0.5f, 1.0f, 2.5f, 4.0f,  // x of samples 0-3
                              0.5f, 0.5f, 1.0f, 2.5f,  // y
                              0, 0, 0, 0};              // z: unused by a 2D read
    alignas(16) float results[16];
    const table_entry read4 = plain[plain_entry::read4_2d_ff + linear_edge];
    (avx ? call_read4_avx : call_read4_sse)(read4, &image, coords, results);
    for (int i = 0; i < 4; ++i) {
        char what[48];
        snprintf(what, sizeof what, "sample %d at (%g, %g)", i, coords[i], coords[4 + i]);
        linear(coords[i], coords[4 + i], want);
        check(what, want, results + 4 * i);
    }

    // Eight samples, transposed layout: the 128-byte result area holds R[8], G[8], B[8], A[8].
    printf("eight-sample read (transposed table, read8_2d_ff block, nearest clamp_edge):\n");
    const float x8[8] = {0.5f, 1.5f, 2.5f, 3.5f, 0.5f, 1.5f, 2.5f, 3.5f};
    const float y8[8] = {0.5f, 0.5f, 0.5f, 0.5f, 2.5f, 2.5f, 2.5f, 7.0f};
    alignas(32) float area[4][8];
    const table_entry read8 = transposed[transposed_entry::read8_2d_ff + nearest_edge];
    void* returned = (avx ? call_read8_avx : call_read8_sse)(read8, area, &image, x8, y8);
    if (returned != area) {
        printf("  the entry returned %p, not its result area %p  DIFFERS\n", returned, (void*)area);
        ++differences;
    }
    for (int i = 0; i < 8; ++i) {
        char what[48];
        snprintf(what, sizeof what, "sample %d at (%g, %g)", i, x8[i], y8[i]);
        nearest(x8[i], y8[i], want);
        const float sample[4] = {area[0][i], area[1][i], area[2][i], area[3][i]};
        check(what, want, sample);
    }

    // A span read of 6 samples along row 1: sample k lies at origin + k * step for
    // k = start_index ... start_index + 5. It stores whole groups of four, so the destination
    // holds (6 + 3) / 4 = 2 groups: 8 samples, 16-byte aligned.
    printf("span read (plain table, read_array_2d_ff block, linear clamp_edge):\n");
    const int32_t start_index = 1;
    const size_t count = 6;
    const float origin[2] = {0.0f, 1.5f}, step[2] = {0.5f, 0.0f};
    alignas(16) float span[(count + 3) / 4 * 4][4];
    const auto read_span = reinterpret_cast<read_span_fn>(plain[plain_entry::read_array_2d_ff + linear_edge]);
    const int status = read_span(&image, start_index, count, span, _mm_setr_ps(origin[0], origin[1], 0, 0),
                                 _mm_setr_ps(step[0], step[1], 0, 0));
    if (status != 0) {
        printf("  the span read returned %d, not 0  DIFFERS\n", status);
        ++differences;
    }
    for (size_t j = 0; j < count; ++j) {
        const float k = float(start_index + int32_t(j));
        const float x = origin[0] + step[0] * k, y = origin[1] + step[1] * k;
        char what[48];
        snprintf(what, sizeof what, "sample %d at (%g, %g)", int(k), x, y);
        linear(x, y, want);
        check(what, want, span[j]);
    }

    dlclose(library);
    printf(differences ? "%d values differ\n" : "every value as expected\n", differences);
    return differences ? 1 : 0;
}
