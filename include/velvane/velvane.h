// velvane: image-access kernels for an RG float32 image format, reached through six exported
// tables of function pointers (three instruction tiers times two layouts).
//
// A host loads libvelvane.so, picks the table of the processor's tier and of the layout its
// compiled code uses, builds an image_descriptor (and the two constant blocks it points to) and
// calls entries by index: block start + sampler_mode for sampler-dependent operations, a single
// entry otherwise. Every entry has its own register and stack convention; see README.md.
#pragma once

#include <stddef.h>
#include <stdint.h>

namespace velvane {

// ---------------------------------------------------------------------------------------------
// Image descriptor. Built by the host, read-only for kernels, 16-byte aligned.
// 1D images and 1D image arrays are read through the 2D kernels: pass lane 1 = 0.0 and a
// descriptor with extent[1] = 1.0, max_index[1] = 0 and row_pitch = 0.
struct alignas(16) image_descriptor {
    int32_t max_index[4];      // width - 1, height - 1, depth - 1 or layer count - 1; lane 3 unused
    float extent[4];           // the same sizes as floats (whole numbers >= 1.0)
    uint64_t row_pitch;        // bytes between rows (below 4 GiB); the 32-bit build uses the low word
    uint64_t slice_pitch;      // bytes between slices or layers (below 4 GiB)
    void* pixel_base;          // pixel (0, 0, 0)
    const void* constant_block_a;
    const void* constant_block_b;
};

#if defined(__x86_64__)
static_assert(sizeof(void*) == 8, "x86-64 build");
static_assert(offsetof(image_descriptor, pixel_base) == 48, "descriptor layout");
static_assert(offsetof(image_descriptor, constant_block_a) == 56, "descriptor layout");
static_assert(offsetof(image_descriptor, constant_block_b) == 64, "descriptor layout");
static_assert(sizeof(image_descriptor) == 80, "descriptor layout");
#elif defined(__i386__)
static_assert(sizeof(void*) == 4, "32-bit build");
static_assert(offsetof(image_descriptor, pixel_base) == 48, "descriptor layout");
static_assert(offsetof(image_descriptor, constant_block_a) == 52, "descriptor layout");
static_assert(offsetof(image_descriptor, constant_block_b) == 56, "descriptor layout");
static_assert(sizeof(image_descriptor) == 64, "descriptor layout");
#else
#error "velvane is built for x86-64 and 32-bit x86 only"
#endif
static_assert(offsetof(image_descriptor, max_index) == 0, "descriptor layout");
static_assert(offsetof(image_descriptor, extent) == 16, "descriptor layout");
static_assert(offsetof(image_descriptor, row_pitch) == 32, "descriptor layout");
static_assert(offsetof(image_descriptor, slice_pitch) == 40, "descriptor layout");
static_assert(alignof(image_descriptor) == 16, "descriptor alignment");

// A pixel as stored: R then G.
struct pixel {
    float r;
    float g;
};
static_assert(sizeof(pixel) == 8, "pixel layout");

// ---------------------------------------------------------------------------------------------
// Constant blocks: arrays of 16-byte entries. Kernels read only the entries named here; the
// host must fill them with the values given (every lane the same).
union alignas(16) constant_entry {
    float f[4];
    int32_t i[4];
    uint32_t u[4];
};
static_assert(sizeof(constant_entry) == 16, "constant entry layout");

enum constant_a_index : unsigned {
    constant_a_half = 3,        // 0.5f
    constant_a_ones = 6,        // 1.0f
    constant_a_rint_limit = 7,  // 8388608.0f (2^23); any value up to 2^31 behaves the same
    constant_a_lane_index = 12, // int32 (0, 1, 2, 3)
    constant_a_lane_step = 16,  // 4.0f
};
enum constant_b_index : unsigned {
    constant_b_low16_mask = 6,  // int32 0x0000FFFF
    constant_b_abs_mask = 10,   // int32 0x7FFFFFFF
    constant_b_two_pow_16 = 13, // 65536.0f
};

struct alignas(16) constant_block_a {
    constant_entry entry[17];
};
struct alignas(16) constant_block_b {
    constant_entry entry[14];
};
static_assert(sizeof(constant_block_a) == 272, "constant block A size");
static_assert(sizeof(constant_block_b) == 224, "constant block B size");

// Fills every entry a kernel reads with its required value; other entries are left as they are.
inline void fill_constant_blocks(constant_block_a& a, constant_block_b& b) {
    for (int lane = 0; lane < 4; ++lane) {
        a.entry[constant_a_half].f[lane] = 0.5f;
        a.entry[constant_a_ones].f[lane] = 1.0f;
        a.entry[constant_a_rint_limit].f[lane] = 8388608.0f;
        a.entry[constant_a_lane_index].i[lane] = lane;
        a.entry[constant_a_lane_step].f[lane] = 4.0f;
        b.entry[constant_b_low16_mask].i[lane] = 0x0000FFFF;
        b.entry[constant_b_abs_mask].i[lane] = 0x7FFFFFFF;
        b.entry[constant_b_two_pow_16].f[lane] = 65536.0f;
    }
}

// ---------------------------------------------------------------------------------------------
// sampler_mode: the 8-bit index of an entry inside a 256-entry sampler block.
enum address_mode : unsigned {
    clamp_none = 0,
    clamp = 1,  // to border: (0, 0, 0, 0) outside the image
    clamp_edge = 2,
    clamp_repeat = 3,
    clamp_mirrored_repeat = 4,
};
enum filter_mode : unsigned { filter_nearest = 0, filter_linear = 1 };

constexpr unsigned sampler_mode(address_mode address, bool normalized_coords, filter_mode filter) {
    return unsigned(address) | (normalized_coords ? 8u : 0u) | (unsigned(filter) << 4);
}

// ---------------------------------------------------------------------------------------------
// Table sizes, block starts and single entries.
constexpr size_t plain_table_entries = 1027;
constexpr size_t transposed_table_entries = 6155;

namespace plain_entry {
constexpr unsigned read4_2d_ff = 0;        // block
constexpr unsigned read4_3d_ff = 256;      // block
constexpr unsigned write4_2d_fi = 512;
constexpr unsigned read_array_2d_ff = 513; // block (span reads)
constexpr unsigned write_array_2d_fi = 769;
constexpr unsigned read8_2d_ff = 770;      // block
constexpr unsigned write8_2d_fi = 1026;
} // namespace plain_entry

namespace transposed_entry {
constexpr unsigned read_1d_ff = 0;         // block
constexpr unsigned read_2d_fi = 256;       // block
constexpr unsigned read_2d_ff = 512;       // block
constexpr unsigned read4_2d_ff = 768;      // block
constexpr unsigned read_3d_fi = 1024;      // block
constexpr unsigned read_3d_ff = 1280;      // block
constexpr unsigned read4_3d_ff = 1536;     // block
constexpr unsigned read_1d_arr_ff = 1792;  // block
constexpr unsigned read_2d_arr_fi = 2048;  // block
constexpr unsigned read_2d_arr_ff = 2304;  // block
constexpr unsigned write_2d_fi = 2560;
constexpr unsigned write4_2d_fi = 2561;
constexpr unsigned write_3d_fi = 2562;
constexpr unsigned read_array_2d_ff = 2563; // block (span reads)
constexpr unsigned write_array_2d_fi = 2819;
constexpr unsigned read_2d_ii = 2820;      // block
constexpr unsigned read_2d_if = 3076;      // block
constexpr unsigned read_3d_ii = 3332;      // block
constexpr unsigned read_3d_if = 3588;      // block
constexpr unsigned read_2d_arr_ii = 3844;  // block
constexpr unsigned read_2d_arr_if = 4100;  // block
constexpr unsigned write_2d_ii = 4356;
constexpr unsigned write_3d_ii = 4357;
constexpr unsigned read_2d_ui = 4358;      // block
constexpr unsigned read_2d_uf = 4614;      // block
constexpr unsigned read_3d_ui = 4870;      // block
constexpr unsigned read_3d_uf = 5126;      // block
constexpr unsigned read_2d_arr_ui = 5382;  // block
constexpr unsigned read_2d_arr_uf = 5638;  // block
constexpr unsigned write_2d_ui = 5894;
constexpr unsigned write_3d_ui = 5895;
constexpr unsigned convert_pixel = 5896;
constexpr unsigned read8_2d_ff = 5897;     // block
constexpr unsigned write8_2d_fi = 6153;
constexpr unsigned write8_array_2d_fi = 6154;
} // namespace transposed_entry

// An entry is the address of a kernel; cast it to the shape of its family before calling.
using table_entry = void (*)();

} // namespace velvane

// The six exported tables (also reachable by name through dlsym).
extern "C" {
extern const velvane::table_entry __FunctionTable_SSE3[1027];
extern const velvane::table_entry __FunctionTable_SSE41[1027];
extern const velvane::table_entry __FunctionTable_AVX10[1027];
extern const velvane::table_entry __FunctionTableTransposed_SSE3[6155];
extern const velvane::table_entry __FunctionTableTransposed_SSE41[6155];
extern const velvane::table_entry __FunctionTableTransposed_AVX10[6155];
}
