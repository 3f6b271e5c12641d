// Bilinear single-sample reads of 2D images, the 1D linear clamp-to-border reads, and the
// plain-layout clamp-to-edge copy: worked values on a 4 x 3 image, which pixels each read
// touches, blend order, the non-finite cases of clamp to border, the 1D conventions.
#include "support/filtered_reads.hpp"

namespace {

using namespace ftest;

constexpr unsigned block_2d = velvane::transposed_entry::read_2d_ff;
constexpr unsigned block_1d = velvane::transposed_entry::read_1d_ff;

struct worked_case {
    unsigned slot;
    float x, y;
    float r, g, b, a;  // expected sample; G = -R on the counting image unless NaN
    pixel_list reads;  // every pixel the read may touch (and does: it enters the result)
};

// 4 x 3 image, R = 10y + x + 1, G = -R.
std::vector<worked_case> worked_2d() {
    const float n = nan_f;
    return {
        {slot_none, 1.0f, 1.0f, 6.5f, -6.5f, 0, 1, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}}},
        {slot_none, 0.5f, 0.5f, 1, -1, 0, 1, {{0, 0, 0}}},
        {slot_none, 3.5f, 2.5f, 24, -24, 0, 1, {{3, 2, 0}}},
        {slot_none, 3.5f, 2.0f, 19, -19, 0, 1, {{3, 1, 0}, {3, 2, 0}}},
        {slot_none, 2.0f, 2.5f, 22.5f, -22.5f, 0, 1, {{1, 2, 0}, {2, 2, 0}}},
        {slot_none_n, 0.25f, 0.5f, 11.5f, -11.5f, 0, 1, {{0, 1, 0}, {1, 1, 0}}},
        {slot_clamp, 4.0f, 1.5f, 7, -7, 0, 0.5f, {{3, 1, 0}}},
        {slot_clamp, -0.25f, -0.25f, 0.0625f, -0.0625f, 0, 0.0625f, {{0, 0, 0}}},
        {slot_clamp, 2.0f, 3.0f, 11.25f, -11.25f, 0, 0.5f, {{1, 2, 0}, {2, 2, 0}}},
        {slot_clamp, -0.5f, 1.0f, 0, 0, 0, 0, {}},
        {slot_clamp, 1.0f, 1.0f, 6.5f, -6.5f, 0, 1, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}}},
        {slot_clamp, -0.0f, 0.5f, 0.5f, -0.5f, 0, 0.5f, {{0, 0, 0}}},
        {slot_clamp, 4.5f, 1.5f, 0, 0, 0, 0, {}},
        {slot_clamp, 5.25f, 1.5f, 0, 0, 0, 0, {}},
        {slot_clamp_n, 1.0f, 1.0f, 6, -6, 0, 0.25f, {{3, 2, 0}}},
        {slot_clamp, n, 1.5f, n, n, n, n, {}},
        {slot_clamp, 1.5f, n, n, n, n, n, {}},
        {slot_clamp, n, -3.0f, 0, 0, 0, 0, {}},
        {slot_clamp, inf_f, 1.5f, 0, 0, 0, 0, {}},
        {slot_clamp, -inf_f, 1.5f, 0, 0, 0, 0, {}},
        {slot_clamp, 1.5f, 3e9f, 0, 0, 0, 0, {}},
        {slot_edge_n, 1.0f, 1.0f, 24, -24, 0, 1, {{3, 2, 0}}},
        {slot_edge_n, n, n, 24, -24, 0, 1, {{3, 2, 0}}},
        {slot_edge_n, -inf_f, 0.5f, 11, -11, 0, 1, {{0, 1, 0}}},
        {slot_edge, 5.0f, -1.0f, 4, -4, 0, 1, {{3, 0, 0}}},
        {slot_edge, 0.25f, 2.75f, 21, -21, 0, 1, {{0, 2, 0}}},
        {slot_edge, n, inf_f, 24, -24, 0, 1, {{3, 2, 0}}},
        {slot_edge, 2.0f, 1.0f, 7.5f, -7.5f, 0, 1, {{1, 0, 0}, {2, 0, 0}, {1, 1, 0}, {2, 1, 0}}},
        {slot_repeat_n, 0.0f, 0.5f, 12.5f, -12.5f, 0, 1, {{3, 1, 0}, {0, 1, 0}}},
        {slot_repeat_n, 1.0f, 0.5f, 12.5f, -12.5f, 0, 1, {{3, 1, 0}, {0, 1, 0}}},
        {slot_repeat_n, 0.5f, 0.0f, 12.5f, -12.5f, 0, 1, {{1, 2, 0}, {2, 2, 0}, {1, 0, 0}, {2, 0, 0}}},
        {slot_repeat_n, 0.0f, 0.0f, 12.5f, -12.5f, 0, 1, {{3, 2, 0}, {0, 2, 0}, {3, 0, 0}, {0, 0, 0}}},
        {slot_repeat_n, 0.0625f, 0.5f, 11.75f, -11.75f, 0, 1, {{3, 1, 0}, {0, 1, 0}}},
        {slot_repeat_n, -1e-10f, 0.5f, 12.5f, -12.5f, 0, 1, {{3, 1, 0}, {0, 1, 0}}},
        {slot_repeat_n, -0.125f, 0.5f, 14, -14, 0, 1, {{3, 1, 0}}},
        {slot_mirrored_n, 1.25f, 0.5f, 13.5f, -13.5f, 0, 1, {{2, 1, 0}, {3, 1, 0}}},
        {slot_mirrored_n, -0.25f, 0.5f, 11.5f, -11.5f, 0, 1, {{0, 1, 0}, {1, 1, 0}}},
        {slot_mirrored_n, 1.0f, 1.0f, 24, -24, 0, 1, {{3, 2, 0}}},
        {slot_mirrored_n, 3.0f, 1.0f, 24, -24, 0, 1, {{3, 2, 0}}},
    };
}

// Every worked value in every tier, each read on images where only the listed pixels exist.
TEST(Bilinear2D, WorkedValuesReadOnlyTheirCorners) {
    const ref::image img = counting(kind::image_2d, 4, 3);
    for (const worked_case& w : worked_2d()) {
        const float c[4] = {w.x, w.y, nan_f, -inf_f};
        const lanes expected = lanes_of(w.r, w.g, w.b, w.a);
        for (tier t : vvtest::all_tiers) {
            const lanes got = read_only_these(t, block_2d + w.slot, kind::image_2d, img, w.reads, c);
            EXPECT_TRUE(same(got, expected)) << vvtest::tier_tag(t) << " slot " << w.slot << " at "
                                             << show_coord(c) << ": " << show(got) << ", want " << show(expected);
        }
    }
}

// The same cases on an image flush against its front guard and against its back guard, and
// with the 1D block's copies of the 2D kernels where one exists (all but the clamp slots).
TEST(Bilinear2D, WorkedValuesOnGuardedImages) {
    const ref::image img = counting(kind::image_2d, 4, 3);
    for (auto where : {vvtest::placement::flush_front, vvtest::placement::flush_back}) {
        const vvtest::test_image dev = device_image(kind::image_2d, img, where);
        for (const worked_case& w : worked_2d()) {
            const float c[4] = {w.x, w.y, 0.0f, 0.0f};
            const lanes expected = lanes_of(w.r, w.g, w.b, w.a);
            for (tier t : vvtest::all_tiers) {
                EXPECT_TRUE(same(read1(t, block_2d + w.slot, dev.descriptor(), c), expected)) << w.slot;
                if ((w.slot & 7u) != velvane::clamp) {
                    EXPECT_TRUE(same(read1(t, block_1d + w.slot, dev.descriptor(), c), expected)) << w.slot;
                }
            }
        }
    }
}

// A blend is p + t (q - p) with p the first-index corner, x before y: an infinity in the first
// corner gives NaN, in the second corner the infinity; a skipped blend passes -0.0 and
// infinities on unchanged. The 2D repeat read blends a collapsed y on its wrapped-x path.
TEST(Bilinear2D, BlendOrderWithNonFinitePixels) {
    ref::image img = counting(kind::image_2d, 4, 3);
    img.at(0, 0) = {inf_f, 1.0f};
    img.at(1, 0) = {1.0f, inf_f};
    img.at(0, 1) = {1.0f, inf_f};
    img.at(2, 2) = {-0.0f, -inf_f};
    img.at(3, 1) = {inf_f, 1.0f};  // the wrapped pair of row 1: (3, 1) is p, (0, 1) is q
    const struct {
        unsigned slot;
        float x, y;
        lanes want;
    } cases[] = {
        {slot_none, 1.0f, 0.5f, lanes_of(nan_f, inf_f, 0, 1)},  // x: inf first, then inf second
        {slot_none, 0.5f, 0.5f, lanes_of(inf_f, 1.0f, 0, 1)},
        {slot_none, 0.5f, 1.0f, lanes_of(nan_f, inf_f, 0, 1)},  // y: row 0 is p
        {slot_none, 2.5f, 2.5f, lanes_of(-0.0f, -inf_f, 0, 1)}, // both axes collapsed: no blend
        {slot_clamp, 2.5f, 2.5f, lanes_of(-0.0f, -inf_f, 0, 1)},
        {slot_edge, 2.5f, 2.5f, lanes_of(-0.0f, -inf_f, 0, 1)},
        // wrapped x on row 1: top = (NaN, inf); the y blend by 0 of inf with itself gives NaN
        {slot_repeat_n, 0.0f, 0.5f, lanes_of(nan_f, nan_f, 0, 1)},
        // a border corner as q: p is still column 3
        {slot_clamp, 4.0f, 1.5f, lanes_of(nan_f, 0.5f, 0, 0.5f)},
    };
    const vvtest::test_image dev = device_image(kind::image_2d, img);
    for (const auto& k : cases) {
        const float c[4] = {k.x, k.y, 0, 0};
        for (tier t : vvtest::all_tiers) {
            const lanes got = read1(t, block_2d + k.slot, dev.descriptor(), c);
            EXPECT_TRUE(same(got, k.want)) << vvtest::tier_tag(t) << " slot " << k.slot << " at " << show_coord(c)
                                           << ": " << show(got) << ", want " << show(k.want);
            img.clear_log();
            EXPECT_TRUE(same(got, lanes_of(model_read(kind::image_2d, k.slot, img, c).value))) << k.slot;
        }
    }
}

// Clamp to border with non-finite coordinates: NaN weights reach the result only through a
// blend that uses them; zero rows and collapsed axes keep them out. No pixel exists here at all.
TEST(Bilinear2D, ClampNonFiniteCoordinatesReadNothing) {
    const ref::image img = counting(kind::image_2d, 4, 3);
    const float n = nan_f, i = inf_f;
    const struct {
        float x, y;
        bool nan_result;
    } cases[] = {
        {n, 1.5f, true},   {1.5f, n, true},  {n, -3.0f, false}, {n, 1.0f, true},   {n, n, true},
        {i, 1.5f, false},  {-i, 1.5f, false}, {1.5f, i, false}, {1.5f, -i, false}, {i, n, true},
        {n, i, false},     {-i, -i, false},  {3e9f, 1.0f, false}, {-3e9f, 1.0f, false}, {1e30f, 1e30f, false},
        {n, 3.5f, false},  {-1.2f, n, true}, {4.5f, n, true},
    };
    for (const auto& k : cases) {
        const float c[4] = {k.x, k.y, 1.0f, 1.0f};
        const lanes want = k.nan_result ? lanes_of(n, n, n, n) : lanes_of(0, 0, 0, 0);
        for (tier t : vvtest::all_tiers) {
            const lanes got = read_only_these(t, block_2d + slot_clamp, kind::image_2d, img, {}, c);
            EXPECT_TRUE(same(got, want)) << vvtest::tier_tag(t) << " at " << show_coord(c) << ": " << show(got);
        }
    }
}

// Lanes 2 and 3 never reach the result: NaN, infinities and arbitrary bits there change nothing.
TEST(Bilinear2D, UnusedLanesAreIgnored) {
    const ref::image img = counting(kind::image_2d, 4, 3);
    const vvtest::test_image dev = device_image(kind::image_2d, img);
    lcg g(7);
    const float junk[][2] = {{nan_f, nan_f}, {inf_f, -inf_f}, {-1e30f, 3e9f}, {ref::float_of(0xFFFFFFFFu), -0.0f}};
    for (unsigned slot : linear_slots)
        for (int n = 0; n < 64; ++n) {
            const bool normalized = slot & 8u;
            float c[4] = {axis_value(g, 4, normalized, true), axis_value(g, 3, normalized, true), 0, 0};
            for (tier t : vvtest::all_tiers) {
                const lanes clean = read1(t, block_2d + slot, dev.descriptor(), c);
                for (const auto& j : junk) {
                    const float d[4] = {c[0], c[1], j[0], j[1]};
                    EXPECT_TRUE(same(read1(t, block_2d + slot, dev.descriptor(), d), clean)) << slot;
                }
            }
        }
}

// ---- 1D images --------------------------------------------------------------------------

// Width 4 under the host's 1D convention (lane 1 = 0.0, extent lane 1 = 1.0, max_index lane 1
// = 0, row_pitch = 0): the clamp kernels of block 0.
TEST(Linear1D, ClampToBorderValuesAndLoads) {
    const ref::image img = counting(kind::image_1d, 4);
    const float n = nan_f;
    const struct {
        unsigned slot;
        float x;
        lanes want;
        pixel_list reads;
    } cases[] = {
        {slot_clamp, 0.25f, lanes_of(0.75f, -0.75f, 0, 0.75f), {{0, 0, 0}}},
        {slot_clamp, 4.25f, lanes_of(1.0f, -1.0f, 0, 0.25f), {{3, 0, 0}}},
        {slot_clamp, -0.25f, lanes_of(0.25f, -0.25f, 0, 0.25f), {{0, 0, 0}}},
        {slot_clamp, 3.75f, lanes_of(3.0f, -3.0f, 0, 0.75f), {{3, 0, 0}}},
        {slot_clamp, 2.5f, lanes_of(3, -3, 0, 1), {{2, 0, 0}}},
        {slot_clamp, 3.5f, lanes_of(4, -4, 0, 1), {{3, 0, 0}}},
        {slot_clamp, 1.0f, lanes_of(1.5f, -1.5f, 0, 1), {{0, 0, 0}, {1, 0, 0}}},
        {slot_clamp, 4.5f, lanes_of(0, 0, 0, 0), {}},
        {slot_clamp, -0.5f, lanes_of(0, 0, 0, 0), {}},
        {slot_clamp, -2.0f, lanes_of(0, 0, 0, 0), {}},
        {slot_clamp, n, lanes_of(0, 0, 0, 0), {}},
        {slot_clamp, inf_f, lanes_of(0, 0, 0, 0), {}},
        {slot_clamp, -inf_f, lanes_of(0, 0, 0, 0), {}},
        {slot_clamp, 3e9f, lanes_of(0, 0, 0, 0), {}},
        {slot_clamp_n, 0.0625f, lanes_of(0.75f, -0.75f, 0, 0.75f), {{0, 0, 0}}},
        {slot_clamp_n, 1.0625f, lanes_of(1.0f, -1.0f, 0, 0.25f), {{3, 0, 0}}},
        {slot_clamp_n, 0.25f, lanes_of(1.5f, -1.5f, 0, 1), {{0, 0, 0}, {1, 0, 0}}},
        {slot_clamp_n, n, lanes_of(0, 0, 0, 0), {}},
    };
    for (const auto& k : cases) {
        const float c[4] = {k.x, 0.0f, nan_f, nan_f};
        for (tier t : vvtest::all_tiers) {
            const lanes got = read_only_these(t, block_1d + k.slot, kind::image_1d, img, k.reads, c);
            EXPECT_TRUE(same(got, k.want)) << vvtest::tier_tag(t) << " slot " << k.slot << " x " << k.x << ": "
                                           << show(got);
        }
    }
}

// Under the 1D convention every kernel of block 0 reads row 0: the clamp_none kernels blend
// rows -1 and 0 by 0.5 (the same row, as row_pitch is 0), so -0.0 becomes +0.0 and an infinity
// NaN there, while the other kernels collapse y.
TEST(Linear1D, BlockZeroKernelsUnderTheConvention) {
    ref::image img = counting(kind::image_1d, 4);
    img.at(2, 0) = {-0.0f, inf_f};
    const vvtest::test_image dev = device_image(kind::image_1d, img);
    const struct {
        unsigned slot;
        float x;
        lanes want;
    } cases[] = {
        {slot_none, 2.5f, lanes_of(0.0f, nan_f, 0, 1)},
        {slot_none_n, 0.625f, lanes_of(0.0f, nan_f, 0, 1)},
        {slot_none, 1.0f, lanes_of(1.5f, -1.5f, 0, 1)},
        {slot_edge, 2.5f, lanes_of(-0.0f, inf_f, 0, 1)},
        {slot_edge_n, 0.625f, lanes_of(-0.0f, inf_f, 0, 1)},
        {slot_repeat_n, 0.625f, lanes_of(-0.0f, inf_f, 0, 1)},
        {slot_mirrored_n, 0.625f, lanes_of(-0.0f, inf_f, 0, 1)},
        {slot_clamp, 2.5f, lanes_of(-0.0f, inf_f, 0, 1)},
        {slot_clamp_n, 0.625f, lanes_of(-0.0f, inf_f, 0, 1)},
        {slot_edge, 5.0f, lanes_of(4, -4, 0, 1)},
        {slot_repeat_n, 0.0f, lanes_of(2.5f, -2.5f, 0, 1)},  // pixel 3 then pixel 0
    };
    for (const auto& k : cases) {
        const float c[4] = {k.x, 0.0f, -inf_f, nan_f};
        for (tier t : vvtest::all_tiers) {
            const lanes got = read1(t, block_1d + k.slot, dev.descriptor(), c);
            EXPECT_TRUE(same(got, k.want)) << vvtest::tier_tag(t) << " slot " << k.slot << " x " << k.x << ": "
                                           << show(got) << ", want " << show(k.want);
            EXPECT_TRUE(same(got, lanes_of(model_read(kind::image_1d, k.slot, img, c).value))) << k.slot;
        }
    }
}

// ---- plain-layout copy -----------------------------------------------------------------------

// Its 32-bit shape takes the descriptor in eax.
#if defined(__i386__)
typedef __m128(__attribute__((regparm(1))) * plain_copy_fn)(const image_descriptor*, __m128);
#else
typedef __m128 (*plain_copy_fn)(const image_descriptor*, __m128);
#endif

// No table holds it: found by name; it computes what slot 18 computes, bit for bit.
TEST(PlainClampEdgeCopy, SameBitsAsTheTableKernel) {
    ref::image img = counting(kind::image_2d, 4, 3);
    img.at(3, 2) = {-0.0f, inf_f};
    const vvtest::test_image dev = device_image(kind::image_2d, img);
    lcg g(99);
    for (tier t : vvtest::all_tiers) {
        const std::string name = std::string("__read_2d_ff_unnormalized_linear_clamp_edge_velvane_") + vvtest::tier_tag(t);
        const auto copy = reinterpret_cast<plain_copy_fn>(const_cast<void*>(library().symbol_address(name)));
        ASSERT_NE(copy, nullptr) << name;
        EXPECT_EQ(library().symbol_name(reinterpret_cast<const void*>(copy)), name);
        for (int n = 0; n < 400; ++n) {
            float c[4] = {axis_value(g, 4, false, true), axis_value(g, 3, false, true), nan_f, 0};
            if (n == 0) c[0] = 2.0f, c[1] = 1.0f;
            lanes got;
            const __m128 s = copy(dev.descriptor(), _mm_loadu_ps(c));
            std::memcpy(got.u, &s, 16);
            const lanes want = read1(t, block_2d + slot_edge, dev.descriptor(), c);
            EXPECT_TRUE(std::memcmp(got.u, want.u, 16) == 0) << name << " at " << show_coord(c) << ": " << show(got)
                                                            << " vs " << show(want);
            if (n == 0) {
                EXPECT_TRUE(same(got, lanes_of(7.5f, -7.5f, 0, 1))) << show(got);
            }
        }
    }
}

}  // namespace
