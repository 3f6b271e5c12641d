// velvane: image-access kernels for an RG float32 image format, reached through six exported
// tables of function pointers (three instruction tiers times two layouts).
//
// A host loads libvelvane.so, picks the table of the processor's tier and of the layout its
// compiled code uses, builds an image_descriptor (and the two constant blocks it points to) and
// calls entries by index: block start + sampler_mode for sampler-dependent operations, a single
// entry otherwise. Every entry has its own register and stack convention: one line per shape
// below (above the entry indices), the full tables per build in README.md, "Calling the
// entries".
#pragma once

#include <stddef.h>
#include <stdint.h>

namespace velvane {

// ---------------------------------------------------------------------------------------------
// Image descriptor. Built by the host, read-only for kernels, 16-byte aligned.
// Lanes of max_index and extent by image kind (lanes a kind does not use may hold anything):
//   1D (w - 1, 0) (w, 1.0); 2D (w - 1, h - 1) (w, h); 3D lanes 0-2 with depth d;
//   1D array (w - 1, 0, L - 1) (w, 1.0, L); 2D array (w - 1, h - 1, L - 1) (w, h, L).
// 1D images and 1D image arrays have blocks of their own (transposed_entry::read_1d_ff and
// read_1d_arr_ff). They hold the 2D and 2D-array kernels, except for 1D kernels in the linear
// clamp slots 17 and 25: pass coordinate lane 1 = 0.0 and a descriptor with extent[1] = 1.0,
// max_index[1] = 0 and row_pitch = 0. Read through the 2D blocks, a 1D image gives other values
// under linear clamp (the row above blends in as border).
struct alignas(16) image_descriptor {
    int32_t max_index[4];      // width - 1, height - 1, depth - 1 or layer count - 1; lane 3 unused
    float extent[4];           // the same sizes as floats: whole numbers >= 1.0 in the lanes used
    uint64_t row_pitch;        // bytes between rows (below 4 GiB); the 32-bit build uses the low word
    uint64_t slice_pitch;      // bytes between 3D slices or array layers (below 4 GiB); unused by
                               // 1D and 2D images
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
// sampler_mode: the 8-bit index of an entry inside a 256-entry sampler block. Bits 0-2 address
// mode (5-7: no mode), bit 3 normalized coordinates, bits 4-5 filter (2, 3: not served), bits
// 6-7 mip mode (1-3: not served). Slots the block does not serve hold trap entries that raise
// SIGILL (README.md, "Samplers").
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
// Table sizes, block starts and single entries, each tagged with its calling shape. Places are
// "x86-64 | 32-bit" (the only use of "|" below); "stack n" is byte n of the stack arguments; the caller removes them (except
// where the entry pops). Vector values are 16 bytes (xmm) or 32 (ymm), low half first.
//  [read1]  descriptor rdi | stack 0; coordinate xmm0 (x, y, z or layer) -> sample in xmm0.
//  [read4]  descriptor rdi | stack 0; x xmm0, y xmm1, z xmm2 (3D) -> SSE3/SSE41: xmm0-3 = plain
//           samples 0-3 or transposed R, G, B, A; AVX10: ymm0 = samples 0 and 1 or R and G,
//           ymm1 = samples 2 and 3 or B and A (low half first). AVX10 read4 and read8 leave the
//           upper ymm halves in use: vzeroupper before SSE code of the caller's own.
//  [read8]  result area (128 bytes, 32-byte aligned) rdi | stack 0 (the entry pops this slot);
//           descriptor rsi | stack 4; x[8], y[8]: SSE x86-64 stack 0-31, 32-63; SSE 32-bit
//           xmm0-1, xmm2-3; AVX10 ymm0, ymm1 -> area address in rax | eax; plain sample i at
//           byte 16i, transposed R[8], G[8], B[8], A[8] at 0, 32, 64, 96.
//  [write1] descriptor rdi | stack 0; value xmm0 (R, G stored); int32 coordinate xmm1.
//  [write4] descriptor rdi | stack 0; values xmm0-3 (plain pixels 0-3, transposed R, G, B, A);
//           int32 coordinate xmm4 | stack 16.
//  [write8] values 0-3 (plain: pixel k low, k + 4 high; transposed R[8], G[8], B[8], A[8]):
//           AVX10 ymm0-3; SSE x86-64 stack 0, 32, 64, 96; SSE 32-bit xmm0-1, xmm2-3, stack 0,
//           32. Descriptor rdi | AVX10 stack 0, SSE stack 64. Coordinate: AVX10 xmm4 | stack
//           16; SSE xmm0 | stack 80.
//  [span_read] descriptor, int32 start_index, sample_count (size_t), destination (plain: one
//           sample array; transposed: R, G, B, A arrays): rdi, esi, rdx, rcx (r8, r9, stack 0)
//           | stack 0, 4, 8, 12 (16, 20, 24); origin xmm0, step xmm1 (x, y in lanes 0-1) ->
//           0 in eax. Sample j at origin + (start_index + j) * step; stores (count + 3) / 4
//           whole groups of four samples into 16-byte aligned arrays.
//  [span_write] descriptor, x, y, pixel_count, source (plain: float32[4] per pixel;
//           transposed: R[], G[]), all pointer-sized: rdi, rsi, rdx, rcx, r8 (r9) | stack 0,
//           4, 8, 12, 16 (20) -> 1 in rax | eax.
//  [convert] value address, pixel address: rdi, rsi | stack 0, 4.
//  [write8_array] reads no argument, stores nothing -> 1 in rax | eax.
// Names: read_array_2d_ff and write_array_2d_fi are the span read and span write of a 2D image;
// the _arr_ blocks read image arrays; write8_array_2d_fi stores nothing (it holds its slot).
constexpr size_t plain_table_entries = 1027;
constexpr size_t transposed_table_entries = 6155;

namespace plain_entry {
constexpr unsigned read4_2d_ff = 0;          // block [read4]
constexpr unsigned read4_3d_ff = 256;        // block [read4]
constexpr unsigned write4_2d_fi = 512;       // [write4]
constexpr unsigned read_array_2d_ff = 513;   // block [span_read]
constexpr unsigned write_array_2d_fi = 769;  // [span_write]
constexpr unsigned read8_2d_ff = 770;        // block [read8]
constexpr unsigned write8_2d_fi = 1026;      // [write8]
} // namespace plain_entry

namespace transposed_entry {
constexpr unsigned read_1d_ff = 0;           // block [read1]
constexpr unsigned read_2d_fi = 256;         // block [read1]
constexpr unsigned read_2d_ff = 512;         // block [read1]
constexpr unsigned read4_2d_ff = 768;        // block [read4]
constexpr unsigned read_3d_fi = 1024;        // block [read1]
constexpr unsigned read_3d_ff = 1280;        // block [read1]
constexpr unsigned read4_3d_ff = 1536;       // block [read4]
constexpr unsigned read_1d_arr_ff = 1792;    // block [read1]
constexpr unsigned read_2d_arr_fi = 2048;    // block [read1]
constexpr unsigned read_2d_arr_ff = 2304;    // block [read1]
constexpr unsigned write_2d_fi = 2560;       // [write1]
constexpr unsigned write4_2d_fi = 2561;      // [write4]
constexpr unsigned write_3d_fi = 2562;       // [write1]
constexpr unsigned read_array_2d_ff = 2563;  // block [span_read]
constexpr unsigned write_array_2d_fi = 2819; // [span_write]
constexpr unsigned read_2d_ii = 2820;        // block [read1]
constexpr unsigned read_2d_if = 3076;        // block [read1]
constexpr unsigned read_3d_ii = 3332;        // block [read1]
constexpr unsigned read_3d_if = 3588;        // block [read1]
constexpr unsigned read_2d_arr_ii = 3844;    // block [read1]
constexpr unsigned read_2d_arr_if = 4100;    // block [read1]
constexpr unsigned write_2d_ii = 4356;       // [write1]
constexpr unsigned write_3d_ii = 4357;       // [write1]
constexpr unsigned read_2d_ui = 4358;        // block [read1]
constexpr unsigned read_2d_uf = 4614;        // block [read1]
constexpr unsigned read_3d_ui = 4870;        // block [read1]
constexpr unsigned read_3d_uf = 5126;        // block [read1]
constexpr unsigned read_2d_arr_ui = 5382;    // block [read1]
constexpr unsigned read_2d_arr_uf = 5638;    // block [read1]
constexpr unsigned write_2d_ui = 5894;       // [write1]
constexpr unsigned write_3d_ui = 5895;       // [write1]
constexpr unsigned convert_pixel = 5896;     // [convert]
constexpr unsigned read8_2d_ff = 5897;       // block [read8]
constexpr unsigned write8_2d_fi = 6153;      // [write8]
constexpr unsigned write8_array_2d_fi = 6154; // [write8_array]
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
