// Scalar reference model of the image-access kernels: the oracle the library is compared with.
// Written independently of src/; every float step is one IEEE single operation (round to
// nearest even), so it gives the same bits on x86-64 and on 32-bit x86 built with SSE math.
#pragma once

#include <velvane/velvane.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace ref {

// ---- primitives ------------------------------------------------------------------------------

// Bit casts and the min/max family are inline: in the 32-bit build an out-of-line float return
// travels through x87, which would quiet a signalling NaN.
inline uint32_t bits_of(float v) {
    uint32_t b;
    std::memcpy(&b, &v, 4);
    return b;
}
inline float float_of(uint32_t b) {
    float v;
    std::memcpy(&v, &b, 4);
    return v;
}
inline bool is_nan(float v) { return (bits_of(v) & 0x7FFFFFFFu) > 0x7F800000u; }

// min(a, b) = a if a < b else b; max(a, b) = a if a > b else b: NaN or two zeros give b.
inline float fmin(float a, float b) { return a < b ? a : b; }
inline float fmax(float a, float b) { return a > b ? a : b; }
inline float fabs_bits(float v) { return float_of(bits_of(v) & 0x7FFFFFFFu); } // clears the sign bit

// Conversions to int32: NaN, infinities and values outside the int32 range give INT32_MIN.
int32_t trunc32(float v); // toward zero
int32_t cvt32(float v);   // nearest, ties to even

// Exact for every float; NaN stays NaN, infinities stay. floor keeps the sign of a zero, rint
// keeps the sign of its argument (rint(-0.3) = -0.0).
float floor_exact(float v);
float rint_exact(float v);

// ---- samples ---------------------------------------------------------------------------------

// Four 32-bit lanes (R, G, B, A) kept as bit patterns, so NaN payloads survive copies.
struct sample {
    uint32_t lane[4];
    float f(int i) const { return float_of(lane[i]); }
    int32_t i(int k) const { return int32_t(lane[k]); }
    uint32_t u(int k) const { return lane[k]; }
};

sample make_sample(float r, float g, float b, float a);
sample widen(const velvane::pixel& p);      // (R, G, +0.0, 1.0), R and G bit for bit
sample border_colour();                     // all zero bits
sample lerp(const sample& p, const sample& q, float t); // d = q - p; e = t * d; r = p + e

// ---- per-axis nearest ------------------------------------------------------------------------

// address_mode: velvane::clamp_none ... clamp_mirrored_repeat. The repeat modes need
// normalized coordinates (std::invalid_argument otherwise).
float pixel_coord(float c, float w, unsigned address_mode, bool normalized);

struct nearest {
    int32_t index;
    bool outside; // clamp only
};
nearest nearest_index(float u, float w, unsigned address_mode);

int32_t layer_index(float c, float layer_count);

// ---- per-axis filtered -----------------------------------------------------------------------

struct corners {
    float u_prime; // u + (-0.5)
    float f;       // floor(u')
    float t;       // weight: u' - f
    int32_t i0, i1; // before the fix-up
};
corners corner_index(float u);

struct axis_pair {
    int32_t i0, i1;
    bool collapsed; // i0 == i1
    bool low_out;   // i0 < 0 (meaningful under clamp)
    bool high_out;  // i1 < 0 (meaningful under clamp)
    bool wrapped;   // i0 > i1 (meaningful under clamp_repeat)
};
axis_pair index_fixup(int32_t i0, int32_t i1, unsigned address_mode, int32_t max_index);

struct filtered_axis {
    float t;
    axis_pair pair;
};
filtered_axis filter_axis(float c, float w, int32_t max_index, unsigned address_mode, bool normalized);

// ---- image -----------------------------------------------------------------------------------

struct fetch_record {
    int32_t x, y, z;
    bool in_range; // false: the model fetched outside the image, outside the caller's obligations
    bool operator==(const fetch_record& o) const {
        return x == o.x && y == o.y && z == o.z && in_range == o.in_range;
    }
};

// Pixels indexed (x, y, z); z is the slice of a 3D image or the layer of an array.
struct image {
    int32_t width, height, depth;
    // The host's 1D convention (row_pitch 0): every row index addresses row 0.
    bool zero_row_pitch = false;
    std::vector<velvane::pixel> pixels;
    mutable std::vector<fetch_record> log;

    image(int32_t w, int32_t h, int32_t d = 1);

    bool inside(int32_t x, int32_t y, int32_t z) const;
    velvane::pixel& at(int32_t x, int32_t y, int32_t z = 0);
    const velvane::pixel& at(int32_t x, int32_t y, int32_t z = 0) const;
    void store_bits(int32_t x, int32_t y, int32_t z, uint32_t r, uint32_t g);

    float extent(int axis) const;     // width, height, depth as floats
    int32_t max_index(int axis) const; // width - 1, height - 1, depth - 1

    // Records the fetch; an out-of-range fetch returns zeros (its value means nothing).
    sample fetch(int32_t x, int32_t y, int32_t z) const;
    void clear_log() const { log.clear(); }
};

// R = 10y + x + 1 + 100z, G = -R: the fixture of the worked examples.
image make_counting_image(int32_t w, int32_t h, int32_t d = 1);

// ---- reads -----------------------------------------------------------------------------------

// defined = false: the inputs lie outside the caller's obligations (or the model had to fetch
// outside the image); the library may return anything there but must not fault.
struct result {
    bool defined = true;
    sample value{};
    float f(int i) const { return value.f(i); }
    int32_t i(int k) const { return value.i(k); }
    uint32_t u(int k) const { return value.u(k); }
};

// True when the library's lanes agree with the model: any bits where the model is undefined,
// any NaN where the model has a NaN, else the same bits. float_lanes = false compares bits only.
bool matches(const result& model, const uint32_t library[4], bool float_lanes = true);

// Float coordinates, float results; sampler_mode as in the tables (nearest or linear by bit 4).
// Forbidden modes throw std::invalid_argument.
result read_2d_ff(const image& img, unsigned sampler_mode, float x, float y);
result read_3d_ff(const image& img, unsigned sampler_mode, float x, float y, float z);
result read_2d_arr_ff(const image& img, unsigned sampler_mode, float x, float y, float layer);
// The 1D linear clamp-to-border kernels; y_lane only selects the row (host's 1D conventions).
result read_1d_ff_linear_clamp(const image& img, bool normalized, float x, float y_lane);
// 1D array: row 0 of the selected layer; y is ignored.
result read_1d_arr_ff_linear_clamp(const image& img, bool normalized, float x, float y, float layer);

// Integer results (nearest samplers only): the float read, then the conversion; the border
// comes back as integer zeros.
int32_t signed_conversion(float v);
uint32_t unsigned_conversion(float v);
result read_2d_if(const image& img, unsigned sampler_mode, float x, float y);
result read_3d_if(const image& img, unsigned sampler_mode, float x, float y, float z);
result read_2d_arr_if(const image& img, unsigned sampler_mode, float x, float y, float layer);
result read_2d_uf(const image& img, unsigned sampler_mode, float x, float y);
result read_3d_uf(const image& img, unsigned sampler_mode, float x, float y, float z);
result read_2d_arr_uf(const image& img, unsigned sampler_mode, float x, float y, float layer);

// Integer coordinates: address_mode clamp_none, clamp or clamp_edge.
result read_2d_fi(const image& img, unsigned address_mode, int32_t x, int32_t y);
result read_3d_fi(const image& img, unsigned address_mode, int32_t x, int32_t y, int32_t z);
result read_2d_arr_fi(const image& img, unsigned address_mode, int32_t x, int32_t y, int32_t layer);
result read_2d_ii(const image& img, unsigned address_mode, int32_t x, int32_t y);
result read_3d_ii(const image& img, unsigned address_mode, int32_t x, int32_t y, int32_t z);
result read_2d_arr_ii(const image& img, unsigned address_mode, int32_t x, int32_t y, int32_t layer);
result read_2d_ui(const image& img, unsigned address_mode, int32_t x, int32_t y);
result read_3d_ui(const image& img, unsigned address_mode, int32_t x, int32_t y, int32_t z);
result read_2d_arr_ui(const image& img, unsigned address_mode, int32_t x, int32_t y, int32_t layer);

// ---- writes ----------------------------------------------------------------------------------

struct stored_pixel {
    uint32_t r, g; // float32 bit patterns
};
stored_pixel write_value_fi(const uint32_t value[4]); // lanes 0-1 bit for bit
stored_pixel write_value_ii(const int32_t value[4]);  // float32(v), nearest even
stored_pixel write_value_ui(const uint32_t value[4]); // float32(v >> 16) * 65536 + float32(v & 0xFFFF)
stored_pixel convert_pixel(const uint32_t value[4]);  // lanes 0-1 bit for bit
uint32_t write_lane_ii(int32_t v);
uint32_t write_lane_ui(uint32_t v);

enum class source_load {
    aligned16,   // one aligned 16-byte load per array element / per four floats
    unaligned16, // unaligned 16-byte loads
    scalar,      // one float from each of R[] and G[] (transposed single-pixel step)
};

struct span_store {
    unsigned bytes;       // 8: one pixel; 16: two pixels of a group (an aligned store)
    size_t first_pixel;   // index of the first pixel stored
    size_t byte_offset;   // from the address of pixel 0
    bool in_group;        // part of a four-pixel group (two 16-byte stores)
    source_load load;     // how the source of this store is read
};

// Store sequence of a span write whose pixel 0 lies at address `destination` (only its value
// modulo 16 matters).
std::vector<span_store> span_write_plan(uintptr_t destination, size_t pixel_count, bool transposed);

} // namespace ref
