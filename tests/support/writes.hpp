// Shared by the write tests: entry lookup, bit-pattern helpers and a check that an image holds
// exactly its old bytes plus the pixels a write was expected to store.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "host/library.hpp"
#include "host/test_image.hpp"
#include "host/write_calls.hpp"
#include "reference/model.hpp"

namespace vvwrite {

using vvtest::layout;
using vvtest::tier;

inline velvane::table_entry entry(tier t, layout l, unsigned index) {
    return vvtest::loaded_library::get().entry(t, l, index);
}
inline bool is_avx(tier t) { return t == tier::avx10; }

inline uint32_t bits(float v) { return ref::bits_of(v); }

// A pixel expected at (x, y, z) after the write.
struct stored {
    int x, y, z;
    uint32_t r, g;
};

// Every byte of the image's block (padding included) equals `before`, except the pixels listed.
inline ::testing::AssertionResult holds_exactly(const vvtest::test_image& img,
                                                const std::vector<uint8_t>& before,
                                                const std::vector<stored>& pixels) {
    std::vector<uint8_t> expected = before;
    const uint8_t* base = img.memory().data();
    for (const stored& p : pixels) {
        const size_t offset = size_t(img.pixel_address(p.x, p.y, p.z) - base);
        std::memcpy(&expected[offset], &p.r, 4);
        std::memcpy(&expected[offset + 4], &p.g, 4);
    }
    const std::vector<uint8_t> actual = img.snapshot();
    if (actual == expected) return ::testing::AssertionSuccess();
    size_t i = 0;
    while (i < actual.size() && actual[i] == expected[i]) ++i;
    char text[160];
    std::snprintf(text, sizeof text, "byte %zu of the pixel block (pixel %zu of its row run): 0x%02X, expected 0x%02X",
                  i, i / 8, unsigned(actual[i]), unsigned(expected[i]));
    return ::testing::AssertionFailure() << text;
}

// Every byte of the image's block equals `before` except, possibly, the pixels listed: for writes
// made under a rounding mode other than the default, where the stored values are not checked.
inline ::testing::AssertionResult stores_only_at(const vvtest::test_image& img, const std::vector<uint8_t>& before,
                                                 const std::vector<stored>& pixels) {
    std::vector<uint8_t> expected = before;
    const std::vector<uint8_t> actual = img.snapshot();
    const uint8_t* base = img.memory().data();
    for (const stored& p : pixels) {
        const size_t offset = size_t(img.pixel_address(p.x, p.y, p.z) - base);
        std::memcpy(&expected[offset], &actual[offset], 8);
    }
    if (actual == expected) return ::testing::AssertionSuccess();
    size_t i = 0;
    while (i < actual.size() && actual[i] == expected[i]) ++i;
    return ::testing::AssertionFailure() << "byte " << i << " of the pixel block changed outside the pixels written";
}
inline ::testing::AssertionResult holds(bool values_defined, const vvtest::test_image& img,
                                        const std::vector<uint8_t>& before, const std::vector<stored>& pixels) {
    return values_defined ? holds_exactly(img, before, pixels) : stores_only_at(img, before, pixels);
}

// A recognisable pixel pattern that no write in these tests stores.
inline vvtest::pixel_bits background(int x, int y, int z) {
    return {0x7FB00000u | uint32_t(z << 16 | y << 8 | x), 0xFFB00000u | uint32_t(z << 16 | y << 8 | x)};
}
inline vvtest::test_image background_image(const vvtest::image_shape& shape) {
    return vvtest::test_image::from_bits(shape, background);
}

inline std::string where(tier t, const char* what) {
    return std::string(vvtest::tier_tag(t)) + " " + what;
}
inline std::string where_label(tier t, layout l) { return where(t, vvtest::layout_name(l)); }

}  // namespace vvwrite
