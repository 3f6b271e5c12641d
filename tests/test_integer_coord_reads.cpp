// Integer-coordinate single-sample reads (fi, ii, ui of 2D images, 3D images and 2D arrays) through
// their table slots: the edge rules at the extremes of int32, the array layer rule, clamp_none
// kept inside the image for any coordinate, the border reading nothing but max_index, ignored
// lanes and fields, the model on randomized tables, tiers and builds.
#include "support/integer_reads.hpp"

namespace {

using namespace vvint;

// R = 100z + 10y + x + 1 and G = -R: every pixel tells where it was read.
velvane::pixel counting(int x, int y, int z) {
    // R starts at 1, so no pixel looks like the all-zero border. The values are small whole
    // numbers, exact as floats and unchanged by any rounding on the way to an integer.
    const float r = float(100 * z + 10 * y + x + 1);
    return {r, -r};
}

// The lanes a read of pixel (x, y, z) must return. The missing channels are 0 and 1, with 1 as a
// float or an integer to suit the result kind. A negative G wraps in the unsigned kind: pixel (3,
// 2, 0) has R = 24, so G is 2^32 - 24 = 4294967272.
lanes counting_result(result_kind k, int x, int y, int z) {
    const int32_t r = 100 * z + 10 * y + x + 1;
    switch (k) {
    case result_kind::float_result: return {bits(float(r)), bits(-float(r)), 0u, bits(1.0f)};
    case result_kind::signed_result: return {uint32_t(r), uint32_t(-r), 0u, 1u};
    default: return {uint32_t(r), uint32_t(0) - uint32_t(r), 0u, 1u};
    }
}

bool matches(const coord_block& b, const ref::result& want, const lanes& got) {
    return ref::matches(want, got.data(), b.result == result_kind::float_result);
}

// Counts the coordinates that can lead to the border. The layer of an array is not one of them, as
// it is clamped into range in every mode.
int axes_of(const coord_block& b) { return b.kind == vvtest::image_kind::image_3d ? 3 : 2; }

// Per axis: the extremes of int32 and the values around the image's edges.
std::vector<int32_t> edge_values(int32_t max_index) {
    // For max_index 3 this gives int_min, -1, 0, 3, 4 and int_max: the last value inside and the
    // first outside on both sides, plus the values where adding or negating would overflow.
    return {int_min, -1, 0, max_index, max_index + 1, int_max};
}
std::vector<int32_t> layer_values(int32_t max_index) {
    // Layers also get -3 and 7, values that lie further out than the direct neighbours of the
    // range 0 to 4 used here.
    return {int_min, -3, -1, 0, max_index, max_index + 1, 7, int_max};
}

TEST(IntegerCoordReads, PixelValuesThroughEachResultKind) {
    const auto& cases = conversion_cases();
    for (const coord_block& b : coord_blocks()) {
        // With a single pixel read at (0, 0, 0) the addressing modes cannot differ, so only the
        // conversion of the channels is under test.
        vvtest::test_image img(shape_of(b.kind, 1, 1, 1), [](int, int, int) { return velvane::pixel{2.5f, -1.5f}; });
        // The halves tell the conversions apart. The signed result turns -1.5 into -2 where
        // truncation would give -1, and 2.5 into 2 where rounding half away from zero would give
        // 3. The unsigned result truncates -1.5 to -1, which wraps to 4294967295.
        const lanes want = b.result == result_kind::float_result   ? lanes{bits(2.5f), bits(-1.5f), 0u, bits(1.0f)}
                           : b.result == result_kind::signed_result ? lanes{2u, uint32_t(-2), 0u, 1u}
                                                                    : lanes{2u, 4294967295u, 0u, 1u};
        // A family's kernels lie in consecutive table slots, so start + mode selects the kernel.
        for (unsigned mode : integer_modes)
            for (tier t : vvtest::all_tiers)
                EXPECT_EQ(read1(t, b.start + mode, img.descriptor(), int_coord(0, 0, 0)), want)
                    << b.family << " mode " << mode << " " << vvtest::tier_tag(t);
        for (size_t i = 0; i < cases.size(); ++i) {
            const conversion_case& r = cases[i];
            // G takes the case five places further on, wrapping round at the end. Over the whole
            // loop each case therefore passes through both channels, usually beside a different
            // one, which shows up any mix-up between lanes.
            const conversion_case& g = cases[(i + 5) % cases.size()];
            // The pixel is changed in place, so one image and its descriptor serve all the cases.
            // Writing bits instead of floats keeps NaN payloads intact.
            img.set_bits(0, 0, 0, {r.value_bits, g.value_bits});
            const lanes expect = b.result == result_kind::float_result
                                     ? lanes{r.value_bits, g.value_bits, 0u, bits(1.0f)}  // bit for bit, NaNs too
                                 : b.result == result_kind::signed_result
                                     ? lanes{uint32_t(r.as_signed), uint32_t(g.as_signed), 0u, 1u}
                                     : lanes{r.as_unsigned, g.as_unsigned, 0u, 1u};
            for (unsigned mode : integer_modes)
                for (tier t : vvtest::all_tiers)
                    EXPECT_EQ(read1(t, b.start + mode, img.descriptor(), int_coord(0, 0, 0)), expect)
                        << b.family << " mode " << mode << " " << vvtest::tier_tag(t) << " R " << r.label << " G "
                        << g.label;
        }
    }
}

// Worked by hand on a 4 x 3 image (2 slices for 3D, 5 layers for arrays).
TEST(IntegerCoordReads, EdgeRulesWorkedOutByHand) {
    // x, y, z is the coordinate given to the kernel, with z as the layer for arrays. The want
    // fields name the pixel it should read, and counting_result turns that into lanes. With the
    // border expected, want_y and want_z play no part.
    struct edge_case {
        vvtest::image_kind kind;
        unsigned mode;
        int32_t x, y, z;
        int want_x, want_y, want_z;  // want_x < 0: the border
    };
    using K = vvtest::image_kind;
    const unsigned none = velvane::clamp_none, clamp = velvane::clamp, edge = velvane::clamp_edge;
    // Two rules meet in the array rows. With 5 layers, layer 7 reads layer 4 and -3 reads layer 0,
    // even under clamp, where x or y outside gives the border. A layer that needs clamping does
    // not rescue a bad x: (-1, 1, 7) is still the border.
    const edge_case cases[] = {
        {K::image_2d, clamp, -1, 1, 0, -1, 0, 0},
        {K::image_2d, clamp, 4, 1, 0, -1, 0, 0},
        {K::image_2d, clamp, 1, -1, 0, -1, 0, 0},
        {K::image_2d, clamp, 1, 3, 0, -1, 0, 0},
        {K::image_2d, clamp, 3, 2, int_min, 3, 2, 0},  // lane 2 is ignored
        {K::image_2d, clamp, int_min, 0, 0, -1, 0, 0},
        {K::image_2d, clamp, int_max, 0, 0, -1, 0, 0},
        {K::image_2d, edge, -5, 1, 0, 0, 1, 0},
        {K::image_2d, edge, int_max, 1, 0, 3, 1, 0},
        {K::image_2d, edge, 2, int_min, 0, 2, 0, 0},
        {K::image_2d, none, 3, 2, 77, 3, 2, 0},
        {K::image_3d, clamp, 1, 1, -1, -1, 0, 0},
        {K::image_3d, clamp, 1, 1, 2, -1, 0, 0},
        {K::image_3d, clamp, 1, 1, 1, 1, 1, 1},
        {K::image_3d, edge, 1, 1, -7, 1, 1, 0},
        {K::image_3d, edge, 1, 1, int_max, 1, 1, 1},
        {K::image_3d, none, 2, 1, 1, 2, 1, 1},
        {K::image_2d_array, edge, int_max, 1, 2, 3, 1, 2},
        {K::image_2d_array, edge, int_min, 1, 2, 0, 1, 2},
        {K::image_2d_array, edge, 1, 9, 2, 1, 2, 2},
        {K::image_2d_array, clamp, 1, 1, 7, 1, 1, 4},
        {K::image_2d_array, clamp, 1, 1, -3, 1, 1, 0},
        {K::image_2d_array, clamp, 1, 1, int_min, 1, 1, 0},
        {K::image_2d_array, clamp, 1, 1, int_max, 1, 1, 4},
        {K::image_2d_array, clamp, -1, 1, 7, -1, 0, 0},
        {K::image_2d_array, clamp, 1, 3, 2, -1, 0, 0},
        {K::image_2d_array, clamp, 4, 1, int_min, -1, 0, 0},
        {K::image_2d_array, edge, 1, 1, 7, 1, 1, 4},
        {K::image_2d_array, edge, 1, 1, -3, 1, 1, 0},
        {K::image_2d_array, none, 3, 2, 7, 3, 2, 4},
        {K::image_2d_array, none, 0, 1, -3, 0, 1, 0},
        {K::image_2d_array, none, 1, 0, int_min, 1, 0, 0},
        {K::image_2d_array, none, 2, 2, int_max, 2, 2, 4},
    };
    for (const coord_block& b : coord_blocks()) {
        // These depths fit the table above: z = 2 is the first slice outside the 3D image, and 4
        // is the last layer of the array.
        const int depth = b.kind == K::image_3d ? 2 : b.kind == K::image_2d_array ? 5 : 1;
        // Each placement guards one side only, so both are run to catch stray reads before the
        // first pixel as well as after the last.
        for (vvtest::placement where : {vvtest::placement::flush_front, vvtest::placement::flush_back}) {
            vvtest::test_image img(shape_of(b.kind, 4, 3, depth).placed(where), counting);
            for (const edge_case& k : cases) {
                if (k.kind != b.kind) continue;
                // The border is zero in all four lanes, alpha included, while any pixel has 1 in
                // lane 3. The two cannot be confused.
                const lanes want = k.want_x < 0 ? lanes{0, 0, 0, 0} : counting_result(b.result, k.want_x, k.want_y, k.want_z);
                for (tier t : vvtest::all_tiers)
                    EXPECT_EQ(read1(t, b.start + k.mode, img.descriptor(), int_coord(k.x, k.y, k.z, int_min)), want)
                        << b.family << " mode " << k.mode << " " << vvtest::tier_tag(t) << " at (" << k.x << ", "
                        << k.y << ", " << k.z << ")";
            }
        }
    }
}

// clamp and clamp_edge over every combination of extreme and edge values, against the model,
// with the image flush against either guard page.
TEST(IntegerCoordReads, ExtremeCoordinatesAgainstTheModel) {
    for (const coord_block& b : coord_blocks())
        for (vvtest::placement where : {vvtest::placement::flush_front, vvtest::placement::flush_back}) {
            vvtest::test_image img(shape_of(b.kind, 4, 3, 5).placed(where), counting);
            const ref::image model = model_of(img);
            // The arguments are the sizes 4, 3 and 5 less one. A 2D image ignores lane 2, so one
            // extreme value there is enough.
            const auto xs = edge_values(3), ys = edge_values(2);
            const auto zs = b.kind == vvtest::image_kind::image_3d       ? edge_values(4)
                            : b.kind == vvtest::image_kind::image_2d_array ? layer_values(4)
                                                                           : std::vector<int32_t>{int_max};
            for (unsigned mode : {unsigned(velvane::clamp), unsigned(velvane::clamp_edge)})
                for (int32_t x : xs)
                    for (int32_t y : ys)
                        for (int32_t z : zs) {
                            const ref::result want = b.model(model, mode, x, y, z);
                            // Nothing here looks at the model's log, so it is emptied after each
                            // read instead of growing through the loops.
                            model.clear_log();
                            ASSERT_TRUE(want.defined) << "clamp and clamp_edge accept every coordinate";
                            for (tier t : vvtest::all_tiers) {
                                const lanes got = read1(t, b.start + mode, img.descriptor(), int_coord(x, y, z, -1));
                                ASSERT_TRUE(matches(b, want, got))
                                    << b.family << " mode " << mode << " " << vvtest::tier_tag(t) << " at (" << x
                                    << ", " << y << ", " << z << "): got " << show(got) << ", model "
                                    << show(to_lanes(want));
                            }
                        }
        }
}

// clamp_none inside the image against the model (the array layer clamped whatever it is).
TEST(IntegerCoordReads, ClampNoneInsideAgainstTheModel) {
    // The seed is fixed, so a failing coordinate comes up again on the next run.
    std::mt19937 rng(99);
    for (const coord_block& b : coord_blocks()) {
        vvtest::test_image img = vvtest::test_image::from_bits(
            shape_of(b.kind, 9, 4, 6),
            [&](int, int, int) { return vvtest::pixel_bits{random_channel(rng), random_channel(rng)}; });
        const ref::image model = model_of(img);
        const bool array = b.kind == vvtest::image_kind::image_2d_array;
        for (int n = 0; n < 500; ++n) {
            // The moduli are the image's sizes, 9 by 4, which keeps x and y inside as clamp_none
            // requires.
            const int32_t x = int32_t(rng() % 9), y = int32_t(rng() % 4);
            // The layer may be anything. Shifting a random int32 right by 0 to 31 bits spreads the
            // values over all magnitudes and both signs, down to 0 and -1 at a shift of 31.
            // Without the shift nearly all of them would be huge. The z of a 3D image must stay
            // inside, below 6.
            const int32_t z = array ? int32_t(rng()) >> (rng() % 32) : int32_t(rng() % 6);
            const ref::result want = b.model(model, velvane::clamp_none, x, y, z);
            model.clear_log();
            ASSERT_TRUE(want.defined);
            for (tier t : vvtest::all_tiers) {
                const lanes got = read1(t, b.start + velvane::clamp_none, img.descriptor(), int_coord(x, y, z, int(rng())));
                ASSERT_TRUE(matches(b, want, got)) << b.family << " " << vvtest::tier_tag(t) << " at (" << x << ", "
                                                   << y << ", " << z << "): got " << show(got);
            }
        }
    }
}

// clamp_none coordinates outside the image are the caller's to avoid, but no argument may make a
// kernel touch memory outside the image: with the pixels flush against either guard page every
// such read returns a pixel of the image and nothing faults.
TEST(IntegerCoordReads, ClampNoneOutsideStaysInsideTheImage) {
    std::mt19937 rng(31337);
    for (const coord_block& b : coord_blocks())
        for (vvtest::placement where : {vvtest::placement::flush_front, vvtest::placement::flush_back})
            for (int size : {1, 3}) {
                // The width is one more than the height, so an index clamped against the wrong
                // axis has a chance to leave the image. Size 1 gives a height of one row, where
                // the first and last row coincide.
                vvtest::test_image img(shape_of(b.kind, size + 1, size, size).placed(where), counting);
                // Holds the lanes of each pixel in the image, the complete set of answers allowed
                // below.
                std::vector<lanes> pixels;
                for (int z = 0; z < img.depth(); ++z)
                    for (int y = 0; y < img.height(); ++y)
                        for (int x = 0; x < img.width(); ++x) pixels.push_back(counting_result(b.result, x, y, z));
                // All of these lie outside on each axis. Besides the near misses there are values
                // that break address arithmetic: 2^28 pixels of 8 bytes make 2^31, which no longer
                // fits a signed 32-bit offset.
                const int32_t out[] = {int_min, -(1 << 20), -2, -1, size + 1, size + 1000, 1 << 28, int_max};
                for (int n = 0; n < 300; ++n) {
                    int32_t c[3];
                    // About one coordinate in three is inside, so calls mix good and bad axes and
                    // a single bad one has to be handled alone. An index below size is valid on
                    // all axes, as the width is size + 1. The modulus 8 is the length of out and
                    // must change with it.
                    for (int32_t& v : c) v = rng() % 3 == 0 ? int32_t(rng() % unsigned(size)) : out[rng() % 8];
                    for (tier t : vvtest::all_tiers) {
                        const lanes got = read1(t, b.start + velvane::clamp_none, img.descriptor(), int_coord(c[0], c[1], c[2]));
                        // Which pixel comes back is left open, and the tiers need not agree on it.
                        // The all-zero border fails too, since it is not in the list.
                        EXPECT_NE(std::find(pixels.begin(), pixels.end(), got), pixels.end())
                            << b.family << " " << vvtest::tier_tag(t) << " at (" << c[0] << ", " << c[1] << ", "
                            << c[2] << ") returned " << show(got) << ", no pixel of the image";
                    }
                }
            }
}

// Outside the image a 2D or 3D clamp read returns the border having read max_index alone: here
// only those 16 bytes of the descriptor are readable. The array reads may also read the layer
// count, and in the SSE3 tier the rounding bound, before the test; they must still read no pixel.
TEST(IntegerCoordReads, ClampBorderReadsOnlyMaxIndex) {
    // Its end is the start of a guard page. Used as a pixel address, it makes a read at the base
    // fault at once.
    const vvtest::guarded_region no_pixels(16, vvtest::placement::flush_back);
    for (const coord_block& b : coord_blocks()) {
        vvtest::test_image img(shape_of(b.kind, 4, 3, 5), counting);
        // Exactly 16 bytes before a guard page: reading any descriptor field after max_index
        // faults. This depends on max_index being the first member of the descriptor.
        const vvtest::guarded_region head(16, vvtest::placement::flush_back);
        std::memcpy(head.data(), img.descriptor()->max_index, 16);
        // The copy needs its own alignas, as kernels may load descriptor lanes with aligned
        // instructions. It still points to the constant blocks that belong to img, so img has to
        // outlive it.
        alignas(16) velvane::image_descriptor unreadable_pixels = *img.descriptor();
        unreadable_pixels.pixel_base = no_pixels.end();
        const bool array = b.kind == vvtest::image_kind::image_2d_array;
        // Arrays get a complete descriptor whose pixels cannot be read, because they may look at
        // later fields first. The other kinds get the bare 16 bytes.
        const velvane::image_descriptor* d =
            array ? &unreadable_pixels : reinterpret_cast<const velvane::image_descriptor*>(head.data());
        const int axes = axes_of(b);
        const int32_t max_index[3] = {3, 2, 4};
        for (int axis = 0; axis < axes; ++axis)
            for (int32_t o : {int_min, -1, max_index[axis] + 1, int_max}) {
                // The other coordinates stay valid, so the test of a single axis has to lead to
                // the border on its own. For arrays the layer is 7, past the last one, which must
                // make no difference.
                int32_t c[3] = {1, 1, array ? 7 : 1};
                c[axis] = o;
                for (tier t : vvtest::all_tiers)
                    EXPECT_EQ(read1(t, b.start + velvane::clamp, d, int_coord(c[0], c[1], c[2], int_min)),
                              (lanes{0, 0, 0, 0}))
                        << b.family << " " << vvtest::tier_tag(t) << " axis " << axis << " at " << o;
            }
    }
}

// Lanes and fields the reads must not depend on: coordinate lane 3 (and lane 2 of 2D reads),
// descriptor lane 3 (and lane 2 of 2D images), extent lanes 0-1, which no integer-coordinate read
// uses, the SSE3 rounding bound anywhere up to 2^31, and (32-bit build) the pitches' high words.
TEST(IntegerCoordReads, IgnoredLanesAndFields) {
    std::mt19937 rng(8);
    for (const coord_block& b : coord_blocks()) {
        const vvtest::image_shape shape = shape_of(b.kind, 5, 4, 6);
        vvtest::test_image clean(shape, counting);
        vvtest::test_image noisy(shape, counting);
        // Lane 3 gets a negative index and a NaN extent, values that would spoil the result of any
        // comparison or clamp that used them.
        noisy.set_lane3(int32_t(0x80000001u), 0x7FC00001u);
        if (b.kind == vvtest::image_kind::image_2d) noisy.set_lane2(-5, 0xFFC00000u);
        // Lane 2 of the extent is left alone, because the array reads may take the layer count
        // from it.
        alignas(16) velvane::image_descriptor nan_extent = *clean.descriptor();
        nan_extent.extent[0] = nan_extent.extent[1] = std::numeric_limits<float>::quiet_NaN();
        const bool array = b.kind == vvtest::image_kind::image_2d_array;
        for (unsigned mode : integer_modes)
            for (int n = 0; n < 100; ++n) {
                // Ranges reach two below zero and two past the last index: x runs from -2 to 6 for
                // a width of 5, y from -2 to 5 for a height of 4. Border and clamped reads are
                // thus compared along with plain ones.
                const int32_t x = int32_t(rng() % 9) - 2, y = int32_t(rng() % 8) - 2;
                const int32_t z = array ? int32_t(rng()) >> (rng() % 32) : int32_t(rng() % 10) - 2;
                // clamp_none stays inside the image on the axes that address pixels.
                if (mode == velvane::clamp_none &&
                    (x < 0 || x > 4 || y < 0 || y > 3 || (b.kind == vvtest::image_kind::image_3d && (z < 0 || z > 5))))
                    continue;
                for (tier t : vvtest::all_tiers) {
                    // The reference is the same kernel in the same tier on the clean image, so any
                    // difference comes from the noise alone and no model is needed.
                    const lanes want = read1(t, b.start + mode, clean.descriptor(), int_coord(x, y, z, 0));
                    const int32_t lane2 = b.kind == vvtest::image_kind::image_2d ? int32_t(rng()) : z;
                    // One noisy coordinate serves both comparisons below. Lane 2 is random for 2D
                    // images only; elsewhere it is a real coordinate and has to stay z.
                    const lanes c = int_coord(x, y, lane2, int32_t(rng()));
                    EXPECT_EQ(read1(t, b.start + mode, noisy.descriptor(), c), want)
                        << b.family << " mode " << mode << " " << vvtest::tier_tag(t) << " noisy lanes";
                    EXPECT_EQ(read1(t, b.start + mode, &nan_extent, c), want)
                        << b.family << " mode " << mode << " " << vvtest::tier_tag(t) << " NaN extent lanes 0-1";
                }
            }
        if (array)
            for (float limit : {2147483648.0f, 1.0f, 0.0f}) {
                vvtest::test_image bounded(shape, counting);
                bounded.set_rint_limit(limit);
                // Above 2^24 a float cannot hold each whole number, and int_max would round up to
                // 2^31. These layers show whether a detour through float changes the clamped
                // result.
                for (int32_t z : {int_min, -3, -1, 0, 2, 5, 6, 7, 1 << 24, int_max})
                    for (unsigned mode : integer_modes)
                        for (tier t : vvtest::all_tiers)
                            EXPECT_EQ(read1(t, b.start + mode, bounded.descriptor(), int_coord(1, 2, z)),
                                      read1(t, b.start + mode, clean.descriptor(), int_coord(1, 2, z)))
                                << b.family << " mode " << mode << " " << vvtest::tier_tag(t) << " rint_limit " << limit
                                << " layer " << z;
            }
#if defined(__i386__)
        vvtest::test_image high(shape, counting);
        // Addresses are 32 bits wide in this build, so the high words cannot matter to a correct
        // kernel. In the 64-bit build they are part of the real pitch, hence the condition around
        // this block.
        high.set_pitch_high_words(0xDEADBEEFu);
        for (unsigned mode : integer_modes)
            for (tier t : vvtest::all_tiers)
                EXPECT_EQ(read1(t, b.start + mode, high.descriptor(), int_coord(4, 3, 5)),
                          read1(t, b.start + mode, clean.descriptor(), int_coord(4, 3, 5)))
                    << b.family << " mode " << mode << " " << vvtest::tier_tag(t) << " pitch high words";
#endif
    }
}

// Random coordinates of every size against the model on randomized pixels; where the model is
// defined every tier gives its bits, and the same table gives the same bits in both builds.
TEST(IntegerCoordReads, RandomTableAgainstTheModelInBothBuilds) {
    std::mt19937 rng(2718);
    // Collects the lanes of the defined reads in call order. It is comparable between builds only
    // if both draw the same random numbers in the same sequence.
    std::vector<uint32_t> record;
    size_t defined = 0, total = 0;
    for (const coord_block& b : coord_blocks()) {
        // A row takes 6 * 8 = 48 of the 64 bytes, so a kernel that works out the pitch from the
        // width reads the wrong place. The braces around the two channels fix the order of the
        // draws, R before G, in both builds.
        vvtest::test_image img = vvtest::test_image::from_bits(
            shape_of(b.kind, 6, 5, 4).with_row_pitch(64),
            [&](int, int, int) { return vvtest::pixel_bits{random_channel(rng), random_channel(rng)}; });
        const ref::image model = model_of(img);
        // Half the coordinates fall near the image, from -2 to size + 1, so that for size 6 they
        // run from -2 to 7. A quarter are any int32 and a quarter are spread over all magnitudes.
        auto coordinate = [&](int32_t size) {
            switch (rng() % 4) {
            case 0: return int32_t(rng());
            case 1: return int32_t(rng()) >> (rng() % 32);
            default: return int32_t(rng() % unsigned(size + 4)) - 2;
            }
        };
        for (unsigned mode : integer_modes)
            for (int n = 0; n < 400; ++n) {
                // The three initialisers run from left to right, which keeps the sequence of draws
                // the same in both builds. Passing the calls straight to a function would leave
                // their order open.
                const int32_t x = coordinate(6), y = coordinate(5), z = coordinate(4);
                const ref::result want = b.model(model, mode, x, y, z);
                model.clear_log();
                ++total;
                lanes first{};
                for (tier t : vvtest::all_tiers) {
                    // Lane 3 is drawn anew for each tier, so the tiers agree only if they ignore
                    // it. The draw is made whether or not the model is defined, which keeps the
                    // random sequence independent of the results.
                    const lanes got = read1(t, b.start + mode, img.descriptor(), int_coord(x, y, z, int32_t(rng())));
                    ASSERT_TRUE(matches(b, want, got))
                        << b.family << " mode " << mode << " " << vvtest::tier_tag(t) << " at (" << x << ", " << y
                        << ", " << z << "): got " << show(got) << ", model " << show(to_lanes(want));
                    // The comparison below needs the SSE3 tier to come first in all_tiers; a tier
                    // before it would be held against the zeroed lanes.
                    if (t == tier::sse3) first = got;
                    // Tiers and builds may differ where the model is undefined, so such results
                    // are neither compared nor recorded.
                    if (!want.defined) continue;
                    EXPECT_EQ(got, first) << b.family << " mode " << mode << " " << vvtest::tier_tag(t) << " differs from SSE3";
                    record.insert(record.end(), got.begin(), got.end());
                }
                defined += want.defined;
            }
    }
    // Guards against a hollow pass: without it, a model that calls most reads undefined would
    // leave little to compare.
    EXPECT_GT(defined, total / 2);
    std::string detail;
    // Only an outcome of different fails, so the test also passes when the check ends in some
    // other way. detail is filled by the call before it is printed.
    EXPECT_NE(vvtest::cross_build_check("integer_coord_reads", vvtest::as_bytes(record), &detail),
              vvtest::cross_build_outcome::different)
        << detail;
}

}  // namespace
