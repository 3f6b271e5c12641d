// The value rules of README.md ("Values"), worked by hand: each case below was computed from
// those formulas alone, one float32 operation at a time, and is given as literal bits. The
// library must return them through its slots (single-sample reads, and the four-sample reads of
// both layouts), in every tier, and the reference model must give them too.
//
// The pixel values are not dyadic, so the order of the operations shows in the last bit: each
// blend case names the bits that a plausible other form (the weight-product sum, y before x,
// (1 - t) p + t q) gives instead.
#include "support/read4_2d.hpp"
#include "support/read4_3d.hpp"

namespace {

using namespace ftest;
using velvane::transposed_entry::read_2d_ff;
using velvane::transposed_entry::read_3d_ff;

float from_bits(uint32_t b) { return ref::float_of(b); }

// A 2 x 2 image (or 2 x 2 x 2) with R from `r` in x-fastest order and G = -R.
ref::image blend_image(std::initializer_list<float> r, int depth) {
    ref::image img(2, 2, depth);
    int k = 0;
    for (float v : r) {
        img.at(k & 1, (k >> 1) & 1, k >> 2) = {v, -v};
        ++k;
    }
    return img;
}

struct worked {
    const char* what;
    unsigned slot;        // in the 2D or 3D float block
    float x, y, z;
    uint32_t r;           // expected R bits; G = -R, B = 0, A = 1
    uint32_t other_form;  // what a different order or form of the blend gives (0: no such case)
};

// 2D, R = 0.1, 0.7 (row 0), 0.3, 0.9 (row 1), at (0.85, 1.2):
//   u'x = 0.85 + (-0.5) = 0.350000024 (0x3EB33334), floor 0, tx = 0.350000024, pair (0, 1)
//   u'y = 1.2 + (-0.5) = 0.700000048 (0x3F333334), floor 0, ty = 0.700000048, pair (0, 1)
//   top = 0.1 + tx * (0.7 - 0.1) = 0.310000002 (0x3E9EB852)
//   bottom = 0.3 + tx * (0.9 - 0.3) = 0.50999999 (0x3F028F5C)
//   result = top + ty * (bottom - top) = 0.449999988 (0x3EE66666)
// The weight-product sum, y before x, and (1 - ty) top + ty bottom all give 0x3EE66667.
// Normalized, (0.425, 0.6) scales by the size 2 to the same u exactly.
//
// 3D, R = 0.1, 0.7, 0.3, 0.9 (slice 0), 0.2, 0.6, 0.4, 0.8 (slice 1), at (0.6, 1.4, 1.3):
//   tx = 0.100000024 (0x3DCCCCD0), ty = 0.899999976 (0x3F666666), tz = 0.799999952 (0x3F4CCCCC)
//   X00 = lerp(0.1, 0.7, tx) = 0x3E23D70B, X10 = lerp(0.3, 0.9, tx) = 0x3EB851EC
//   X01 = lerp(0.2, 0.6, tx) = 0x3E75C290, X11 = lerp(0.4, 0.8, tx) = 0x3EE147AF
//   Y0 = lerp(X00, X10, ty) = 0x3EAE147B, Y1 = lerp(X01, X11, ty) = 0x3ED70A3E
//   result = lerp(Y0, Y1, tz) = 0.404000014 (0x3ECED917); z blended first gives 0x3ECED916.
const worked blend_cases_2d[] = {
    {"bilinear clamp_none", 16, 0.85f, 1.2f, 0, 0x3EE66666u, 0x3EE66667u},
    {"bilinear clamp", 17, 0.85f, 1.2f, 0, 0x3EE66666u, 0x3EE66667u},
    {"bilinear clamp_edge", 18, 0.85f, 1.2f, 0, 0x3EE66666u, 0x3EE66667u},
    {"bilinear normalized clamp_none", 24, 0.425f, 0.6f, 0, 0x3EE66666u, 0x3EE66667u},
    {"bilinear normalized clamp_edge", 26, 0.425f, 0.6f, 0, 0x3EE66666u, 0x3EE66667u},
};
const worked blend_cases_3d[] = {
    {"trilinear clamp_none", 16, 0.6f, 1.4f, 1.3f, 0x3ECED917u, 0x3ECED916u},
    {"trilinear clamp_edge", 18, 0.6f, 1.4f, 1.3f, 0x3ECED917u, 0x3ECED916u},
};

// The repeat mappings on the 4 x 3 counting image (R = 1 + x + 10y), normalized:
//   mirrored x = 1.3: h = 1.3 * 0.5 = 0.649999976, rint 1, s = 2, |1.3 - 2| = 0.700000048,
//     u = 4 * 0.700000048 = 2.80000019, u' = 2.30000019, tx = 0.300000191 (0x3E9999A0), pair (2, 3)
//   mirrored y = -0.4: h = -0.2, rint -0, s = -0, |-0.4 - (-0)| = 0.4, u = 3 * 0.4 = 1.20000005,
//     u' = 0.700000048, ty = 0.700000048, pair (0, 1)
//   top = lerp(3, 4, tx) = 3.30000019, bottom = lerp(13, 14, tx) = 13.3000002,
//   result = lerp(top, bottom, ty) = 10.3000011 (0x4124CCCE)
//   repeat x = -0.3: -0.3 - floor(-0.3) = 0.699999988, u = 2.79999995, tx = 0.299999952, pair (2, 3)
//   repeat y = 0.55: u = 3 * 0.55 = 1.6500001, u' = 1.1500001, ty = 0.150000095, pair (1, 2)
//   top = lerp(13, 14, tx) = 13.3000002, bottom = lerp(23, 24, tx) = 23.2999992,
//   result = 14.8000011 (0x416CCCCE)
//   nearest mirrored x = -0.3: h = -0.15, rint -0, u = 4 * 0.3 = 1.20000005, i = trunc(u) = 1;
//     y = 2.6: h = 1.29999995, rint 1, s = 2, |2.6 - 2| = 0.599999905, u = 1.79999971, i = 1:
//     pixel (1, 1) = 12
//   nearest repeat x = -0.3: u = 2.79999995, i = 2; y = 1.0: u = 3 * 0 = 0, i = 0: pixel (2, 0) = 3
const worked repeat_cases[] = {
    {"bilinear mirrored repeat", 28, 1.3f, -0.4f, 0, 0x4124CCCEu, 0},
    {"bilinear repeat", 27, -0.3f, 0.55f, 0, 0x416CCCCEu, 0},
    {"nearest mirrored repeat", 12, -0.3f, 2.6f, 0, 0x41400000u, 0},
    {"nearest repeat", 11, -0.3f, 1.0f, 0, 0x40400000u, 0},
};

lanes expected_of(const worked& w) {
    const float r = from_bits(w.r);
    return lanes_of(r, -r, 0.0f, 1.0f);
}

std::string label(const worked& w, tier t) { return std::string(w.what) + " in " + vvtest::tier_tag(t); }

// One case through the single-sample slot of every tier, and through the reference model.
void check_single(const worked& w, kind k, const ref::image& img) {
    const vvtest::test_image dev = device_image(k, img);
    const float c[4] = {w.x, w.y, w.z, 0.0f};
    const lanes want = expected_of(w);
    const unsigned block = k == kind::image_3d ? read_3d_ff : read_2d_ff;
    for (tier t : vvtest::all_tiers) {
        const lanes got = read1(t, block + w.slot, dev.descriptor(), c);
        EXPECT_TRUE(same(got, want)) << label(w, t) << ": " << show(got) << ", want " << show(want);
    }
    const ref::result model = model_read(k, w.slot, img, c);
    EXPECT_TRUE(same(lanes_of(model.value), want)) << w.what << " (model): " << show(lanes_of(model.value));
}

TEST(ValueRules, BilinearBlendsXThenYAsWrittenDown) {
    const ref::image img = blend_image({0.1f, 0.7f, 0.3f, 0.9f}, 1);
    for (const worked& w : blend_cases_2d) {
        ASSERT_NE(w.r, w.other_form);  // the case tells the orders apart
        check_single(w, kind::image_2d, img);
        // Every lane of a four-sample read gives the same sample, in both layouts.
        const vvtest::test_image dev = r4test::device_2d(img);
        const float x[4] = {w.x, w.x, w.x, w.x}, y[4] = {w.y, w.y, w.y, w.y};
        for (tier t : vvtest::all_tiers)
            for (vvtest::layout l : vvtest::all_layouts) {
                const r4test::four got = r4test::read4(t, l, w.slot, dev.descriptor(), x, y);
                for (int i = 0; i < 4; ++i)
                    EXPECT_TRUE(same(got.s[i], expected_of(w)))
                        << label(w, t) << " " << vvtest::layout_name(l) << " read4 lane " << i << ": " << show(got.s[i]);
            }
    }
}

TEST(ValueRules, TrilinearBlendsXThenYThenZAsWrittenDown) {
    const ref::image img = blend_image({0.1f, 0.7f, 0.3f, 0.9f, 0.2f, 0.6f, 0.4f, 0.8f}, 2);
    for (const worked& w : blend_cases_3d) {
        ASSERT_NE(w.r, w.other_form);
        check_single(w, kind::image_3d, img);
        const vvtest::test_image dev = device_image(kind::image_3d, img);
        const r43::four_lanes got = r43::read4_checked(w.slot, dev.descriptor(), r43::same_in_every_lane(w.x, w.y, w.z));
        for (int i = 0; i < 4; ++i)
            EXPECT_TRUE(same(got.s[i], expected_of(w))) << w.what << " read4 lane " << i << ": " << show(got.s[i]);
    }
}

TEST(ValueRules, RepeatAndMirroredRepeatMapAsWrittenDown) {
    const ref::image img = counting(kind::image_2d, 4, 3);
    for (const worked& w : repeat_cases) check_single(w, kind::image_2d, img);
}

}  // namespace
