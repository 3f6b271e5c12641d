// Nearest single-sample reads with float coordinates (2D, 3D, 2D arrays, and 1D images and 1D
// arrays through the 2D and 2D-array kernels), called through their transposed-table slots.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "host/call.hpp"
#include "host/cross_build.hpp"
#include "host/library.hpp"
#include "host/model_image.hpp"
#include "host/test_image.hpp"
#include "reference/model.hpp"

namespace {

using namespace vvtest;
using velvane::transposed_entry::read_1d_arr_ff;
using velvane::transposed_entry::read_1d_ff;
using velvane::transposed_entry::read_2d_arr_ff;
using velvane::transposed_entry::read_2d_ff;
using velvane::transposed_entry::read_3d_ff;

constexpr float nan_f = std::numeric_limits<float>::quiet_NaN();
constexpr float inf_f = std::numeric_limits<float>::infinity();

// Eight modes packed into one number: the bit worth 8 selects normalized coordinates and the low
// three bits select the addressing. The list has no 3 or 4, so repeat and mirrored are exercised
// only with normalized coordinates. A mode is added to a block's first slot to get the table
// index.
constexpr unsigned nearest_modes[] = {0, 1, 2, 8, 9, 10, 11, 12};
constexpr unsigned unnorm_clamp_none = 0, unnorm_clamp = 1, unnorm_edge = 2;
constexpr unsigned norm_clamp = 9, norm_edge = 10, norm_repeat = 11, norm_mirrored = 12;

// Masks off the normalized bit before comparing: 11 & 7 is 3 and 12 & 7 is 4, which count as
// repeating, while 10 & 7 is 2 and does not.
bool is_repeat(unsigned mode) { return (mode & 7) >= 3; }

// A read's result kept as raw bits. Comparing with memcmp makes two NaNs with the same payload
// equal and tells -0.0 from 0.0, neither of which a float comparison would do.
struct lanes {
    uint32_t u[4];
    bool operator==(const lanes& o) const { return std::memcmp(u, o.u, sizeof u) == 0; }
};

std::string show(const lanes& l) {
    // The text takes 37 characters plus the terminator: four groups of eight digits, three spaces
    // and two parentheses.
    char text[96];
    snprintf(text, sizeof text, "(%08x %08x %08x %08x)", l.u[0], l.u[1], l.u[2], l.u[3]);
    return text;
}

// One call through the table slot, with the calling convention checked.
lanes read_slot(tier t, unsigned index, const test_image& img, const float (&coord)[4]) {
    // The index is the block's first slot plus the mode; callers do that addition.
    const velvane::table_entry entry = loaded_library::get().entry(t, layout::transposed, index);
    lanes out{};
    const call_report report = call_read1(entry, img.descriptor(), coord, out.u);
    // An EXPECT, because gtest's ASSERT macros return without a value and so cannot be used in a
    // function that returns lanes. The result is still handed back and compared after a convention
    // failure.
    EXPECT_TRUE(report.clean()) << "slot " << index << " " << tier_tag(t) << ": " << report.describe();
    return out;
}

// The result expected for a pixel: its two stored channels bit for bit, then 0, then the bits of
// 1.0f.
lanes widened(const test_image& img, int x, int y, int z) {
    const pixel_bits b = img.bits_at(x, y, z);
    return {{b.r, b.g, 0u, 0x3F800000u}};
}
// The fourth lane is zero too, whereas widened() always puts 1.0f there, so a border result can
// never be mistaken for a pixel, even a black one.
constexpr lanes border{{0, 0, 0, 0}};

// Gives every pixel a value that names its position, as long as x and y stay below 10: (2, 1, 1)
// holds 113 and -113. The negated second channel exposes swapped channels, and no pixel has a zero
// in R.
velvane::pixel counting(int x, int y, int z) {
    const float r = float(1 + x + 10 * y + 100 * z);
    return {r, -r};
}

// The model's answer for the read a slot stands for.
ref::result model_read(unsigned block, const ref::image& model, unsigned mode, const float (&c)[4]) {
    // The 1D block shares the 2D model call and the 1D-array block falls into the default with the
    // 2D arrays, so for both of them c[1] still reaches the model as y.
    switch (block) {
    case read_2d_ff:
    case read_1d_ff: return ref::read_2d_ff(model, mode, c[0], c[1]);
    case read_3d_ff: return ref::read_3d_ff(model, mode, c[0], c[1], c[2]);
    default: return ref::read_2d_arr_ff(model, mode, c[0], c[1], c[2]);
    }
}

// ---------------------------------------------------------------------------------------------
// Worked values, each checked in all three tiers.

struct worked_case {
    const char* what;
    // First slot of the kernel family; the mode is added to it to find the slot to call.
    unsigned block;
    unsigned mode;
    // Axes a row leaves out are zero-initialized.
    float c[4];
    // With x below zero, y and z are not looked at.
    int x, y, z;  // expected pixel, x < 0 for the border colour
};

TEST(NearestReads, WorkedValuesOnA4x3Image) {
    const test_image image2d(image_shape::two_d(4, 3), counting);
    const test_image image3d(image_shape::three_d(4, 3, 2), counting);
    const test_image array(image_shape::two_d_array(4, 3, 5), counting);
    // Axis cases with w = 4 run along x; y sits on row 1 (1.5 unnormalized, 0.5 normalized).
    const worked_case cases[] = {
        {"repeat 1.0 wraps to 0", read_2d_ff, norm_repeat, {1.0f, 0.5f}, 0, 1, 0},
        {"repeat 0.999999", read_2d_ff, norm_repeat, {0.999999f, 0.5f}, 3, 1, 0},
        {"repeat -0.25", read_2d_ff, norm_repeat, {-0.25f, 0.5f}, 3, 1, 0},
        {"repeat 1.25", read_2d_ff, norm_repeat, {1.25f, 0.5f}, 1, 1, 0},
        {"repeat -1e-10 rounds to u = w", read_2d_ff, norm_repeat, {-1e-10f, 0.5f}, 0, 1, 0},
        {"repeat 3e9", read_2d_ff, norm_repeat, {3e9f, 0.5f}, 0, 1, 0},
        {"mirrored 1.0", read_2d_ff, norm_mirrored, {1.0f, 0.5f}, 3, 1, 0},
        {"mirrored 3.0", read_2d_ff, norm_mirrored, {3.0f, 0.5f}, 3, 1, 0},
        {"mirrored 2.0", read_2d_ff, norm_mirrored, {2.0f, 0.5f}, 0, 1, 0},
        {"mirrored 1.25", read_2d_ff, norm_mirrored, {1.25f, 0.5f}, 3, 1, 0},
        {"mirrored -0.25", read_2d_ff, norm_mirrored, {-0.25f, 0.5f}, 1, 1, 0},
        {"mirrored -(2^32 + 512)", read_2d_ff, norm_mirrored, {-4294967808.0f, 0.5f}, 0, 1, 0},
        {"edge normalized 1.0", read_2d_ff, norm_edge, {1.0f, 0.5f}, 3, 1, 0},
        {"edge normalized 1.5", read_2d_ff, norm_edge, {1.5f, 0.5f}, 3, 1, 0},
        {"edge normalized -0.1", read_2d_ff, norm_edge, {-0.1f, 0.5f}, 0, 1, 0},
        {"edge normalized NaN", read_2d_ff, norm_edge, {nan_f, 0.5f}, 3, 1, 0},
        {"edge 4.0", read_2d_ff, unnorm_edge, {4.0f, 1.5f}, 3, 1, 0},
        {"edge 5.0", read_2d_ff, unnorm_edge, {5.0f, 1.5f}, 3, 1, 0},
        {"edge -0.5", read_2d_ff, unnorm_edge, {-0.5f, 1.5f}, 0, 1, 0},
        {"edge NaN", read_2d_ff, unnorm_edge, {nan_f, 1.5f}, 3, 1, 0},
        {"clamp 3.999 inside", read_2d_ff, unnorm_clamp, {3.999f, 1.5f}, 3, 1, 0},
        {"clamp 4.0 outside", read_2d_ff, unnorm_clamp, {4.0f, 1.5f}, -1, 0, 0},
        {"clamp -0.5 outside", read_2d_ff, unnorm_clamp, {-0.5f, 1.5f}, -1, 0, 0},
        {"clamp -1e-30 outside", read_2d_ff, unnorm_clamp, {-1e-30f, 1.5f}, -1, 0, 0},
        {"clamp -0.0 inside", read_2d_ff, unnorm_clamp, {-0.0f, 1.5f}, 0, 1, 0},
        {"clamp NaN outside", read_2d_ff, unnorm_clamp, {nan_f, 1.5f}, -1, 0, 0},
        {"clamp +inf outside", read_2d_ff, unnorm_clamp, {inf_f, 1.5f}, -1, 0, 0},
        {"clamp -inf outside", read_2d_ff, unnorm_clamp, {-inf_f, 1.5f}, -1, 0, 0},
        {"clamp_none 4.0", read_2d_ff, unnorm_clamp_none, {4.0f, 1.5f}, 3, 1, 0},
        {"clamp_none 5.0", read_2d_ff, unnorm_clamp_none, {5.0f, 1.5f}, 3, 1, 0},
        {"clamp_none NaN", read_2d_ff, unnorm_clamp_none, {nan_f, 1.5f}, 3, 1, 0},
        {"clamp_none -0.5", read_2d_ff, unnorm_clamp_none, {-0.5f, 1.5f}, 0, 1, 0},
        // Two axes at once.
        {"clamp (3.999, 2.5)", read_2d_ff, unnorm_clamp, {3.999f, 2.5f}, 3, 2, 0},
        {"clamp (4.0, 0.5)", read_2d_ff, unnorm_clamp, {4.0f, 0.5f}, -1, 0, 0},
        {"clamp (-0.0, 0.0)", read_2d_ff, unnorm_clamp, {-0.0f, 0.0f}, 0, 0, 0},
        {"clamp (NaN, 0.5)", read_2d_ff, unnorm_clamp, {nan_f, 0.5f}, -1, 0, 0},
        {"clamp (0.5, 3.0) outside on y", read_2d_ff, unnorm_clamp, {0.5f, 3.0f}, -1, 0, 0},
        {"edge normalized (1, 1)", read_2d_ff, norm_edge, {1.0f, 1.0f}, 3, 2, 0},
        {"edge normalized (NaN, -5)", read_2d_ff, norm_edge, {nan_f, -5.0f}, 3, 0, 0},
        {"clamp_none (7.5, 1.2)", read_2d_ff, unnorm_clamp_none, {7.5f, 1.2f}, 3, 1, 0},
        {"repeat (-0.25, 1.0)", read_2d_ff, norm_repeat, {-0.25f, 1.0f}, 3, 0, 0},
        {"mirrored (1.25, 0.5)", read_2d_ff, norm_mirrored, {1.25f, 0.5f}, 3, 1, 0},
        // 3D 4 x 3 x 2.
        {"3D clamp z = 1.0 outside", read_3d_ff, norm_clamp, {0.5f, 0.5f, 1.0f}, -1, 0, 0},
        {"3D clamp z = 0.75", read_3d_ff, norm_clamp, {0.5f, 0.5f, 0.75f}, 2, 1, 1},
        {"3D edge z = -7", read_3d_ff, unnorm_edge, {1.5f, 2.5f, -7.0f}, 1, 2, 0},
        // 2D array 4 x 3 with 5 layers: the layer is never outside and never scaled.
        {"array clamp layer 9.7", read_2d_arr_ff, unnorm_clamp, {1.5f, 1.5f, 9.7f}, 1, 1, 4},
        {"array clamp layer -3.0", read_2d_arr_ff, unnorm_clamp, {1.5f, 1.5f, -3.0f}, 1, 1, 0},
        {"array clamp x = 4.0", read_2d_arr_ff, unnorm_clamp, {4.0f, 1.5f, 2.0f}, -1, 0, 0},
        {"array normalized layer 2.0", read_2d_arr_ff, norm_edge, {0.0f, 0.0f, 2.0f}, 0, 0, 2},
    };
    for (const worked_case& k : cases) {
        // Any block other than the 3D and 2D-array ones gets the 2D image, so a row for a new kind
        // needs its own image chosen here.
        const test_image& img = k.block == read_3d_ff ? image3d : k.block == read_2d_arr_ff ? array : image2d;
        const lanes expected = k.x < 0 ? border : widened(img, k.x, k.y, k.z);
        for (tier t : all_tiers) {
            const lanes got = read_slot(t, k.block + k.mode, img, k.c);
            EXPECT_EQ(got, expected) << k.what << " in " << tier_tag(t) << ": got " << show(got)
                                     << ", expected " << show(expected);
        }
    }
}

TEST(NearestReads, LayerRoundsHalfToEvenAndClampsInEveryMode) {
    const test_image array(image_shape::two_d_array(4, 3, 5), counting);
    const struct {
        float layer;
        int expected;
    } layers[] = {{2.5f, 2}, {1.5f, 2}, {0.5f, 0}, {0.49999997f, 0}, {-0.5f, 0}, {-0.7f, 0},
                  {3.5f, 4}, {7.0f, 4}, {nan_f, 4}, {inf_f, 4}, {-inf_f, 0}, {3e9f, 4},
                  {-3e9f, 0}, {8388609.0f, 4}, {4.4999995f, 4}, {-0.0f, 0}};
    // On the 4 x 3 layers, 0.375 * 4 and 0.5 * 3 are both 1.5, the centre of pixel 1. The position
    // is inside the image in every mode, so no border colour can hide a wrong layer.
    for (unsigned mode : nearest_modes) {
        // Position (1, 1) of the layer in both coordinate kinds.
        const float x = mode & 8 ? 0.375f : 1.5f, y = mode & 8 ? 0.5f : 1.5f;
        for (const auto& l : layers) {
            const lanes expected = widened(array, 1, 1, l.expected);
            for (tier t : all_tiers) {
                const lanes got = read_slot(t, read_2d_arr_ff + mode, array, {x, y, l.layer, 0.0f});
                EXPECT_EQ(got, expected) << "mode " << mode << " layer " << l.layer << " " << tier_tag(t);
            }
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Against the reference model, across tiers and builds.

struct slot_kind {
    const char* name;
    unsigned block;
    // Also decides which axes get varied coordinates in the model comparison, through the image's
    // width, height and depth.
    image_shape shape;
};

std::vector<slot_kind> slot_kinds() {
    return {
        {"2D", read_2d_ff, image_shape::two_d(5, 3)},
        {"1D through the 2D kernels", read_1d_ff, image_shape::one_d(7)},
        {"3D", read_3d_ff, image_shape::three_d(4, 3, 3)},
        {"2D array", read_2d_arr_ff, image_shape::two_d_array(5, 3, 4)},
        {"1D array through the 2D-array kernels", read_1d_arr_ff, image_shape::one_d_array(6, 3)},
    };
}

// Coordinates per lane: specials, pixel boundaries, and a random spread around the image.
std::vector<float> axis_values(float size, bool normalized, std::mt19937& random) {
    // Besides NaN, infinities and signed zeros, these include 2^23, from where floats have no
    // fraction bits, and 2^31, the first value too large for a signed 32-bit integer.
    std::vector<float> v = {nan_f, inf_f, -inf_f, 0.0f, -0.0f, 8388608.0f, -8388608.0f, 2147483648.0f,
                            -2147483648.0f, 3e9f, -3e9f, 1e30f, -1e30f, 1e-30f, -1e-30f};
    // A step of 0.5 is exact in binary, so k lands exactly on each pixel edge and centre, from one
    // pixel before the image to one past it.
    for (float k = -1.0f; k <= size + 1.0f; k += 0.5f) {
        const float c = normalized ? k / size : k;
        // The adjacent floats on both sides are added as well, so a comparison or rounding that is
        // off by one unit in the last place picks a different pixel and shows up.
        v.insert(v.end(), {c, std::nextafter(c, -inf_f), std::nextafter(c, inf_f)});
    }
    std::uniform_real_distribution<float> spread(-1.5f, 2.5f);
    // The spread is in units of the image size, hence the scaling for unnormalized coordinates:
    // with size 5 it runs from -7.5 to 12.5. Each call draws 24 numbers, so the order of calls
    // affects the values later calls get.
    for (int i = 0; i < 24; ++i) v.push_back(normalized ? spread(random) : spread(random) * size);
    return v;
}

TEST(NearestReads, AgreeWithTheModelInEveryTierAndBothBuilds) {
    // The seed is fixed because record stores results without their coordinates. Two builds can be
    // compared only if both visit the same coordinates in the same order.
    std::mt19937 random(20261226);
    std::vector<uint32_t> record;
    size_t compared = 0;
    for (const slot_kind& kind : slot_kinds()) {
        const test_image img(kind.shape, counting);
        const ref::image model = model_of(img);
        // A 1D array sets both flags: its y is held at 0 and its layer travels in the z lane.
        const bool one_d = kind.block == read_1d_ff || kind.block == read_1d_arr_ff;
        const bool array = kind.block == read_2d_arr_ff || kind.block == read_1d_arr_ff;
        for (unsigned mode : nearest_modes) {
            const bool normalized = mode & 8;
            const std::vector<float> xs = axis_values(float(img.width()), normalized, random);
            const std::vector<float> ys = one_d ? std::vector<float>{0.0f}
                                                : axis_values(float(img.height()), normalized, random);
            std::vector<float> zs = {0.0f};
            if (kind.block == read_3d_ff) zs = axis_values(float(img.depth()), normalized, random);
            // Layers are not scaled, so the same plain layer numbers serve the normalized and
            // unnormalized modes.
            if (array) zs = {-1.0f, 0.5f, 1.5f, 2.5f, nan_f, 9.0f, -inf_f};
            for (size_t i = 0; i < xs.size(); ++i)
                for (size_t j = 0; j < ys.size(); ++j) {
                    // A sparse walk of the z values keeps the table small but covers them all.
                    const float z = zs[(i * 7 + j * 3) % zs.size()];
                    const float c[4] = {xs[i], ys[j], z, 0.0f};
                    const ref::result expected = model_read(kind.block, model, mode, c);
                    // The SSE3 result is the baseline. The other tiers must equal it bit for bit,
                    // so checking it alone against the model afterwards covers all three.
                    const lanes first = read_slot(tier::sse3, kind.block + mode, img, c);
                    for (tier t : {tier::sse41, tier::avx10}) {
                        const lanes other = read_slot(t, kind.block + mode, img, c);
                        ASSERT_EQ(other, first) << kind.name << " mode " << mode << " at (" << c[0] << ", "
                                                << c[1] << ", " << c[2] << "): " << tier_tag(t) << " differs from SSE3";
                    }
                    ASSERT_TRUE(ref::matches(expected, first.u))
                        << kind.name << " mode " << mode << " at (" << c[0] << ", " << c[1] << ", " << c[2]
                        << "): got " << show(first);
                    // Reads whose result the model does not call defined have still been compared
                    // across tiers, but they stay out of the cross-build record.
                    if (expected.defined) {
                        record.insert(record.end(), first.u, first.u + 4);
                        ++compared;
                    }
                }
        }
    }
    // A floor that fails the test if the loops shrink or the model stops calling most results
    // defined, which would otherwise leave little compared without any sign.
    EXPECT_GT(compared, 20000u);
    std::string detail;
    // Only the outcome `different` fails; every other outcome passes.
    EXPECT_NE(cross_build_check("nearest_reads", as_bytes(record), &detail), cross_build_outcome::different)
        << detail;
}

// ---------------------------------------------------------------------------------------------
// What a kernel must ignore: descriptor lanes its kind does not use, slice_pitch of 2D reads,
// coordinate lanes past its axes, the high words of the pitches in the 32-bit build.

TEST(NearestReads, IgnoreLanesAndFieldsTheKindDoesNotUse) {
    // A NaN spreads through arithmetic, so a kernel that lets this lane into its address
    // computation is likely to return something else.
    const float garbage_lane = nan_f;
    for (const slot_kind& kind : slot_kinds()) {
        const test_image clean(kind.shape, counting);
        // Holds the same pixels as the other image and differs only in the fields overwritten
        // below, so a differing result points to one of those fields or to a garbage coordinate
        // lane.
        test_image dirty(kind.shape, counting);
        dirty.set_lane3(-77, 0x7FC0DEADu);
        // True for 1D images as well. The 3D and array kinds do use the third axis, so their lane
        // 2 and slice pitch must stay intact.
        const bool two_d = kind.block == read_2d_ff || kind.block == read_1d_ff;
        if (two_d) {
            dirty.set_lane2(123456, 0xFFFFFFFFu);
            dirty.set_descriptor_slice_pitch(0xDEADBEEF0000ull);
        }
#if defined(__i386__)
        dirty.set_pitch_high_words(0x89ABCDEFu);
#endif
        for (unsigned mode : nearest_modes) {
            const float scale = mode & 8 ? 1.0f / float(clean.width()) : 1.0f;
            // The widths here run from 4 to 7, so -0.25 and 9.0 lie outside every image and the
            // border and wrapping paths are compared too.
            for (float x : {0.5f, 1.5f, 2.25f, 3.75f, -0.25f, 9.0f}) {
                const float c_clean[4] = {x * scale, 0.0f, 1.2f, 0.0f};
                // The third coordinate is garbage only for the 2D kernels; for the other kinds it
                // is a real z or layer. The y lane is equal in both calls, 1D included, since
                // those go through the 2D kernels.
                const float c_dirty[4] = {x * scale, 0.0f, two_d ? garbage_lane : 1.2f, garbage_lane};
                for (tier t : all_tiers) {
                    if (is_repeat(mode) && !std::isfinite(c_clean[0])) continue;
                    // Compares two calls with each other, not with a known pixel, so it shows that
                    // the fields are ignored but not that the pixel is right.
                    EXPECT_EQ(read_slot(t, kind.block + mode, dirty, c_dirty),
                              read_slot(t, kind.block + mode, clean, c_clean))
                        << kind.name << " mode " << mode << " x " << x << " " << tier_tag(t);
                }
            }
        }
    }
}

TEST(NearestReads, ReturnPixelBitsUnchanged) {
    // A signalling NaN in R, a negative quiet NaN with payload in G, and a -0.0 pixel.
    const test_image img = test_image::from_bits(image_shape::two_d(2, 1), [](int x, int, int) {
        // Each value is one that a float operation could alter: quieting the signalling NaN would
        // turn 0x7FA00001 into 0x7FE00001, adding +0.0 to -0.0 gives +0.0, and flushing denormals
        // would turn 0x00000001 into zero.
        return x == 0 ? pixel_bits{0x7FA00001u, 0xFFC12345u} : pixel_bits{0x80000000u, 0x00000001u};
    });
    for (tier t : all_tiers)
        for (unsigned mode : nearest_modes) {
            // The image is two pixels wide, so 0.5 is one over the width. y needs no scaling
            // because the height is 1.
            const float scale = mode & 8 ? 0.5f : 1.0f;
            EXPECT_EQ(read_slot(t, read_2d_ff + mode, img, {0.5f * scale, 0.5f, 0, 0}),
                      (lanes{{0x7FA00001u, 0xFFC12345u, 0u, 0x3F800000u}}))
                << tier_tag(t) << " mode " << mode;
            EXPECT_EQ(read_slot(t, read_2d_ff + mode, img, {1.5f * scale, 0.5f, 0, 0}),
                      (lanes{{0x80000000u, 0x00000001u, 0u, 0x3F800000u}}))
                << tier_tag(t) << " mode " << mode;
        }
}

TEST(NearestReads, Sse3LayerRoundingGivesTheSameLayerForEveryRintLimit) {
    const float layers[] = {0.5f, 1.5f, 2.5f, 2.4999998f, -0.3f, -0.0f, 3.5f, 4.5f, 7.0f, nan_f, inf_f,
                            -inf_f, 2147483520.0f, 16777217.0f, 1e-40f};
    const float limits[] = {8388608.0f, 2147483648.0f, 1.0f, 0.0f};
    // Results are appended in the same order of mode, layer and tier for each limit, so equal
    // positions in two vectors stand for the same read. Each vector ends with 8 * 15 * 3 = 360
    // results.
    std::map<float, std::vector<lanes>> by_limit;
    for (float limit : limits) {
        test_image array(image_shape::two_d_array(3, 2, 5), counting);
        array.set_rint_limit(limit);
        for (unsigned mode : nearest_modes)
            for (float layer : layers)
                for (tier t : all_tiers)
                    by_limit[limit].push_back(
                        read_slot(t, read_2d_arr_ff + mode, array, {mode & 8 ? 0.5f : 1.5f, 0.5f, layer, 0}));
    }
    // The limit 8388608 is the reference and must stay in the list above, otherwise this lookup
    // would create an empty vector to compare with. The normalized modes read row 1 and the others
    // row 0, which does not matter since only the same read is compared across limits.
    for (float limit : limits) EXPECT_EQ(by_limit[limit], by_limit[8388608.0f]) << "rint_limit " << limit;
}

// ---------------------------------------------------------------------------------------------
// Bad input: arguments outside the caller's obligations on images flush against unreadable
// pages. Nothing may fault, and every result is a defined sample: a pixel of the image or the
// border colour.

TEST(NearestReads, ExtremeCoordinatesNeverReachOutsideTheImage) {
    // The values around 2^31 bracket the signed 32-bit range: 2147483520 is the largest float
    // below 2^31 and -2147483904 the first one below -2^31.
    const float extremes[] = {nan_f, -nan_f, inf_f, -inf_f, 1e30f, -1e30f, 3e9f, -3e9f, 2147483648.0f,
                              -2147483648.0f, 2147483520.0f, -2147483904.0f, 16777216.0f, -1.0f, -0.5f,
                              -1.5f, -2.0f, -1e-30f, 0.0f, 0.999f, 1.0f, 1.5f, 3.0f, 100.0f, -100.0f};
    size_t calls = 0;
    // Both placements are needed so that a stray read before the first pixel and one after the
    // last can each meet an unreadable page.
    for (placement where : {placement::flush_front, placement::flush_back}) {
        const image_shape shapes[] = {
            image_shape::two_d(3, 2).placed(where), image_shape::one_d(1).placed(where),
            image_shape::three_d(2, 2, 2).placed(where), image_shape::two_d_array(3, 1, 2).placed(where),
            image_shape::one_d_array(2, 3).placed(where)};
        // Parallel to shapes: entry k of one belongs to entry k of the other, so the two lists and
        // the loop bound must change together.
        const unsigned blocks[] = {read_2d_ff, read_1d_ff, read_3d_ff, read_2d_arr_ff, read_1d_arr_ff};
        for (int k = 0; k < 5; ++k) {
            const test_image img(shapes[k], counting);
            // Everything a read may return, at most nine entries (the border and eight pixels of
            // the 2 x 2 x 2 image), so the linear search per call stays cheap.
            std::vector<lanes> allowed = {border};
            for (int z = 0; z < img.depth(); ++z)
                for (int y = 0; y < img.height(); ++y)
                    for (int x = 0; x < img.width(); ++x) allowed.push_back(widened(img, x, y, z));
            for (unsigned mode : nearest_modes)
                for (float x : extremes)
                    for (float y : extremes)
                        for (float z : {nan_f, -1e30f, 1e30f, -1.0f, 0.7f}) {
                            // The ASSERT inside the lambda returns from the lambda only, so the
                            // loops carry on after a failure. Calls are counted per control state.
                            for (tier t : all_tiers) vvtest::under_every_control_state([&](bool) {
                                const lanes got = read_slot(t, blocks[k] + mode, img, {x, y, z, nan_f});
                                ++calls;
                                bool known = false;
                                // Checks membership, not position: which pixel an extreme
                                // coordinate gives is left to the other tests.
                                for (const lanes& a : allowed) known = known || a == got;
                                ASSERT_TRUE(known) << "block " << blocks[k] << " mode " << mode << " at (" << x
                                                   << ", " << y << ", " << z << ") " << tier_tag(t)
                                                   << " returned " << show(got);
                            });
                        }
        }
    }
    // Guards against loops that run too little; one control state alone already makes 750000
    // calls.
    EXPECT_GT(calls, 100000u);
}

}  // namespace
