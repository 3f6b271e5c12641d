// Shared by the integer-read tests: the eighteen blocks of signed, unsigned and integer-coordinate
// reads, a convention-checked call through a table slot, the model's view of a test image, and the
// channel values whose conversions were worked out by hand.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "host/call.hpp"
#include "host/cross_build.hpp"
#include "host/library.hpp"
#include "host/model_image.hpp"
#include "host/test_image.hpp"
#include "reference/model.hpp"

namespace vvint {

using lanes = std::array<uint32_t, 4>;
using vvtest::tier;

// The signed limits double as the saturated results in conversion_cases(): inputs from 2^31 up
// clamp to 2147483647, while -2^31, anything lower and NaN give int_min.
constexpr int32_t int_min = std::numeric_limits<int32_t>::min();
constexpr int32_t int_max = std::numeric_limits<int32_t>::max();

// Reinterprets the float's pattern without converting its value, so bits(1.0f) is 0x3F800000, not
// 1.
inline uint32_t bits(float v) { return ref::bits_of(v); }
inline float from_bits(uint32_t b) { return ref::float_of(b); }

// Float and integer coordinates travel in the same lanes type, so nothing in the types shows which
// one a slot expects. The caller has to pick the builder that suits the block.
inline lanes float_coord(float x, float y, float z = 0.0f, float w = 0.0f) {
    return {bits(x), bits(y), bits(z), bits(w)};
}
inline lanes int_coord(int32_t x, int32_t y, int32_t z = 0, int32_t w = 0) {
    // The unsigned cast wraps modulo 2^32 and so keeps the two's complement pattern: -1 goes out
    // as 0xFFFFFFFF.
    return {uint32_t(x), uint32_t(y), uint32_t(z), uint32_t(w)};
}

// The layout is fixed to transposed, so an index must come from velvane::transposed_entry, as the
// starts in both block tables do. A plain_entry index would be looked up in the wrong table.
inline velvane::table_entry slot(tier t, unsigned index) {
    return vvtest::loaded_library::get().entry(t, vvtest::layout::transposed, index);
}

// One single-sample read through its table slot; a convention breach fails the test.
inline lanes read1(tier t, unsigned index, const velvane::image_descriptor* d, const lanes& coord) {
    lanes out{};
    const vvtest::call_report r = vvtest::call_read1(slot(t, index), d, coord.data(), out.data());
    // EXPECT rather than ASSERT: a breach marks the test failed, but the lanes are still returned
    // and the caller runs on.
    EXPECT_TRUE(r.clean()) << "slot " << index << " " << vvtest::tier_tag(t) << ": " << r.describe();
    return out;
}

// Copies raw patterns whatever the result kind. The model's `defined` flag is dropped here, so a
// caller that cares whether the read is defined must look at it before converting.
inline lanes to_lanes(const ref::result& r) { return {r.value.lane[0], r.value.lane[1], r.value.lane[2], r.value.lane[3]}; }

inline std::string show(const lanes& v) {
    // Four groups of eight hex digits, three spaces and two brackets make 37 characters plus the
    // terminator, well within the buffer.
    char buf[96];
    std::snprintf(buf, sizeof buf, "(%08x %08x %08x %08x)", v[0], v[1], v[2], v[3]);
    return buf;
}

// ---- the blocks ------------------------------------------------------------------------------

enum class result_kind { float_result, signed_result, unsigned_result };

// The eight nearest sampler modes of the float-coordinate blocks, and the three address modes of
// the integer-coordinate blocks.
constexpr unsigned nearest_modes[] = {0, 1, 2, 8, 9, 10, 11, 12};
// The repeat modes are absent because they take normalized coordinates, which integer pixel
// positions are not.
constexpr unsigned integer_modes[] = {velvane::clamp_none, velvane::clamp, velvane::clamp_edge};

// A float-coordinate integer-result block, with the float block whose reads it converts.
struct result_block {
    const char* family;
    unsigned start;
    // The signed and unsigned blocks of one image kind share this value: read_2d_if and read_2d_uf
    // both name read_2d_ff.
    unsigned float_start;
    vvtest::image_kind kind;
    result_kind result;
    // One signature serves each image kind: mode, then x, y, z. The 2D entries leave the last
    // parameter unnamed and ignore it, so a loop over the blocks can pass three coordinates
    // throughout.
    std::function<ref::result(const ref::image&, unsigned, float, float, float)> model;
};

// Built on the first call and kept until the program ends, so the returned reference stays valid.
// Within the table an unqualified read_2d_if is the slot index from transposed_entry; the lambdas
// need the ref:: prefix to reach the model function of the same name.
inline const std::vector<result_block>& result_blocks() {
    using namespace velvane::transposed_entry;
    using vvtest::image_kind;
    static const std::vector<result_block> blocks = {
        {"read_2d_if", read_2d_if, read_2d_ff, image_kind::image_2d, result_kind::signed_result,
         [](const ref::image& i, unsigned m, float x, float y, float) { return ref::read_2d_if(i, m, x, y); }},
        {"read_3d_if", read_3d_if, read_3d_ff, image_kind::image_3d, result_kind::signed_result,
         [](const ref::image& i, unsigned m, float x, float y, float z) { return ref::read_3d_if(i, m, x, y, z); }},
        {"read_2d_arr_if", read_2d_arr_if, read_2d_arr_ff, image_kind::image_2d_array, result_kind::signed_result,
         [](const ref::image& i, unsigned m, float x, float y, float z) { return ref::read_2d_arr_if(i, m, x, y, z); }},
        {"read_2d_uf", read_2d_uf, read_2d_ff, image_kind::image_2d, result_kind::unsigned_result,
         [](const ref::image& i, unsigned m, float x, float y, float) { return ref::read_2d_uf(i, m, x, y); }},
        {"read_3d_uf", read_3d_uf, read_3d_ff, image_kind::image_3d, result_kind::unsigned_result,
         [](const ref::image& i, unsigned m, float x, float y, float z) { return ref::read_3d_uf(i, m, x, y, z); }},
        {"read_2d_arr_uf", read_2d_arr_uf, read_2d_arr_ff, image_kind::image_2d_array, result_kind::unsigned_result,
         [](const ref::image& i, unsigned m, float x, float y, float z) { return ref::read_2d_arr_uf(i, m, x, y, z); }},
    };
    return blocks;
}

// Unlike result_block this has no float_start, because the float-result reads are rows of the same
// table.
struct coord_block {
    const char* family;
    unsigned start;
    vvtest::image_kind kind;
    result_kind result;
    std::function<ref::result(const ref::image&, unsigned, int32_t, int32_t, int32_t)> model;
};

inline const std::vector<coord_block>& coord_blocks() {
    using namespace velvane::transposed_entry;
    using vvtest::image_kind;
    using R = result_kind;
    // Three result kinds for each of three image kinds. A new row must keep its start, kind,
    // result and model in step, since nothing here cross-checks them.
    static const std::vector<coord_block> blocks = {
        {"read_2d_fi", read_2d_fi, image_kind::image_2d, R::float_result,
         [](const ref::image& i, unsigned m, int32_t x, int32_t y, int32_t) { return ref::read_2d_fi(i, m, x, y); }},
        {"read_3d_fi", read_3d_fi, image_kind::image_3d, R::float_result,
         [](const ref::image& i, unsigned m, int32_t x, int32_t y, int32_t z) { return ref::read_3d_fi(i, m, x, y, z); }},
        {"read_2d_arr_fi", read_2d_arr_fi, image_kind::image_2d_array, R::float_result,
         [](const ref::image& i, unsigned m, int32_t x, int32_t y, int32_t z) { return ref::read_2d_arr_fi(i, m, x, y, z); }},
        {"read_2d_ii", read_2d_ii, image_kind::image_2d, R::signed_result,
         [](const ref::image& i, unsigned m, int32_t x, int32_t y, int32_t) { return ref::read_2d_ii(i, m, x, y); }},
        {"read_3d_ii", read_3d_ii, image_kind::image_3d, R::signed_result,
         [](const ref::image& i, unsigned m, int32_t x, int32_t y, int32_t z) { return ref::read_3d_ii(i, m, x, y, z); }},
        {"read_2d_arr_ii", read_2d_arr_ii, image_kind::image_2d_array, R::signed_result,
         [](const ref::image& i, unsigned m, int32_t x, int32_t y, int32_t z) { return ref::read_2d_arr_ii(i, m, x, y, z); }},
        {"read_2d_ui", read_2d_ui, image_kind::image_2d, R::unsigned_result,
         [](const ref::image& i, unsigned m, int32_t x, int32_t y, int32_t) { return ref::read_2d_ui(i, m, x, y); }},
        {"read_3d_ui", read_3d_ui, image_kind::image_3d, R::unsigned_result,
         [](const ref::image& i, unsigned m, int32_t x, int32_t y, int32_t z) { return ref::read_3d_ui(i, m, x, y, z); }},
        {"read_2d_arr_ui", read_2d_arr_ui, image_kind::image_2d_array, R::unsigned_result,
         [](const ref::image& i, unsigned m, int32_t x, int32_t y, int32_t z) { return ref::read_2d_arr_ui(i, m, x, y, z); }},
    };
    return blocks;
}

inline vvtest::image_shape shape_of(vvtest::image_kind kind, int w, int h, int d) {
    switch (kind) {
    case vvtest::image_kind::image_3d: return vvtest::image_shape::three_d(w, h, d);
    case vvtest::image_kind::image_2d_array: return vvtest::image_shape::two_d_array(w, h, d);
    // Takes image_2d, the remaining kind in the block tables, and drops d; callers may pass a
    // depth regardless.
    default: return vvtest::image_shape::two_d(w, h);
    }
}

using vvtest::model_of;

// ---- channel values and their conversions, worked out by hand ----------------------------------

struct conversion_case {
    // Stored as a pattern so that NaN rows such as 0x7F800001 are exact and cannot be quieted by
    // passing through float arithmetic.
    uint32_t value_bits;
    // Rounded to nearest with ties to even: 2.5 gives 2, 3.5 gives 4, -1.5 and -2.5 both give -2.
    int32_t as_signed;
    // Truncated toward zero, unlike the signed column, so 2.7 gives 2 here and 3 there. Small
    // negatives wrap: -1.5 becomes -1, stored as 4294967295. Values from 2^31 to just under 2^32
    // survive, as 3e9 does, whereas 2^32 itself, the infinities and NaN give 2147483648.
    uint32_t as_unsigned;
    const char* label;
};

inline const std::vector<conversion_case>& conversion_cases() {
    // The rows sit on the edges where conversions part ways. 2^31 - 128 and 2^32 - 256 are the
    // largest floats below those powers. The value just below 0.5 catches rounding done by adding
    // 0.5 and truncating: that sum rounds to 1.0 in float and would give 1 instead of 0.
    static const std::vector<conversion_case> cases = {
        {bits(2.5f), 2, 2u, "2.5"},
        {bits(3.5f), 4, 3u, "3.5"},
        {bits(-0.5f), 0, 0u, "-0.5"},
        {bits(-1.5f), -2, 4294967295u, "-1.5"},
        {bits(-2.5f), -2, 4294967294u, "-2.5"},
        {bits(2147483520.0f), 2147483520, 2147483520u, "2^31 - 128"},
        {bits(2147483648.0f), 2147483647, 2147483648u, "2^31"},
        {bits(3e9f), 2147483647, 3000000000u, "3e9"},
        {bits(4294967040.0f), 2147483647, 4294967040u, "2^32 - 256"},
        {bits(4294967296.0f), 2147483647, 2147483648u, "2^32"},
        {bits(1e10f), 2147483647, 2500000000u, "1e10"},
        {0x7F800000u, 2147483647, 2147483648u, "+inf"},
        {0xFF800000u, int_min, 2147483648u, "-inf"},
        {bits(-2147483648.0f), int_min, 2147483648u, "-2^31"},
        {bits(-3e9f), int_min, 2147483648u, "-3e9"},
        {0x7FC00000u, int_min, 2147483648u, "quiet NaN"},
        {0x7F800001u, int_min, 2147483648u, "signalling NaN"},
        {0xFFC00000u, int_min, 2147483648u, "negative NaN"},
        {bits(2.7f), 3, 2u, "2.7"},
        {bits(-0.0f), 0, 0u, "-0.0"},
        {bits(0.49999997f), 0, 0u, "just below 0.5"},
        {bits(1e-40f), 0, 0u, "denormal"},
    };
    return cases;
}

// Pixel channel values for randomized tables: the hand-worked ones and plain floats of every size.
inline uint32_t random_channel(std::mt19937& rng) {
    // The first draw picks one of four equally likely sources and later draws pick the value.
    // Adding or removing a draw shifts everything that follows from the same seed.
    const auto& cases = conversion_cases();
    switch (rng() % 4) {
    case 0: return cases[rng() % cases.size()].value_bits;
    case 1: return rng();  // any pattern, NaNs and huge values included
    // Quarter steps from -250 to 250, which are exact in float and often land on .5 ties, where
    // the two conversions differ.
    case 2: return bits(float(int32_t(rng() % 2001) - 1000) * 0.25f);
    // A whole number from -32768 to 32767 scaled by 2^-8 up to 2^31. Magnitudes run from 2^-8 (or
    // zero) to 2^46, far past both integer limits, and the scaling is exact because 16 bits fit a
    // float's significand.
    default: return bits(std::ldexp(float(rng() % 65536) - 32768.0f, int(rng() % 40) - 8));
    }
}

}  // namespace vvint
