// Writes addressed partly or wholly outside the image, on images flush against unreadable pages:
// the pixels inside are stored as usual, the others dropped, and nothing else is touched.
//
// The rule worked out here by hand: a pixel is stored when every coordinate it has lies in
// [0, max_index]. Single, four- and eight-pixel writes take signed 32-bit coordinates, pixel k of
// a run sitting at column x + k; span writes take pointer-sized x, y and count, pixel i at column
// x + i (x signed), so a run is cut at both ends of the row and a row outside stores nothing.
#include <climits>

#include "host/cross_build.hpp"
#include "host/guarded.hpp"
#include "support/writes.hpp"

namespace {

using namespace vvwrite;
using vvtest::image_shape;
using vvtest::placement;
using vvtest::test_image;
namespace te = velvane::transposed_entry;
namespace pe = velvane::plain_entry;

// Each case runs once per placement, so the image lies against an unreadable page on one side and
// then on the other.
constexpr placement both_placements[] = {placement::flush_front, placement::flush_back};

// The wide parameter lets callers test x + k near INT_MAX, but only if they widen x before adding:
// a sum formed in int would overflow before it got here.
bool inside(int64_t v, int size) { return v >= 0 && v < size; }

// Out-of-range values per axis: just outside, far outside, and columns whose byte offset wraps
// to a pixel inside in 32-bit address arithmetic (8 * 2^29 = 2^32).
std::vector<int32_t> outside_values(int size) {
    // Each entry has to be outside for the size passed in, which holds for positive sizes up to
    // 2^29. For size 5 the near misses are -1, 5, 6 and -5. Column 2^29 + 1 has byte offset 2^32 +
    // 8, which 32 bits cut to 8, the offset of column 1.
    return {-1, size, size + 1, -size, INT_MIN, INT_MAX, 1 << 29, (1 << 29) + 1, 1 << 30, -(1 << 29)};
}

// Moves one coordinate at a time outside while the others the image has stay at their last valid
// index, so only the axis under test can be the reason for a drop.
TEST(WriteBounds, SinglePixelWritesDropPixelsOutsideTheImage) {
    const unsigned entries[] = {te::write_2d_fi, te::write_2d_ii, te::write_2d_ui,
                                te::write_3d_fi, te::write_3d_ii, te::write_3d_ui};
    for (tier t : vvtest::all_tiers)
        for (unsigned index : entries)
            for (placement where : both_placements) {
                const bool three_d = index == te::write_3d_fi || index == te::write_3d_ii || index == te::write_3d_ui;
                // The extents differ between axes so that a bound taken from the wrong lane shows:
                // in the 5 x 3 x 2 image, y = 3 checked against the width would count as inside
                // and be stored.
                const image_shape shape = (three_d ? image_shape::three_d(5, 3, 2) : image_shape::two_d(6, 4)).placed(where);
                test_image img = background_image(shape);
                // Descriptor lanes the image kind does not use hold garbage: bounds come from the
                // used lanes only.
                img.set_lane3(INT_MIN, 0x7FC00000u);
                // Lane 2 is spoiled for 2D images only; a 3D write still needs it for the depth.
                if (!three_d) img.set_lane2(-7, 0xFFFFFFFFu);
                const int size[3] = {shape.width, shape.height, shape.depth};
                // The same bits go to all three kinds of entry. The float entries are expected to
                // store them unchanged, the integer ones to store them converted, which is why the
                // expected pixel goes through convert below.
                const uint32_t value[4] = {0x40490FDBu, 0x3F800000u, 0, 0};
                const velvane::table_entry e = entry(t, layout::transposed, index);
                const bool is_fi = index == te::write_2d_fi || index == te::write_3d_fi;
                const bool is_ii = index == te::write_2d_ii || index == te::write_3d_ii;
                const auto convert = [&](uint32_t v) {
                    return is_fi ? v : is_ii ? ref::write_lane_ii(int32_t(v)) : ref::write_lane_ui(v);
                };
                const uint32_t stored_r = convert(value[0]), stored_g = convert(value[1]);
                SCOPED_TRACE(where_label(t, layout::transposed) + " entry " + std::to_string(index));
                for (int axis = 0; axis < (three_d ? 3 : 2); ++axis)
                    for (int32_t v : outside_values(size[axis])) {
                        int32_t coord[4] = {size[0] - 1, size[1] - 1, three_d ? size[2] - 1 : 7, 0};
                        coord[axis] = v;
                        vvtest::under_every_control_state([&](bool) {
                            // The snapshot is taken again for every control state because the
                            // image is shared by all calls in this loop. An empty list of stored
                            // pixels then demands that no byte changed.
                            const std::vector<uint8_t> before = img.snapshot();
                            const vvtest::call_report report = vvtest::call_write1(e, img.descriptor(), value, coord);
                            EXPECT_TRUE(report.clean()) << report.describe();
                            EXPECT_TRUE(holds_exactly(img, before, {})) << "axis " << axis << " at " << v;
                        });
                    }
                // The pixels against the guards are still written.
                for (int corner = 0; corner < 2; ++corner) {
                    // Corner 0 is the first pixel and corner 1 the last, for example (4, 2, 1) in
                    // the 5 x 3 x 2 image. Without this half, an entry that dropped every write
                    // would pass the test.
                    const int32_t c[4] = {corner * (size[0] - 1), corner * (size[1] - 1),
                                          three_d ? corner * (size[2] - 1) : 0, 0};
                    const std::vector<uint8_t> before = img.snapshot();
                    EXPECT_TRUE(vvtest::call_write1(e, img.descriptor(), value, c).clean());
                    EXPECT_TRUE(holds_exactly(img, before, {{c[0], c[1], c[2], stored_r, stored_g}})) << "corner " << corner;
                }
            }
}

// Magnitude identifies the pixel and sign the channel: pixel 2 is (3, -3). A pixel taken from the
// wrong lane, or red and green exchanged, therefore gives a different stored value.
uint32_t run_r(int k) { return bits(float(k + 1)); }
uint32_t run_g(int k) { return bits(-float(k + 1)); }

// Values of a four- or eight-pixel write for pixels 0 ... n - 1, in the layout's form.
std::vector<uint32_t> run_values(layout l, int n) {
    // Expects n to be 4 or 8, with four lanes per pixel. Lanes not set below keep the filler,
    // which matches no expected red or green, so storing one of them is noticed.
    std::vector<uint32_t> v(n == 4 ? 16 : 32, 0x7FC0DEADu);
    for (int k = 0; k < n; ++k) {
        if (l == layout::transposed) {
            // All reds come first, then all greens: pixel 2 has its green in lane 6 of a
            // four-pixel write and in lane 10 of an eight-pixel one.
            v[k] = run_r(k);
            v[n + k] = run_g(k);
        } else if (n == 4) {
            v[4 * k] = run_r(k);
            v[4 * k + 1] = run_g(k);
        } else {
            // Each group of eight lanes holds pixel k in its low half and pixel k + 4 in its high
            // half. Pixel 1 starts at lane 8 and pixel 5 at lane 8 + 4 = 12.
            v[8 * (k % 4) + 4 * (k / 4)] = run_r(k);
            v[8 * (k % 4) + 4 * (k / 4) + 1] = run_g(k);
        }
    }
    return v;
}

TEST(WriteBounds, FourAndEightPixelWritesKeepTheInsidePartOfARun) {
    // A width of 7 means an eight-pixel run never fits whole: from x = 0 it loses its last pixel,
    // from x = -1 its first.
    const int width = 7, height = 3;
    std::vector<int32_t> xs;
    // Slides the run from wholly left of the row to wholly right of it, through each partial
    // overlap. At x = -9 even an eight-pixel run ends at column -2.
    for (int x = -9; x <= width + 1; ++x) xs.push_back(x);
    // These starts put the numeric limits inside a run. From INT_MAX - 6, pixel 7 would be column
    // 2^31, which a signed 32-bit sum cannot hold; from 2^29 - 2, pixel 2 reaches the column whose
    // byte offset wraps to 0.
    for (int32_t x : {INT_MAX - 6, INT_MAX - 2, INT_MAX, INT_MIN, INT_MIN + 3, 1 << 29, (1 << 29) - 2}) xs.push_back(x);
    for (tier t : vvtest::all_tiers)
        for (layout l : vvtest::all_layouts)
            for (int n : {4, 8})
                for (placement where : both_placements) {
                    test_image img = background_image(image_shape::two_d(width, height).placed(where));
                    const std::vector<uint32_t> values = run_values(l, n);
                    // The plain and transposed tables are indexed by separate constants, so the
                    // index has to be chosen for the same layout that is passed to entry.
                    const unsigned index = n == 4 ? (l == layout::plain ? pe::write4_2d_fi : te::write4_2d_fi)
                                                  : (l == layout::plain ? pe::write8_2d_fi : te::write8_2d_fi);
                    const velvane::table_entry e = entry(t, l, index);
                    for (int32_t y : {0, height - 1, -1, height, INT_MIN, 1 << 29})
                        for (int32_t x : xs) {
                            const int32_t coord[4] = {x, y, 0, 0};
                            std::vector<stored> expected;
                            // A cut run keeps the values of its surviving pixels and does not
                            // restart at pixel 0: four pixels from x = -3 leave only k = 3, so
                            // column 0 receives (4, -4). The plain int sum x + k is formed only
                            // after the 64-bit check has passed, so it cannot overflow.
                            for (int k = 0; k < n; ++k)
                                if (inside(int64_t(x) + k, width) && inside(y, height))
                                    expected.push_back({x + k, y, 0, run_r(k), run_g(k)});
                            SCOPED_TRACE(where_label(t, l) + " write" + std::to_string(n) + " at (" +
                                         std::to_string(x) + ", " + std::to_string(y) + ")");
                            vvtest::under_every_control_state([&](bool values_defined) {
                                const std::vector<uint8_t> before = img.snapshot();
                                const vvtest::call_report report =
                                    n == 4 ? vvtest::call_write4(e, img.descriptor(), values.data(), coord)
                                           : vvtest::call_write8(e, is_avx(t), img.descriptor(), values.data(), coord);
                                EXPECT_TRUE(report.clean()) << report.describe();
                                EXPECT_TRUE(holds(values_defined, img, before, expected));
                            });
                        }
                }
}

TEST(WriteBounds, SpanWritesKeepTheInsidePartOfARun) {
    const int width = 13, height = 2;
    const uintptr_t top = ~uintptr_t(0);
    // Read as signed, top is column -1 and top - 2 is column -3, while top / 2 + 1 is the most
    // negative value the type holds.
    const uintptr_t xs[] = {0, 1, 5, width - 3, width - 1, width, width + 5, top, top - 2, uintptr_t(1) << 29,
                            top / 2 + 1};
    const uintptr_t ys[] = {0, height - 1, height, top, uintptr_t(1) << 29, top / 2 + 1};
    // The huge counts test how the end of the run is found. With x = 5 and count = top, x + count
    // wraps to 4, yet columns 5 to 12 must still be stored.
    const uintptr_t counts[] = {0, 1, 3, 4, 9, width, width + 7, top / 16, top};
    // Source element i belongs to pixel i, so a run starting left of the row reads past its first
    // `width` elements; the plain ones end at an unreadable page.
    constexpr int source_size = 32;
    // Four floats per element, 512 bytes in all. A run starting at column -3 reaches the last
    // column, 12, with element 15, well within the 32 provided.
    vvtest::guarded_region elements(16 * source_size, placement::flush_back);
    alignas(16) float r[source_size], g[source_size];
    for (int i = 0; i < source_size; ++i) {
        // Red and green both depend on i, so a run that reads from the wrong element shows up. The
        // two 9.0 lanes of a plain element belong in no pixel.
        r[i] = float(i) + 0.5f;
        g[i] = -float(i);
        const float e[4] = {r[i], g[i], 9.0f, 9.0f};
        std::memcpy(elements.data() + 16 * i, e, 16);
    }
    for (tier t : vvtest::all_tiers)
        for (layout l : vvtest::all_layouts)
            for (placement where : both_placements) {
                test_image img = background_image(image_shape::two_d(width, height).placed(where));
                for (uintptr_t y : ys)
                    for (uintptr_t x : xs)
                        for (uintptr_t count : counts) {
                            const intptr_t first = intptr_t(x);
                            // A run reaching into the row from far to its left would need a
                            // source of that many elements.
                            if (first < -source_size + width && uintptr_t(-first) < count) continue;
                            std::vector<stored> expected;
                            // The comparison is unsigned, so row top counts as a huge number and
                            // fails it; a signed one would see -1 and accept it as below the
                            // height.
                            if (y < uintptr_t(height))
                                for (intptr_t column = first < 0 ? 0 : first; column < width; ++column) {
                                    // Source index and column differ by the start: for x = -3,
                                    // column 0 takes element 3. A count of 3 thus ends the loop
                                    // before anything is expected, and a count of 4 leaves one
                                    // pixel.
                                    const uintptr_t i = uintptr_t(column - first);
                                    if (i >= count) break;
                                    expected.push_back({int(column), int(y), 0, bits(r[i]), bits(g[i])});
                                }
                            SCOPED_TRACE(where_label(t, l) + " x " + std::to_string(x) + " y " + std::to_string(y) +
                                         " count " + std::to_string(count));
                            vvtest::under_every_control_state([&](bool values_defined) {
                                const std::vector<uint8_t> before = img.snapshot();
                                // Starts at 0 so that the 1 checked below has to come from the
                                // call. That 1 is also required when nothing is stored, as with
                                // count 0 or a row outside.
                                uintptr_t result = 0;
                                const vvtest::call_report report =
                                    l == layout::plain
                                        ? vvtest::call_write_span_plain(entry(t, l, pe::write_array_2d_fi),
                                                                        img.descriptor(), x, y, count, elements.data(),
                                                                        &result)
                                        : vvtest::call_write_span_transposed(entry(t, l, te::write_array_2d_fi),
                                                                             img.descriptor(), x, y, count, r, g,
                                                                             &result);
                                EXPECT_EQ(result, 1u);
                                EXPECT_TRUE(report.clean()) << report.describe();
                                EXPECT_TRUE(holds(values_defined, img, before, expected));
                            });
                        }
            }
}

// Runs cut at the edges leave the same image in every tier and in both builds.
TEST(WriteBounds, TiersAndBuildsKeepTheSamePixels) {
    // Every tier starts from a fresh background and makes the same calls in the same order. The
    // order matters, since runs overlap and a later one replaces pixels of an earlier one.
    const auto sequence = [](tier t) {
        test_image img = background_image(image_shape::two_d(7, 3));
        const std::vector<uint32_t> four = run_values(layout::transposed, 4), eight = run_values(layout::plain, 8);
        // From x = -3 the four-pixel write keeps one pixel and the eight-pixel write five, in
        // columns 0 to 4. Row 3 lies just below the image and must contribute nothing.
        for (int32_t x : {-3, -1, 5, 6, INT_MAX - 5})
            for (int32_t y : {0, 2, 3}) {
                const int32_t c[4] = {x, y, 0, 0};
                vvtest::call_write4(entry(t, layout::transposed, te::write4_2d_fi), img.descriptor(), four.data(), c);
                vvtest::call_write8(entry(t, layout::plain, pe::write8_2d_fi), is_avx(t), img.descriptor(), eight.data(), c);
            }
        alignas(16) float r[8] = {1, 2, 3, 4, 5, 6, 7, 8}, g[8] = {-1, -2, -3, -4, -5, -6, -7, -8};
        uintptr_t result = 0;
        // The spans go to row 1, which the loop above leaves alone. From x = 2, elements 0 to 4
        // fit; x = 7 stores nothing; the start at -1 skips element 0 and puts elements 1 to 7 in
        // columns 0 to 6.
        for (uintptr_t x : {uintptr_t(2), uintptr_t(6), uintptr_t(7), ~uintptr_t(0)})
            vvtest::call_write_span_transposed(entry(t, layout::transposed, te::write_array_2d_fi), img.descriptor(), x,
                                               1, 8, r, g, &result);
        return img.snapshot();
    };
    // One tier's bytes serve as the reference for the others here and for the cross-build check,
    // where any outcome except different passes.
    const std::vector<uint8_t> first = sequence(tier::sse3);
    for (tier t : {tier::sse41, tier::avx10}) EXPECT_EQ(sequence(t), first) << vvtest::tier_tag(t);
    std::string detail;
    EXPECT_NE(vvtest::cross_build_check("write_bounds", first, &detail), vvtest::cross_build_outcome::different)
        << detail;
}

#if defined(__i386__)
// The 32-bit build uses the low words of the pitches only.
TEST(WriteBounds, PitchHighWordsChangeNothingInThe32BitBuild) {
    for (tier t : vvtest::all_tiers) {
        test_image img = background_image(image_shape::three_d(9, 3, 2));
        // Has to come before the writes, so that each address below is computed with the altered
        // descriptor.
        img.set_pitch_high_words(0x00010001u);
        const uint32_t value[4] = {bits(2.5f), bits(-4.0f), 0, 0};
        // The last pixel of the image, with y and z both nonzero, so that the row and the slice
        // offset both enter its address.
        const int32_t c3[4] = {8, 2, 1, 0};
        std::vector<uint8_t> before = img.snapshot();
        EXPECT_TRUE(vvtest::call_write1(entry(t, layout::transposed, te::write_3d_fi), img.descriptor(), value, c3).clean());
        EXPECT_TRUE(holds_exactly(img, before, {{8, 2, 1, value[0], value[1]}})) << vvtest::tier_tag(t);

        const std::vector<uint32_t> eight = run_values(layout::transposed, 8);
        // Pixels 1 to 8 just fit the width of 9, so the whole run is expected, in slice 0 of the
        // 3D image.
        const int32_t c8[4] = {1, 2, 0, 0};
        // A new snapshot is needed because the single pixel stored above is now part of the image.
        before = img.snapshot();
        EXPECT_TRUE(vvtest::call_write8(entry(t, layout::transposed, te::write8_2d_fi), is_avx(t), img.descriptor(),
                                        eight.data(), c8).clean());
        std::vector<stored> run;
        for (int k = 0; k < 8; ++k) run.push_back({1 + k, 2, 0, run_r(k), run_g(k)});
        EXPECT_TRUE(holds_exactly(img, before, run)) << vvtest::tier_tag(t);

        alignas(16) float r[4] = {1, 2, 3, 4}, g[4] = {5, 6, 7, 8};
        uintptr_t result = 0;
        before = img.snapshot();
        EXPECT_TRUE(vvtest::call_write_span_transposed(entry(t, layout::transposed, te::write_array_2d_fi),
                                                       img.descriptor(), 4, 1, 4, r, g, &result).clean());
        std::vector<stored> span;
        // Columns 4 to 7 of row 1 lie inside, so element i goes to column 4 + i with nothing cut.
        for (int i = 0; i < 4; ++i) span.push_back({4 + i, 1, 0, bits(r[i]), bits(g[i])});
        EXPECT_TRUE(holds_exactly(img, before, span)) << vvtest::tier_tag(t);
    }
}
#endif

}  // namespace
