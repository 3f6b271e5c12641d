// Links the installed libvelvane.so through velvane::velvane and reads its SSE3 transposed table
// (SSE2 is enough for that tier) through the header's declaration: one pixel written, then read
// back with a single-sample read.
#include <immintrin.h>
#include <stdio.h>

#include <velvane/velvane.h>

// The imported target brings SSE2 and SSE float arithmetic to a 32-bit build; the project adds
// no flag of its own.
#if defined(__i386__) && !(defined(__SSE2__) && defined(__SSE2_MATH__))
#error "velvane::velvane did not bring -msse2 -mfpmath=sse"
#endif

using read1_fn = __m128 (*)(const velvane::image_descriptor*, __m128);
using write1_fn = void (*)(const velvane::image_descriptor*, __m128, __m128i);

int main() {
    alignas(16) velvane::pixel pixels[2][2] = {};
    alignas(16) static velvane::constant_block_a block_a;
    alignas(16) static velvane::constant_block_b block_b;
    velvane::fill_constant_blocks(block_a, block_b);
    velvane::image_descriptor image = {};
    image.max_index[0] = image.max_index[1] = 1;
    image.extent[0] = image.extent[1] = 2.0f;
    image.row_pitch = sizeof pixels[0];
    image.pixel_base = pixels;
    image.constant_block_a = &block_a;
    image.constant_block_b = &block_b;

    const velvane::table_entry* table = __FunctionTableTransposed_SSE3;
    const auto write = reinterpret_cast<write1_fn>(table[velvane::transposed_entry::write_2d_fi]);
    write(&image, _mm_setr_ps(2.5f, -4.0f, 0.0f, 0.0f), _mm_setr_epi32(1, 1, 0, 0));
    const auto read = reinterpret_cast<read1_fn>(
        table[velvane::transposed_entry::read_2d_ff +
              velvane::sampler_mode(velvane::clamp_edge, false, velvane::filter_nearest)]);
    float s[4];
    _mm_storeu_ps(s, read(&image, _mm_setr_ps(1.5f, 1.5f, 0.0f, 0.0f)));
    printf("consumer: pixel (1, 1) reads (%g, %g, %g, %g), expected (2.5, -4, 0, 1)\n", s[0], s[1],
           s[2], s[3]);
    const bool ok = s[0] == 2.5f && s[1] == -4.0f && s[2] == 0.0f && s[3] == 1.0f &&
                    pixels[1][1].r == 2.5f && pixels[1][1].g == -4.0f;
    return ok ? 0 : 1;
}
