// Filtered single-sample reads of image arrays: the layer rule (rounded half to even, never
// scaled, never border) in every member, reads confined to the selected layer, the 1D-array
// clamp-to-border kernels, and the wrapped-x path that skips a collapsed y.
#include "support/filtered_reads.hpp"

namespace {

using namespace ftest;

constexpr unsigned block_2d_arr = velvane::transposed_entry::read_2d_arr_ff;
constexpr unsigned block_1d_arr = velvane::transposed_entry::read_1d_arr_ff;

// A position at the centre of pixel (0, 0) for every sampler of the slot.
void centre_of_first_pixel(unsigned slot, float width, float height, float c[2]) {
    const bool normalized = slot & 8u;
    c[0] = normalized ? 0.5f / width : 0.5f;
    c[1] = normalized ? 0.5f / height : 0.5f;
}

// Layer values and the layer each selects, with 3 layers.
const struct {
    float layer;
    int selected;
} layer_cases[] = {
    {0.5f, 0},  {1.5f, 2},  {2.5f, 2},   {0.49999997f, 0}, {-0.5f, 0},   {-0.7f, 0},   {7.0f, 2},
    {nan_f, 2}, {inf_f, 2}, {-inf_f, 0}, {1.0f, 1},        {-1e30f, 0},  {3e9f, 2},    {2.4999998f, 2},
    {0x1p31f, 2}, {-0.0f, 0}, {1.4999999f, 1},
};

// Every member of both array blocks, in every tier: the layer alone decides which layer's pixel
// (0, 0) comes back, and nothing of the other layers is read.
TEST(ArrayFiltered, LayerRuleInEveryMember) {
    for (kind k : {kind::array_2d, kind::array_1d}) {
        const ref::image img = counting(k, 4, 3, 3);
        const unsigned block = block_of(k);
        for (unsigned slot : linear_slots)
            for (const auto& lc : layer_cases) {
                float c[4] = {0, 0, lc.layer, nan_f};
                centre_of_first_pixel(slot, float(img.width), float(img.height), c);
                if (k == kind::array_1d) c[1] = 0.0f;
                const float r = float(1 + 100 * lc.selected);
                for (tier t : vvtest::all_tiers) {
                    const lanes got = read_only_these(t, block + slot, k, img, {{0, 0, lc.selected}}, c);
                    EXPECT_TRUE(same(got, lanes_of(r, -r, 0, 1)))
                        << vvtest::tier_tag(t) << " entry " << block + slot << " layer " << lc.layer << ": " << show(got);
                }
            }
    }
}

// The SSE3 tier bounds its rounding of the layer by the host's rint_limit; every limit up to
// 2^31 selects the same layers.
TEST(ArrayFiltered, RintLimitDoesNotChangeTheLayer) {
    const ref::image img = counting(kind::array_2d, 4, 3, 3);
    vvtest::test_image dev = device_image(kind::array_2d, img);
    for (float limit : {8388608.0f, 2147483648.0f, 1.0f, 0.0f})
        for (unsigned slot : linear_slots)
            for (const auto& lc : layer_cases) {
                dev.set_rint_limit(limit);
                float c[4] = {0, 0, lc.layer, 0};
                centre_of_first_pixel(slot, 4, 3, c);
                const float r = float(1 + 100 * lc.selected);
                for (tier t : vvtest::all_tiers)
                    EXPECT_TRUE(same(read1(t, block_2d_arr + slot, dev.descriptor(), c), lanes_of(r, -r, 0, 1)))
                        << vvtest::tier_tag(t) << " slot " << slot << " layer " << lc.layer << " limit " << limit;
            }
}

TEST(ArrayFiltered, WorkedValues) {
    const struct {
        kind k;
        int w, h, layers;
        unsigned slot;
        float x, y, layer;
        lanes want;
        pixel_list reads;
    } cases[] = {
        // the normalized kernels do not scale the layer
        {kind::array_2d, 2, 2, 4, slot_edge_n, 0.25f, 0.25f, 1.0f, lanes_of(101, -101, 0, 1), {{0, 0, 1}}},
        {kind::array_2d, 4, 3, 3, slot_none, 0.5f, 0.5f, 2.0f, lanes_of(201, -201, 0, 1), {{0, 0, 2}}},
        {kind::array_2d, 4, 3, 3, slot_clamp, 0.5f, 0.5f, 2.0f, lanes_of(201, -201, 0, 1), {{0, 0, 2}}},
        {kind::array_2d, 4, 3, 3, slot_edge, 0.5f, 0.5f, 2.0f, lanes_of(201, -201, 0, 1), {{0, 0, 2}}},
        // a layer beyond the array is not border
        {kind::array_2d, 3, 3, 2, slot_clamp, 1.5f, 1.5f, 9.0f, lanes_of(112, -112, 0, 1), {{1, 1, 1}}},
        {kind::array_2d, 4, 3, 3, slot_clamp, 0.0f, 0.0f, 0.0f, lanes_of(0.25f, -0.25f, 0, 0.25f), {{0, 0, 0}}},
        {kind::array_2d, 4, 3, 3, slot_clamp, 4.0f, 1.5f, 1.0f, lanes_of(57, -57, 0, 0.5f), {{3, 1, 1}}},
        {kind::array_2d, 4, 3, 3, slot_clamp, 1.0f, 1.0f, 1.0f, lanes_of(106.5f, -106.5f, 0, 1),
         {{0, 0, 1}, {1, 0, 1}, {0, 1, 1}, {1, 1, 1}}},
        {kind::array_2d, 4, 3, 3, slot_clamp, -0.5f, 1.0f, 1.0f, lanes_of(0, 0, 0, 0), {}},
        {kind::array_2d, 4, 3, 3, slot_clamp, nan_f, 1.5f, 1.0f, lanes_of(nan_f, nan_f, nan_f, nan_f), {}},
        {kind::array_2d, 4, 3, 3, slot_none, 3.5f, 2.5f, 2.0f, lanes_of(224, -224, 0, 1), {{3, 2, 2}}},
        // clamp_repeat, width 4, x = 0.0625: columns 3 and 0 of the row and layer, weight 0.75
        {kind::array_2d, 4, 3, 3, slot_repeat_n, 0.0625f, 0.5f, 1.0f, lanes_of(111.75f, -111.75f, 0, 1),
         {{3, 1, 1}, {0, 1, 1}}},
        {kind::array_2d, 4, 3, 3, slot_repeat_n, 0.0f, 0.0f, 1.0f, lanes_of(112.5f, -112.5f, 0, 1),
         {{3, 2, 1}, {0, 2, 1}, {3, 0, 1}, {0, 0, 1}}},
        {kind::array_2d, 4, 3, 3, slot_mirrored_n, 1.25f, 0.5f, 2.0f, lanes_of(213.5f, -213.5f, 0, 1),
         {{2, 1, 2}, {3, 1, 2}}},
        // 1D arrays, width 4: row 0 of the layer, x alone against the border
        {kind::array_1d, 4, 1, 3, slot_clamp, -0.25f, 0.0f, 1.0f, lanes_of(25.25f, -25.25f, 0, 0.25f), {{0, 0, 1}}},
        {kind::array_1d, 4, 1, 3, slot_clamp, 4.25f, 0.0f, 1.0f, lanes_of(26.0f, -26.0f, 0, 0.25f), {{3, 0, 1}}},
        {kind::array_1d, 4, 1, 3, slot_clamp, 1.0f, 0.0f, 1.0f, lanes_of(101.5f, -101.5f, 0, 1), {{0, 0, 1}, {1, 0, 1}}},
        {kind::array_1d, 4, 1, 3, slot_clamp, 2.5f, 0.0f, 2.0f, lanes_of(203, -203, 0, 1), {{2, 0, 2}}},
        {kind::array_1d, 4, 1, 3, slot_clamp, -2.0f, 0.0f, 1.0f, lanes_of(0, 0, 0, 0), {}},
        {kind::array_1d, 4, 1, 3, slot_clamp, nan_f, 0.0f, 1.0f, lanes_of(0, 0, 0, 0), {}},
        {kind::array_1d, 4, 1, 3, slot_clamp, inf_f, 0.0f, 1.0f, lanes_of(0, 0, 0, 0), {}},
        {kind::array_1d, 4, 1, 3, slot_clamp_n, 0.0625f, 0.0f, 0.0f, lanes_of(0.75f, -0.75f, 0, 0.75f), {{0, 0, 0}}},
        // the 2D-array kernels of block 1792 under the 1D convention
        {kind::array_1d, 4, 1, 3, slot_edge, 5.0f, 0.0f, 1.0f, lanes_of(104, -104, 0, 1), {{3, 0, 1}}},
        {kind::array_1d, 4, 1, 3, slot_none, 1.0f, 0.5f, 1.0f, lanes_of(101.5f, -101.5f, 0, 1), {{0, 0, 1}, {1, 0, 1}}},
        {kind::array_1d, 4, 1, 3, slot_repeat_n, 0.0f, 0.0f, 2.0f, lanes_of(202.5f, -202.5f, 0, 1), {{3, 0, 2}, {0, 0, 2}}},
    };
    for (const auto& k : cases) {
        const ref::image img = counting(k.k, k.w, k.h, k.layers);
        const float c[4] = {k.x, k.y, k.layer, nan_f};
        const unsigned index = block_of(k.k) + k.slot;
        for (tier t : vvtest::all_tiers) {
            const lanes got = read_only_these(t, index, k.k, img, k.reads, c);
            EXPECT_TRUE(same(got, k.want)) << vvtest::tier_tag(t) << " entry " << index << " at " << show_coord(c)
                                           << ": " << show(got) << ", want " << show(k.want);
        }
    }
}

// The 1D-array kernels never look at lane 1, and lane 3 of no array kernel reaches a result.
TEST(ArrayFiltered, IgnoredLanes) {
    const ref::image img1 = counting(kind::array_1d, 4, 1, 3);
    const ref::image img2 = counting(kind::array_2d, 4, 3, 3);
    const vvtest::test_image dev1 = device_image(kind::array_1d, img1);
    const vvtest::test_image dev2 = device_image(kind::array_2d, img2);
    lcg g(5);
    for (int n = 0; n < 200; ++n)
        for (unsigned slot : {slot_clamp, slot_clamp_n}) {
            const float c[4] = {axis_value(g, 4, slot & 8u, true), 0.0f, axis_value(g, 3, false, true), 0.0f};
            for (tier t : vvtest::all_tiers) {
                const lanes plain = read1(t, block_1d_arr + slot, dev1.descriptor(), c);
                for (float y : {5.3f, nan_f, -inf_f, -3e9f}) {
                    const float d[4] = {c[0], y, c[2], nan_f};
                    EXPECT_TRUE(same(read1(t, block_1d_arr + slot, dev1.descriptor(), d), plain)) << slot;
                }
            }
        }
    for (unsigned slot : linear_slots)
        for (int n = 0; n < 50; ++n) {
            const float c[4] = {axis_value(g, 4, slot & 8u, true), axis_value(g, 3, slot & 8u, true),
                                axis_value(g, 3, false, true), 0.0f};
            for (tier t : vvtest::all_tiers) {
                const lanes plain = read1(t, block_2d_arr + slot, dev2.descriptor(), c);
                const float d[4] = {c[0], c[1], c[2], nan_f};
                EXPECT_TRUE(same(read1(t, block_2d_arr + slot, dev2.descriptor(), d), plain)) << slot;
            }
        }
}

// On the wrapped-x path of clamp_repeat the array read takes the row as it is when y collapses,
// where the 2D read blends it with itself by 0: visible with an infinity in the row.
TEST(ArrayFiltered, WrappedXSkipsCollapsedY) {
    ref::image img = counting(kind::array_2d, 4, 3, 3);
    img.at(3, 1, 1) = {inf_f, 1.0f};
    img.at(0, 1, 1) = {1.0f, inf_f};
    img.at(2, 2, 2) = {-0.0f, inf_f};
    const vvtest::test_image dev = device_image(kind::array_2d, img);
    const struct {
        unsigned slot;
        float x, y, layer;
        lanes want;
    } cases[] = {
        {slot_repeat_n, 0.0f, 0.5f, 1.0f, lanes_of(nan_f, inf_f, 0, 1)},
        {slot_repeat_n, 0.625f, 0.8333333f, 2.0f, lanes_of(-0.0f, inf_f, 0, 1)},
        {slot_none, 2.5f, 2.5f, 2.0f, lanes_of(-0.0f, inf_f, 0, 1)},
        {slot_clamp, 2.5f, 2.5f, 2.0f, lanes_of(-0.0f, inf_f, 0, 1)},
    };
    for (const auto& k : cases) {
        const float c[4] = {k.x, k.y, k.layer, 0};
        for (tier t : vvtest::all_tiers) {
            const lanes got = read1(t, block_2d_arr + k.slot, dev.descriptor(), c);
            EXPECT_TRUE(same(got, k.want)) << vvtest::tier_tag(t) << " slot " << k.slot << " at " << show_coord(c)
                                           << ": " << show(got) << ", want " << show(k.want);
            EXPECT_TRUE(same(got, lanes_of(model_read(kind::array_2d, k.slot, img, c).value))) << k.slot;
        }
    }
}

}  // namespace
