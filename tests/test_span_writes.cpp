// Span writes through their table slots: every alignment path of the destination with counts 0
// to 9 and long runs, sources against unreadable pages, the store sequence against the model.
#include <map>

#include "host/cross_build.hpp"
#include "host/guarded.hpp"
#include "support/writes.hpp"

namespace {

using namespace vvwrite;
using vvtest::image_shape;
using vvtest::placement;
using vvtest::test_image;

// Source of a span write in guarded memory. Plain: count 16-byte elements ending exactly at an
// unreadable page (a load past the last element faults). Transposed: R[] and G[] each 16-byte
// aligned and ending at an unreadable page after at most 12 bytes of padding.
struct span_source {
    vvtest::guarded_region elements, red, green;
    const uint8_t* plain = nullptr;
    const float* r = nullptr;
    const float* g = nullptr;

    explicit span_source(size_t count) {
        const size_t n = count == 0 ? 1 : count;
        elements = vvtest::guarded_region(16 * n, placement::flush_back, 0xEE);
        red = vvtest::guarded_region((4 * n + 15) / 16 * 16, placement::flush_back, 0xEE);
        green = vvtest::guarded_region((4 * n + 15) / 16 * 16, placement::flush_back, 0xEE);
        plain = elements.end() - 16 * count;
        r = reinterpret_cast<const float*>(red.data());
        g = reinterpret_cast<const float*>(green.data());
        for (size_t i = 0; i < count; ++i) {
            const uint32_t e[4] = {red_of(i), green_of(i), 0x7FC0BEEFu, 0xFFFFFFFFu};
            std::memcpy(elements.end() - 16 * count + 16 * i, e, 16);
            std::memcpy(red.data() + 4 * i, &e[0], 4);
            std::memcpy(green.data() + 4 * i, &e[1], 4);
        }
    }
    static uint32_t red_of(size_t i) { return bits(float(i) + 0.25f); }
    static uint32_t green_of(size_t i) { return 0xFFC00000u | uint32_t(i); }  // NaN payloads
};

uintptr_t span_write(tier t, layout l, const velvane::image_descriptor* d, uintptr_t x, uintptr_t y,
                     uintptr_t count, const span_source& s, vvtest::call_report* report) {
    uintptr_t result = 0;
    if (l == layout::plain)
        *report = vvtest::call_write_span_plain(entry(t, l, velvane::plain_entry::write_array_2d_fi), d, x, y,
                                                count, s.plain, &result);
    else
        *report = vvtest::call_write_span_transposed(entry(t, l, velvane::transposed_entry::write_array_2d_fi),
                                                     d, x, y, count, s.r, s.g, &result);
    return result;
}

// Rows 0-3 start at 0, 4, 8 and 12 modulo 16 from the block start (pitch 4 mod 16); the block
// start itself depends on the placement. Wide enough for the long runs.
constexpr int span_width = 1040;
image_shape span_shape(placement where) {
    return image_shape::two_d(span_width, 4).with_row_pitch(8 * span_width + 4).placed(where);
}

TEST(SpanWrites, EveryAlignmentPathStoresTheSourceAndReturnsOne) {
    const size_t counts[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 37, 1000, 1003};
    for (size_t count : counts) {
        const span_source source(count);
        std::vector<stored> want;
        for (size_t i = 0; i < count; ++i) want.push_back({int(i), 0, 0, span_source::red_of(i), span_source::green_of(i)});
        for (tier t : vvtest::all_tiers)
            for (layout l : vvtest::all_layouts)
                for (placement where : {placement::flush_front, placement::flush_back}) {
                    test_image img = background_image(span_shape(where));
                    std::map<unsigned, int> residues;
                    for (int y = 0; y < 4; ++y)
                        for (int x : {0, 1}) {
                            const uintptr_t destination = reinterpret_cast<uintptr_t>(img.pixel_address(x, y));
                            ++residues[unsigned(destination % 16)];
                            // The model's store sequence names the pixels stored (each exactly
                            // once) and how; the image must hold exactly those.
                            std::vector<stored> expected;
                            std::vector<int> times(count, 0);
                            for (const ref::span_store& s :
                                 ref::span_write_plan(destination, count, l == layout::transposed))
                                for (size_t k = 0; k < s.bytes / 8; ++k) ++times[s.first_pixel + k];
                            for (size_t i = 0; i < count; ++i) {
                                ASSERT_EQ(times[i], 1) << "model stores pixel " << i;
                                stored p = want[i];
                                p.x += x;
                                p.y = y;
                                expected.push_back(p);
                            }
                            const std::vector<uint8_t> before = img.snapshot();
                            vvtest::call_report report;
                            const uintptr_t result = span_write(t, l, img.descriptor(), uintptr_t(x), uintptr_t(y),
                                                                count, source, &report);
                            SCOPED_TRACE(where_label(t, l) + " count " + std::to_string(count) + " at " +
                                         std::to_string(destination % 16) + " mod 16");
                            EXPECT_EQ(result, 1u);
                            EXPECT_TRUE(report.clean()) << report.describe();
                            EXPECT_TRUE(holds_exactly(img, before, expected));
                        }
                    EXPECT_EQ(residues.size(), 4u) << "destinations 0, 4, 8 and 12 mod 16";
                }
    }
}

// The two layouts and all four destination residues leave the same bytes in the stored pixels.
TEST(SpanWrites, EveryPathLeavesTheSameBytes) {
    const size_t count = 29;
    const span_source source(count);
    std::vector<uint8_t> first;
    for (tier t : vvtest::all_tiers)
        for (layout l : vvtest::all_layouts) {
            test_image img = background_image(span_shape(placement::flush_front));
            for (int y = 0; y < 4; ++y) {
                vvtest::call_report report;
                span_write(t, l, img.descriptor(), 3, uintptr_t(y), count, source, &report);
                const uint8_t* row = img.pixel_address(3, y);
                const std::vector<uint8_t> stored_bytes(row, row + 8 * count);
                if (first.empty()) first = stored_bytes;
                EXPECT_EQ(stored_bytes, first) << where_label(t, l) << " row " << y;
            }
        }
}

TEST(SpanWrites, ZeroCountReadsAndStoresNothing) {
    for (tier t : vvtest::all_tiers)
        for (layout l : vvtest::all_layouts) {
            test_image img = background_image(span_shape(placement::flush_back));
            const std::vector<uint8_t> before = img.snapshot();
            for (int y = 0; y < 4; ++y) {
                uintptr_t result = 0;
                vvtest::call_report report;
                // Null sources: a zero-count write must not touch them.
                if (l == layout::plain)
                    report = vvtest::call_write_span_plain(entry(t, l, velvane::plain_entry::write_array_2d_fi),
                                                           img.descriptor(), 1, uintptr_t(y), 0, nullptr, &result);
                else
                    report = vvtest::call_write_span_transposed(
                        entry(t, l, velvane::transposed_entry::write_array_2d_fi), img.descriptor(), 1, uintptr_t(y), 0,
                        nullptr, nullptr, &result);
                EXPECT_EQ(result, 1u);
                EXPECT_TRUE(report.clean()) << report.describe();
            }
            EXPECT_TRUE(holds_exactly(img, before, {})) << where_label(t, l);
        }
}

// Every path and count above, as the bytes of the stored runs: the same in all tiers and in both
// builds (the cross-build record).
std::vector<uint8_t> span_sequence(tier t) {
    std::vector<uint8_t> bytes;
    for (size_t count : {size_t(0), size_t(3), size_t(7), size_t(9), size_t(64), size_t(1003)}) {
        const span_source source(count);
        for (layout l : vvtest::all_layouts) {
            test_image img = background_image(span_shape(placement::flush_front));
            for (int y = 0; y < 4; ++y)
                for (int x : {0, 1}) {
                    vvtest::call_report report;
                    const uintptr_t result = span_write(t, l, img.descriptor(), uintptr_t(x), uintptr_t(y), count,
                                                        source, &report);
                    bytes.push_back(uint8_t(result));
                    const uint8_t* row = img.pixel_address(0, y);
                    bytes.insert(bytes.end(), row, row + 8 * span_width);
                }
        }
    }
    return bytes;
}

TEST(SpanWrites, TiersAndBuildsStoreTheSameBytes) {
    const std::vector<uint8_t> first = span_sequence(tier::sse3);
    for (tier t : {tier::sse41, tier::avx10}) EXPECT_EQ(span_sequence(t), first) << vvtest::tier_tag(t);
    std::string detail;
    EXPECT_NE(vvtest::cross_build_check("span_writes", first, &detail), vvtest::cross_build_outcome::different)
        << detail;
}

}  // namespace
