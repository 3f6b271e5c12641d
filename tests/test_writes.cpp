// Single-, four- and eight-pixel writes, the pixel conversion entry and the eight-wide span write
// entries, through their table slots in every tier, each call checked against the convention.
#include <climits>

#include "host/cross_build.hpp"
#include "host/guarded.hpp"
#include "support/writes.hpp"

namespace {

using namespace vvwrite;
using vvtest::image_shape;
using vvtest::test_image;
namespace te = velvane::transposed_entry;
namespace pe = velvane::plain_entry;

enum class kind { fi, ii, ui };

struct single_entry {
    const char* name;
    unsigned index;
    kind value_kind;
    bool three_d;
};
constexpr single_entry single_entries[] = {
    {"write_2d_fi", te::write_2d_fi, kind::fi, false}, {"write_3d_fi", te::write_3d_fi, kind::fi, true},
    {"write_2d_ii", te::write_2d_ii, kind::ii, false}, {"write_3d_ii", te::write_3d_ii, kind::ii, true},
    {"write_2d_ui", te::write_2d_ui, kind::ui, false}, {"write_3d_ui", te::write_3d_ui, kind::ui, true},
};

// Lane values of each kind, chosen at the conversions' edges: NaN payloads, signed zero,
// infinities, denormals; exactness limits and ties of the integer conversions.
const std::vector<uint32_t> float_lanes = {
    0x3FC00000u, 0xC0000000u, 0x80000000u, 0x00000000u, 0x7F800000u, 0xFF800000u,
    0x7FC12345u, 0x7F812345u, 0xFFC00001u, 0x00000001u, 0x807FFFFFu, 0xFFFFFFFFu,
};
const std::vector<uint32_t> signed_lanes = {
    0u, 1u, 0xFFFFFFFFu /* -1 */, 16777216u, 16777217u, uint32_t(-16777217), 0x7FFFFFFFu,
    0x80000000u, 33554435u /* 2^25 + 3 -> 2^25 + 4 */, 33554434u /* 2^25 + 2: tie */,
    123456789u, uint32_t(-123456789),
};
const std::vector<uint32_t> unsigned_lanes = {
    0u, 1u, 0xFFFFu, 0x10000u, 0x10001u, 16777217u, 0x80000000u, 0x80000080u, 0x80000081u,
    0x80000180u, 0xFFFFFFFFu, 0xFFFF0000u, 0x00FFFFFFu, 0xFFFFFF7Fu, 0xFFFFFF80u,
};

const std::vector<uint32_t>& lanes_of(kind k) {
    return k == kind::fi ? float_lanes : k == kind::ii ? signed_lanes : unsigned_lanes;
}

ref::stored_pixel model_value(kind k, const uint32_t value[4]) {
    if (k == kind::fi) return ref::write_value_fi(value);
    if (k == kind::ii) {
        int32_t v[4];
        std::memcpy(v, value, 16);
        return ref::write_value_ii(v);
    }
    return ref::write_value_ui(value);
}

// Garbage for the lanes every write ignores: B and A of a value, lane 3 (and lane 2 in 2D) of a
// coordinate.
constexpr uint32_t ignored_b = 0x7FC0DEADu, ignored_a = 0x80000000u;
constexpr int32_t ignored_lane2 = INT_MIN, ignored_lane3 = -1;

TEST(SinglePixelWrites, StoreTheConvertedValueAndNothingElse) {
    const int positions[][3] = {{0, 0, 0}, {4, 3, 2}, {2, 1, 1}, {4, 0, 0}, {0, 3, 2}};
    for (tier t : vvtest::all_tiers)
        for (const single_entry& e : single_entries) {
            const image_shape shape = e.three_d ? image_shape::three_d(5, 4, 3) : image_shape::two_d(5, 4);
            test_image img = background_image(shape);
            const auto& lanes = lanes_of(e.value_kind);
            for (size_t i = 0; i < lanes.size(); ++i) {
                const int* p = positions[i % 5];
                const int z = e.three_d ? p[2] : 0;
                const uint32_t value[4] = {lanes[i], lanes[(i + 1) % lanes.size()], ignored_b, ignored_a};
                const int32_t coord[4] = {p[0], p[1], e.three_d ? z : ignored_lane2, ignored_lane3};
                const std::vector<uint8_t> before = img.snapshot();
                const vvtest::call_report report =
                    vvtest::call_write1(entry(t, layout::transposed, e.index), img.descriptor(), value, coord);
                const ref::stored_pixel want = model_value(e.value_kind, value);
                SCOPED_TRACE(where(t, e.name) + " value " + std::to_string(i));
                EXPECT_TRUE(report.clean()) << report.describe();
                EXPECT_TRUE(holds_exactly(img, before, {{p[0], p[1], z, want.r, want.g}}));
            }
        }
}

// The conversions' rounding worked out by hand (no model involved).
TEST(SinglePixelWrites, HandWorkedConversions) {
    struct hand_case {
        kind value_kind;
        uint32_t in;
        uint32_t stored;
    };
    const hand_case cases[] = {
        {kind::fi, 0x7FC12345u, 0x7FC12345u},             // NaN payload kept
        {kind::fi, 0x80000000u, 0x80000000u},             // -0.0 kept
        {kind::ii, 16777217u, 0x4B800000u},               // 2^24 + 1 -> 2^24
        {kind::ii, 0x80000000u, 0xCF000000u},             // -2^31
        {kind::ii, 0x7FFFFFFFu, 0x4F000000u},             // 2^31 - 1 -> 2^31
        {kind::ii, 33554434u, 0x4C000000u},               // 2^25 + 2: tie to even -> 2^25
        {kind::ii, uint32_t(-3), 0xC0400000u},            // -3.0
        {kind::ui, 0xFFFFFFFFu, 0x4F800000u},             // 2^32
        {kind::ui, 0x80000000u, 0x4F000000u},             // 2^31
        {kind::ui, 16777217u, 0x4B800000u},               // 2^24 + 1 -> 2^24
        {kind::ui, 65537u, 0x47800080u},                  // 2^16 + 1 exactly
        {kind::ui, 0x80000080u, 0x4F000000u},             // 2^31 + 128 -> 2^31 (tie to even)
        {kind::ui, 0x80000081u, 0x4F000001u},             // 2^31 + 129 -> 2^31 + 256
        {kind::ui, 0x80000180u, 0x4F000002u},             // 2^31 + 384 -> 2^31 + 512 (tie to even)
    };
    for (tier t : vvtest::all_tiers)
        for (const hand_case& c : cases) {
            const unsigned index = c.value_kind == kind::fi ? te::write_2d_fi
                                   : c.value_kind == kind::ii ? te::write_2d_ii
                                                              : te::write_2d_ui;
            test_image img = background_image(image_shape::two_d(2, 2));
            const uint32_t value[4] = {c.in, c.in, ignored_b, ignored_a};
            const int32_t coord[4] = {1, 1, ignored_lane2, ignored_lane3};
            const std::vector<uint8_t> before = img.snapshot();
            EXPECT_TRUE(vvtest::call_write1(entry(t, layout::transposed, index), img.descriptor(), value, coord).clean());
            EXPECT_TRUE(holds_exactly(img, before, {{1, 1, 0, c.stored, c.stored}}))
                << where(t, "input ") << std::hex << c.in;
        }
}

// The unsigned writes read their two constants from block B; the test image sets only the
// entries kernels read and fills the rest with NaN bytes, so a wrong entry shows in the result.
TEST(SinglePixelWrites, UnsignedWritesUseOnlyTheirConstantEntries) {
    for (tier t : vvtest::all_tiers) {
        test_image img = background_image(image_shape::three_d(3, 3, 3));
        const uint32_t value[4] = {0xDEADBEEFu, 0x0001FFFFu, ignored_b, ignored_a};
        const int32_t coord[4] = {2, 2, 2, ignored_lane3};
        const std::vector<uint8_t> before = img.snapshot();
        EXPECT_TRUE(vvtest::call_write1(entry(t, layout::transposed, te::write_3d_ui), img.descriptor(), value, coord).clean());
        // 0xDEADBEEF = 3735928559 -> 3735928576 (0x4F5EADBF); 0x1FFFF = 131071 exactly.
        EXPECT_TRUE(holds_exactly(img, before, {{2, 2, 2, 0x4F5EADBFu, bits(131071.0f)}})) << vvtest::tier_tag(t);
    }
}

TEST(ConvertPixel, StoresLanesZeroAndOneBitForBit) {
    // The value ends at an unreadable page and sits at 4 mod 16; the pixel is guarded on both
    // sides in turn, so a load or store of one byte too many faults.
    vvtest::guarded_region value_memory(20, vvtest::placement::flush_back);
    uint32_t* value = reinterpret_cast<uint32_t*>(value_memory.data() + 4);
    const uint32_t cases[][4] = {
        {bits(1.5f), bits(-2.0f), bits(7.0f), bits(9.0f)},
        {0x7FC12345u, 0xFF812345u, 0xFFFFFFFFu, 0u},
        {0x80000000u, 0x00000001u, 0x7F800000u, 0xFF800000u},
    };
    for (tier t : vvtest::all_tiers)
        for (vvtest::placement place : {vvtest::placement::flush_front, vvtest::placement::flush_back})
            for (const auto& c : cases) {
                vvtest::guarded_region pixel(8, place, 0xA5);
                std::memset(pixel.data(), 0xA5, 8);
                std::memcpy(value, c, 16);
                const vvtest::call_report report =
                    vvtest::call_convert_pixel(entry(t, layout::transposed, te::convert_pixel), value, pixel.data());
                EXPECT_TRUE(report.clean()) << report.describe();
                const ref::stored_pixel want = ref::convert_pixel(c);
                uint32_t got[2];
                std::memcpy(got, pixel.data(), 8);
                EXPECT_EQ(got[0], want.r) << vvtest::tier_tag(t);
                EXPECT_EQ(got[1], want.g) << vvtest::tier_tag(t);
                EXPECT_EQ(std::memcmp(value, c, 16), 0) << "the value is read-only";
            }
    // The worked example: (1.5, -2.0, 7.0, 9.0) -> (1.5, -2.0).
    const ref::stored_pixel example = ref::convert_pixel(cases[0]);
    EXPECT_EQ(example.r, bits(1.5f));
    EXPECT_EQ(example.g, bits(-2.0f));
}

// ---- four- and eight-pixel writes -------------------------------------------------------------

// Distinct bits per pixel and channel; B and A lanes carry NaN garbage.
uint32_t run_r(int k) { return bits(float(100 + k)); }
uint32_t run_g(int k) { return 0x7FC00000u | uint32_t(k + 1); }  // NaN payloads survive too

// Values of a four-pixel write in the layout's form (values64 = four 16-byte vectors).
void four_values(layout l, int first, uint32_t out[16]) {
    for (int k = 0; k < 4; ++k) {
        if (l == layout::plain) {
            out[4 * k] = run_r(first + k);
            out[4 * k + 1] = run_g(first + k);
            out[4 * k + 2] = ignored_b;
            out[4 * k + 3] = ignored_a;
        } else {
            out[k] = run_r(first + k);
            out[4 + k] = run_g(first + k);
            out[8 + k] = ignored_b;
            out[12 + k] = ignored_a;
        }
    }
}

// Values of an eight-pixel write (values128 = four 256-bit values, low half first). Plain: value
// k holds pixel k low and pixel k + 4 high; transposed: R[8], G[8], B[8], A[8].
void eight_values(layout l, uint32_t out[32]) {
    for (int k = 0; k < 8; ++k) {
        if (l == layout::plain) {
            uint32_t* half = out + 8 * (k % 4) + 4 * (k / 4);
            half[0] = run_r(k);
            half[1] = run_g(k);
            half[2] = ignored_b;
            half[3] = ignored_a;
        } else {
            out[k] = run_r(k);
            out[8 + k] = run_g(k);
            out[16 + k] = ignored_b;
            out[24 + k] = ignored_a;
        }
    }
}

std::vector<stored> run_pixels(int x, int y, int n) {
    std::vector<stored> p;
    for (int k = 0; k < n; ++k) p.push_back({x + k, y, 0, run_r(k), run_g(k)});
    return p;
}

TEST(FourPixelWrites, StoreFourConsecutivePixels) {
    for (tier t : vvtest::all_tiers)
        for (layout l : vvtest::all_layouts) {
            const unsigned index = l == layout::plain ? pe::write4_2d_fi : te::write4_2d_fi;
            // Width 9: x = 5 is the last run that fits; odd x stores at 8 mod 16.
            for (int x : {0, 1, 2, 5})
                for (int y : {0, 2}) {
                    test_image img = background_image(image_shape::two_d(9, 3));
                    uint32_t values[16];
                    four_values(l, 0, values);
                    const int32_t coord[4] = {x, y, ignored_lane2, ignored_lane3};
                    const std::vector<uint8_t> before = img.snapshot();
                    const vvtest::call_report report =
                        vvtest::call_write4(entry(t, l, index), img.descriptor(), values, coord);
                    SCOPED_TRACE(where(t, vvtest::layout_name(l)) + " x " + std::to_string(x) + " y " + std::to_string(y));
                    EXPECT_TRUE(report.clean()) << report.describe();
                    EXPECT_TRUE(holds_exactly(img, before, run_pixels(x, y, 4)));
                }
        }
}

TEST(EightPixelWrites, StoreEightConsecutivePixelsFromBothHalves) {
    for (tier t : vvtest::all_tiers)
        for (layout l : vvtest::all_layouts) {
            const unsigned index = l == layout::plain ? pe::write8_2d_fi : te::write8_2d_fi;
            for (int x : {0, 1, 3})  // width 11: x = 3 is the last run that fits
                for (int y : {0, 1}) {
                    test_image img = background_image(image_shape::two_d(11, 2));
                    uint32_t values[32];
                    eight_values(l, values);
                    const int32_t coord[4] = {x, y, ignored_lane2, ignored_lane3};
                    const std::vector<uint8_t> before = img.snapshot();
                    const vvtest::call_report report =
                        vvtest::call_write8(entry(t, l, index), is_avx(t), img.descriptor(), values, coord);
                    SCOPED_TRACE(where(t, vvtest::layout_name(l)) + " x " + std::to_string(x) + " y " + std::to_string(y));
                    EXPECT_TRUE(report.clean()) << report.describe();
                    EXPECT_TRUE(holds_exactly(img, before, run_pixels(x, y, 8)));
                    // Pixel 4 (the high half of value 0, or lane 4) lands 32 bytes after pixel 0.
                    uint32_t pixel4[2];
                    std::memcpy(pixel4, img.pixel_address(x, y) + 32, 8);
                    EXPECT_EQ(pixel4[0], run_r(4));
                    EXPECT_EQ(pixel4[1], run_g(4));
                }
        }
}

// ---- eight-wide span write entries ----------------------------------------------------------

TEST(EightWideSpanWriteEntries, ReturnOneAndStoreNothing) {
    const auto& lib = vvtest::loaded_library::get();
    for (tier t : vvtest::all_tiers) {
        const std::string plain_name = std::string("__write8_array_2d_fi_clamp_none_velvane_") + vvtest::tier_tag(t);
        const void* plain = lib.symbol_address(plain_name);
        ASSERT_NE(plain, nullptr) << plain_name;
        const velvane::table_entry entries[] = {entry(t, layout::transposed, te::write8_array_2d_fi),
                                                reinterpret_cast<velvane::table_entry>(const_cast<void*>(plain))};
        EXPECT_NE(lib.symbol_name(reinterpret_cast<const void*>(entries[0])), plain_name);
        for (velvane::table_entry e : entries) {
            uintptr_t result = 0;
            vvtest::call_report report = vvtest::call_write8_array(e, &result);
            EXPECT_TRUE(report.clean()) << report.describe();
            EXPECT_EQ(result, 1u);
            // Handed a span write's arguments, it still stores nothing.
            test_image img = background_image(image_shape::two_d(8, 1));
            alignas(16) float source[4 * 8] = {};
            const std::vector<uint8_t> before = img.snapshot();
            result = 0;
            report = vvtest::call_write_span_plain(e, img.descriptor(), 0, 0, 8, source, &result);
            EXPECT_TRUE(report.clean()) << report.describe();
            EXPECT_EQ(result, 1u);
            EXPECT_TRUE(holds_exactly(img, before, {}));
        }
    }
}

// ---- tiers and builds agree -------------------------------------------------------------------

// One fixed sequence of every pixel write, each call keeping to its convention; its image bytes
// must match across tiers here and across the two builds through the cross-build record.
std::vector<uint8_t> write_sequence(tier t) {
    test_image img = background_image(image_shape::three_d(12, 4, 2));
    std::vector<uint8_t> bytes;
    auto keep = [&] {
        const std::vector<uint8_t> s = img.snapshot();
        bytes.insert(bytes.end(), s.begin(), s.end());
    };
    auto check = [&](const vvtest::call_report& report, const std::string& what) {
        EXPECT_TRUE(report.clean()) << where(t, what.c_str()) << ": " << report.describe();
    };
    for (const single_entry& e : single_entries) {
        const auto& lanes = lanes_of(e.value_kind);
        for (size_t i = 0; i < lanes.size(); ++i) {
            const uint32_t value[4] = {lanes[i], lanes[lanes.size() - 1 - i], ignored_b, ignored_a};
            const int32_t coord[4] = {int32_t(i % 12), int32_t(i % 4), int32_t(i % 2), ignored_lane3};
            check(vvtest::call_write1(entry(t, layout::transposed, e.index), img.descriptor(), value, coord),
                  e.name);
        }
        keep();
    }
    for (layout l : vvtest::all_layouts) {
        uint32_t four[16], eight[32];
        four_values(l, 0, four);
        eight_values(l, eight);
        const int32_t c4[4] = {3, 1, 0, 0}, c8[4] = {4, 2, 0, 0};
        const std::string label = vvtest::layout_name(l);
        check(vvtest::call_write4(entry(t, l, l == layout::plain ? pe::write4_2d_fi : te::write4_2d_fi),
                                  img.descriptor(), four, c4),
              label + " write4");
        check(vvtest::call_write8(entry(t, l, l == layout::plain ? pe::write8_2d_fi : te::write8_2d_fi), is_avx(t),
                                  img.descriptor(), eight, c8),
              label + " write8");
        keep();
    }
    return bytes;
}

TEST(PixelWrites, TiersAndBuildsStoreTheSameBytes) {
    const std::vector<uint8_t> first = write_sequence(tier::sse3);
    for (tier t : {tier::sse41, tier::avx10}) EXPECT_EQ(write_sequence(t), first) << vvtest::tier_tag(t);
    std::string detail;
    const auto outcome = vvtest::cross_build_check("pixel_writes", first, &detail);
    EXPECT_NE(outcome, vvtest::cross_build_outcome::different) << detail;
}

}  // namespace
