// Trilinear single-sample reads of 3D images: worked values on a 4 x 3 x 5 image, which pixels
// each read touches, the non-finite cases of clamp to border, blend order, one-pixel axes.
#include "support/filtered_reads.hpp"

namespace {

using namespace ftest;

// Base index in the transposed table. The tests add a slot to it to pick the entry for one
// addressing mode, so the slot constants work only as offsets from here.
constexpr unsigned block_3d = velvane::transposed_entry::read_3d_ff;

// All eight corners of the box [x0, x1] x [y0, y1] x [z0, z1].
pixel_list box(int x0, int x1, int y0, int y1, int z0, int z1) {
    // The loops visit the two given values of each axis, not the range between them, so box(3, 0,
    // 2, 0, 4, 0) names the eight corners of a wrapped read. Equal bounds repeat pixels: box(0, 1,
    // 1, 1, 1, 2) gives eight entries for four distinct pixels.
    pixel_list out;
    for (int z : {z0, z1})
        for (int y : {y0, y1})
            for (int x : {x0, x1}) out.push_back({x, y, z});
    return out;
}

// One expected read: the result lanes and the full list of pixels it may touch. An empty list
// means that the result, zero or NaN, must come without reading any pixel.
struct worked_case {
    unsigned slot;
    float x, y, z;
    lanes want;
    pixel_list reads;
};

// 4 x 3 x 5 image, R = 1 + x + 10y + 100z, G = -R.
std::vector<worked_case> worked_3d() {
    const float n = nan_f;
    // Under clamp, an axis wholly outside gives zero, but the axis order decides when another axis
    // is NaN. An outside axis after the NaN one still gives zero, as in (n, 1.5, -0.5); one before
    // it does not, so (-1.2, n, 2.5) gives NaN in all lanes.
    const lanes zero = lanes_of(0, 0, 0, 0), nans = lanes_of(n, n, n, n);
    // Expected lanes when the read collapses onto one pixel, by the same formula as the image:
    // px(3, 2, 4) has R = 1 + 3 + 20 + 400 = 424.
    auto px = [](int x, int y, int z) {
        const float r = float(1 + x + 10 * y + 100 * z);
        return lanes_of(r, -r, 0, 1);
    };
    // Pixel centres lie at index + 0.5, so 1.5 reads pixel 1 alone and 1.0 blends pixels 0 and 1
    // equally. Clamp at (4, 3, 5) keeps half the weight per axis: 424 / 8 = 53, with lane 3 at
    // 0.125. Repeat at 0 blends the last and first pixels: 1 + 1.5 + 10 + 200 = 212.5. Repeat at x
    // = 0.0625 gives 0.25 - 0.5 = -0.25, so column 0 weighs 0.75 and column 3 weighs 0.25: 1 +
    // 0.75 + 10 + 200 = 211.75.
    return {
        {slot_none, 1.5f, 1.5f, 1.5f, lanes_of(112, -112, 0, 1), {{1, 1, 1}}},
        {slot_none, 1.0f, 1.5f, 1.5f, lanes_of(111.5f, -111.5f, 0, 1), {{0, 1, 1}, {1, 1, 1}}},
        {slot_none, 1.0f, 1.0f, 1.0f, lanes_of(56.5f, -56.5f, 0, 1), box(0, 1, 0, 1, 0, 1)},
        {slot_none, 3.5f, 2.5f, 4.5f, px(3, 2, 4), {{3, 2, 4}}},
        {slot_none, 3.5f, 2.0f, 4.0f, lanes_of(369, -369, 0, 1), {{3, 1, 3}, {3, 2, 3}, {3, 1, 4}, {3, 2, 4}}},
        {slot_none_n, 0.25f, 0.5f, 0.5f, lanes_of(211.5f, -211.5f, 0, 1), {{0, 1, 2}, {1, 1, 2}}},
        {slot_clamp, 0, 0, 0, lanes_of(0.125f, -0.125f, 0, 0.125f), {{0, 0, 0}}},
        {slot_clamp, 4, 3, 5, lanes_of(53, -53, 0, 0.125f), {{3, 2, 4}}},
        {slot_clamp, -0.5f, 1.5f, 2.5f, zero, {}},
        {slot_clamp, 1.0f, 1.5f, 2.5f, lanes_of(211.5f, -211.5f, 0, 1), {{0, 1, 2}, {1, 1, 2}}},
        {slot_clamp, 1.0f, 1.0f, 1.0f, lanes_of(56.5f, -56.5f, 0, 1), box(0, 1, 0, 1, 0, 1)},
        {slot_clamp, 1.5f, 1.5f, 5.0f, lanes_of(206, -206, 0, 0.5f), {{1, 1, 4}}},
        {slot_clamp, inf_f, 1.5f, 2.5f, zero, {}},
        {slot_clamp, 1.5f, -inf_f, 2.5f, zero, {}},
        {slot_clamp, 1.5f, 1.5f, inf_f, zero, {}},
        {slot_clamp, 3e9f, 1.5f, 2.5f, zero, {}},
        {slot_clamp, 1.5f, 1.5f, -3e9f, zero, {}},
        {slot_clamp, n, 1.5f, -0.5f, zero, {}},
        {slot_clamp, n, -1.2f, 2.5f, zero, {}},
        {slot_clamp, n, 3.5f, 2.5f, zero, {}},
        {slot_clamp, 1.5f, n, -1.2f, zero, {}},
        {slot_clamp, -1.2f, n, 2.5f, nans, {}},
        {slot_clamp, -1.2f, 1.5f, n, nans, {}},
        {slot_clamp, n, 1.5f, 2.5f, nans, {}},
        {slot_clamp, 1.5f, 1.5f, n, nans, {}},
        {slot_edge, 0, 0, 0, px(0, 0, 0), {{0, 0, 0}}},
        {slot_edge_n, 0, 0, 0, px(0, 0, 0), {{0, 0, 0}}},
        {slot_edge, 4, 3, 5, px(3, 2, 4), {{3, 2, 4}}},
        {slot_edge_n, 1, 1, 1, px(3, 2, 4), {{3, 2, 4}}},
        {slot_edge_n, n, 0.5f, 0.5f, px(3, 1, 2), {{3, 1, 2}}},
        {slot_edge, -inf_f, n, inf_f, px(0, 2, 4), {{0, 2, 4}}},
        {slot_repeat_n, 0, 0, 0, lanes_of(212.5f, -212.5f, 0, 1), box(3, 0, 2, 0, 4, 0)},
        {slot_repeat_n, 1, 1, 1, lanes_of(212.5f, -212.5f, 0, 1), box(3, 0, 2, 0, 4, 0)},
        {slot_repeat_n, -3, 7, 2, lanes_of(212.5f, -212.5f, 0, 1), box(3, 0, 2, 0, 4, 0)},
        {slot_repeat_n, 0.0625f, 0.5f, 0.5f, lanes_of(211.75f, -211.75f, 0, 1), {{3, 1, 2}, {0, 1, 2}}},
        {slot_repeat_n, 0.9375f, 0.5f, 0.5f, lanes_of(213.25f, -213.25f, 0, 1), {{3, 1, 2}, {0, 1, 2}}},
        {slot_repeat_n, -0x1p-30f, 0.5f, 0.5f, lanes_of(212.5f, -212.5f, 0, 1), {{3, 1, 2}, {0, 1, 2}}},
        {slot_repeat_n, -0.125f, 0.5f, 0.5f, px(3, 1, 2), {{3, 1, 2}}},
        {slot_repeat_n, 0.5f, 0.5f, 0.0f, lanes_of(212.5f, -212.5f, 0, 1), {{1, 1, 4}, {2, 1, 4}, {1, 1, 0}, {2, 1, 0}}},
        {slot_mirrored_n, 0, 0, 0, px(0, 0, 0), {{0, 0, 0}}},
        {slot_mirrored_n, 1, 1, 1, px(3, 2, 4), {{3, 2, 4}}},
        {slot_mirrored_n, 1.5f, 0.5f, 0.5f, lanes_of(212.5f, -212.5f, 0, 1), {{1, 1, 2}, {2, 1, 2}}},
        {slot_mirrored_n, -0.0625f, 0.5f, 0.5f, px(0, 1, 2), {{0, 1, 2}}},
        {slot_mirrored_n, 0.25f, 0.5f, 0.4f, lanes_of(161.5f, -161.5f, 0, 1), box(0, 1, 1, 1, 1, 2)},
    };
}

TEST(Trilinear, WorkedValuesReadOnlyTheirCorners) {
    const ref::image img = counting(kind::image_3d, 4, 3, 5);
    for (const worked_case& w : worked_3d()) {
        // A 3D read has no use for the fourth lane. NaN there would spoil the result if it entered
        // the arithmetic.
        const float c[4] = {w.x, w.y, w.z, nan_f};
        for (tier t : vvtest::all_tiers) {
            const lanes got = read_only_these(t, block_3d + w.slot, kind::image_3d, img, w.reads, c);
            EXPECT_TRUE(same(got, w.want)) << vvtest::tier_tag(t) << " slot " << w.slot << " at " << show_coord(c)
                                           << ": " << show(got) << ", want " << show(w.want);
        }
    }
}

// Runs the same table against images placed against a guard at either end, so a stray access just
// past that end cannot go unnoticed. Lane 3 holds -inf here instead of NaN.
TEST(Trilinear, WorkedValuesOnGuardedImages) {
    const ref::image img = counting(kind::image_3d, 4, 3, 5);
    for (auto where : {vvtest::placement::flush_front, vvtest::placement::flush_back}) {
        // One image serves all cases and tiers of a placement, since reads leave it unchanged.
        const vvtest::test_image dev = device_image(kind::image_3d, img, where);
        for (const worked_case& w : worked_3d()) {
            const float c[4] = {w.x, w.y, w.z, -inf_f};
            for (tier t : vvtest::all_tiers)
                EXPECT_TRUE(same(read1(t, block_3d + w.slot, dev.descriptor(), c), w.want)) << w.slot;
        }
    }
}

// x within each row, then y within each slice, then z, p always the first-index corner: an
// infinity placed on one corner shows which operand it was in each of the seven blends.
TEST(Trilinear, BlendOrderWithNonFinitePixels) {
    // The expected values fit p + t * (q - p). With p = inf, q - p is -inf and the sum is NaN;
    // with q = inf the result stays inf. Swapping the operands of a blend, or weighting both as (1
    // - t) * p + t * q, would therefore change a case below.
    ref::image img = counting(kind::image_3d, 4, 3, 5);
    img.at(1, 1, 1) = {inf_f, -0.0f};  // the first corner at (1.5, 1.5, 1.5) and c000 of (2, 2, 2)
    img.at(2, 2, 2) = {inf_f, 5.0f};   // c111 of (2, 2, 2)
    img.at(3, 0, 4) = {-inf_f, 1.0f};  // p of the wrapped x pair of row 0 at (0, 0, 0.9)
    const vvtest::test_image dev = device_image(kind::image_3d, img);
    // G stays finite and checks the weights beside the infinities: at (2, 2, 2) the eight G values
    // add up to -1000, and a weight of 1/8 each gives -125.
    const struct {
        unsigned slot;
        float x, y, z;
        lanes want;
    } cases[] = {
        {slot_none, 1.5f, 1.5f, 1.5f, lanes_of(inf_f, -0.0f, 0, 1)},  // all collapsed: no blend
        {slot_none, 2.0f, 2.0f, 2.0f, lanes_of(nan_f, -125.0f, 0, 1)}, // G: -0.0 as p, 5 as the last q
        {slot_none, 2.0f, 1.5f, 1.5f, lanes_of(nan_f, -56.5f, 0, 1)}, // x: inf first -> NaN
        {slot_none, 1.0f, 1.5f, 1.5f, lanes_of(inf_f, -55.5f, 0, 1)}, // x: inf second -> inf
        {slot_none, 1.5f, 1.0f, 1.5f, lanes_of(inf_f, -51.0f, 0, 1)}, // y: inf second
        {slot_none, 1.5f, 1.5f, 2.0f, lanes_of(nan_f, -106.0f, 0, 1)}, // z: inf first
        {slot_repeat_n, 0, 0, 0.9f, lanes_of(nan_f, -311.25f, 0, 1)}, // wrapped x: column 3 is p
    };
    for (const auto& k : cases) {
        const float c[4] = {k.x, k.y, k.z, 0};
        for (tier t : vvtest::all_tiers) {
            const lanes got = read1(t, block_3d + k.slot, dev.descriptor(), c);
            EXPECT_TRUE(same(got, k.want)) << vvtest::tier_tag(t) << " slot " << k.slot << " at " << show_coord(c)
                                           << ": " << show(got) << ", want " << show(k.want);
            // The reference model must agree on the same modified image, which ties the
            // hand-worked values to the model as well as to the library.
            EXPECT_TRUE(same(got, lanes_of(model_read(kind::image_3d, k.slot, img, c).value)))
                << vvtest::tier_tag(t) << " slot " << k.slot << " at " << show_coord(c);
        }
    }
}

// Axes of one pixel collapse onto it under every mode but clamp, which blends it with the
// border; only that pixel is ever read.
TEST(Trilinear, OnePixelAxes) {
    // The only pixel has R = 1, so a clamp result shows the pixel's weight directly: z = 0.25 lies
    // a quarter pixel before the centre, leaving 0.75 for the pixel and 0.25 for the zero border.
    const ref::image img = counting(kind::image_3d, 1, 1, 1);
    const struct {
        unsigned slot;
        float x, y, z;
        lanes want;
    } cases[] = {
        {slot_none, 0.5f, 0.5f, 0.5f, lanes_of(1, -1, 0, 1)},
        {slot_edge, 0.25f, 0.9f, 7.0f, lanes_of(1, -1, 0, 1)},
        {slot_edge_n, nan_f, -inf_f, 0.7f, lanes_of(1, -1, 0, 1)},
        {slot_repeat_n, 0.0f, 0.3f, 0.99f, lanes_of(1, -1, 0, 1)},
        {slot_mirrored_n, 1.0f, 0.3f, -2.5f, lanes_of(1, -1, 0, 1)},
        {slot_clamp, 0.5f, 0.5f, 0.25f, lanes_of(0.75f, -0.75f, 0, 0.75f)},
        {slot_clamp, 0.75f, 0.5f, 0.5f, lanes_of(0.75f, -0.75f, 0, 0.75f)},
        {slot_clamp_n, 0.25f, 0.5f, 0.5f, lanes_of(0.75f, -0.75f, 0, 0.75f)},
    };
    for (const auto& k : cases) {
        const float c[4] = {k.x, k.y, k.z, nan_f};
        for (tier t : vvtest::all_tiers) {
            // The list holds just pixel (0, 0, 0), so a neighbour index of -1 or 1 must be folded
            // back or dropped before the fetch, not read and then given zero weight.
            const lanes got = read_only_these(t, block_3d + k.slot, kind::image_3d, img, {{0, 0, 0}}, c);
            EXPECT_TRUE(same(got, k.want)) << vvtest::tier_tag(t) << " slot " << k.slot << " at " << show_coord(c)
                                           << ": " << show(got);
        }
    }
}

// Lane 3 never reaches the result.
TEST(Trilinear, LaneThreeIsIgnored) {
    const ref::image img = counting(kind::image_3d, 4, 3, 5);
    const vvtest::test_image dev = device_image(kind::image_3d, img);
    // The fixed seed makes each run draw the same coordinates, so a failure can be repeated.
    lcg g(11);
    for (unsigned slot : linear_slots)
        for (int n = 0; n < 64; ++n) {
            // Bit 3 of the slot marks the modes with normalized coordinates, and axis_value needs
            // to know which kind to draw.
            const bool normalized = slot & 8u;
            // The sizes 4, 3 and 5 must match the image axes in x, y, z order. Lane 3 starts at 0
            // for the baseline read.
            const float c[4] = {axis_value(g, 4, normalized, true), axis_value(g, 3, normalized, true),
                                axis_value(g, 5, normalized, true), 0};
            for (tier t : vvtest::all_tiers) {
                // The baseline is taken per tier, so this test checks only that lane 3 has no
                // influence; it does not compare tiers with each other.
                const lanes clean = read1(t, block_3d + slot, dev.descriptor(), c);
                // Covers NaN, an infinity, a finite value beyond the int32 range and a pattern
                // with all bits set, each of which could leak through a different arithmetic or
                // conversion step.
                for (float junk : {nan_f, -inf_f, 3e9f, ref::float_of(0xFFFFFFFFu)}) {
                    const float d[4] = {c[0], c[1], c[2], junk};
                    EXPECT_TRUE(same(read1(t, block_3d + slot, dev.descriptor(), d), clean)) << slot;
                }
            }
        }
}

}  // namespace
