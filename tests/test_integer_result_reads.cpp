// Signed (if) and unsigned (uf) single-sample reads with float coordinates, through their table
// slots: conversions of hand-worked channel values, the float read's pixel converted for any
// coordinate, the model on randomized tables, the border reading no pixel, tiers and builds.
#include "support/integer_reads.hpp"

namespace {

using namespace vvint;

vvtest::image_shape one_pixel(vvtest::image_kind kind, vvtest::placement where) {
    return shape_of(kind, 1, 1, 1).placed(where);
}

lanes convert(result_kind k, const lanes& v) {
    lanes out{};
    for (int c = 0; c < 4; ++c)
        out[c] = k == result_kind::signed_result ? uint32_t(ref::signed_conversion(from_bits(v[c])))
                                                 : ref::unsigned_conversion(from_bits(v[c]));
    return out;
}

// Coordinates of every class: inside, on the edges, beyond them, NaN, infinities, huge values.
float random_coordinate(std::mt19937& rng, float extent, bool normalized) {
    static const float notable[] = {0.0f,   -0.0f,  -1e-30f, 1.0f,   -1.0f, 0.5f, 0.999999f,
                                     1e10f,  -1e10f, 3e9f,    -3e9f,  std::numeric_limits<float>::infinity(),
                                     -std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()};
    const float scale = normalized ? 1.0f : extent;
    switch (rng() % 6) {
    case 0: return notable[rng() % (sizeof notable / sizeof notable[0])];
    case 1: return from_bits(rng());
    case 2: return (float(rng() % 4096) / 4096.0f * 1.6f - 0.3f) * scale;  // around the image
    case 3: return float(int(rng() % 9) - 2) * (normalized ? 1.0f / extent : 1.0f);  // pixel edges
    default: return float(rng() % 4096) / 4096.0f * scale;  // inside
    }
}

TEST(IntegerResultReads, ChannelValuesConvertAsWorkedOutByHand) {
    const auto& cases = conversion_cases();
    for (const result_block& b : result_blocks())
        for (vvtest::placement where : {vvtest::placement::flush_front, vvtest::placement::flush_back}) {
            vvtest::test_image img(one_pixel(b.kind, where), [](int, int, int) { return velvane::pixel{0, 0}; });
            for (size_t i = 0; i < cases.size(); ++i) {
                const conversion_case& r = cases[i];
                const conversion_case& g = cases[(i + 7) % cases.size()];
                img.set_bits(0, 0, 0, {r.value_bits, g.value_bits});
                const bool is_signed = b.result == result_kind::signed_result;
                const lanes want = is_signed ? lanes{uint32_t(r.as_signed), uint32_t(g.as_signed), 0u, 1u}
                                             : lanes{r.as_unsigned, g.as_unsigned, 0u, 1u};
                for (tier t : vvtest::all_tiers) {
                    // Unnormalized clamp_none and normalized clamp both read the one pixel.
                    EXPECT_EQ(read1(t, b.start + 0, img.descriptor(), float_coord(0.5f, 0.5f, 0.5f)), want)
                        << b.family << " " << vvtest::tier_tag(t) << " R " << r.label << " G " << g.label;
                    EXPECT_EQ(read1(t, b.start + 9, img.descriptor(), float_coord(0.25f, 0.75f, 0.5f)), want)
                        << b.family << " " << vvtest::tier_tag(t) << " R " << r.label << " G " << g.label;
                }
            }
        }
}

// The integer read fetches what the float read of the same sampler fetches, for every coordinate
// the float read accepts, and converts it: converting the float read's result must give the same
// lanes, the border (all zeros) included.
TEST(IntegerResultReads, ConvertTheFloatReadForAnyCoordinate) {
    std::mt19937 rng(20240611);
    for (const result_block& b : result_blocks())
        for (vvtest::placement where : {vvtest::placement::flush_front, vvtest::placement::flush_back}) {
            vvtest::test_image img = vvtest::test_image::from_bits(
                shape_of(b.kind, 5, 3, 4).placed(where),
                [&](int, int, int) { return vvtest::pixel_bits{random_channel(rng), random_channel(rng)}; });
            for (unsigned mode : nearest_modes) {
                const bool normalized = mode & 8u;
                for (int n = 0; n < 300; ++n) {
                    const lanes c = float_coord(random_coordinate(rng, 5, normalized), random_coordinate(rng, 3, normalized),
                                                random_coordinate(rng, 4, normalized), from_bits(rng()));
                    for (tier t : vvtest::all_tiers) {
                        const lanes f = read1(t, b.float_start + mode, img.descriptor(), c);
                        const lanes i = read1(t, b.start + mode, img.descriptor(), c);
                        ASSERT_EQ(i, convert(b.result, f))
                            << b.family << " mode " << mode << " " << vvtest::tier_tag(t) << " at " << show(c);
                    }
                }
            }
        }
}

// Against the model on a randomized table; where the model is defined every tier gives its bits.
TEST(IntegerResultReads, MatchTheModelInEveryTier) {
    std::mt19937 rng(777);
    size_t defined = 0;
    for (const result_block& b : result_blocks()) {
        vvtest::test_image img = vvtest::test_image::from_bits(
            shape_of(b.kind, 6, 4, 5),
            [&](int, int, int) { return vvtest::pixel_bits{random_channel(rng), random_channel(rng)}; });
        const ref::image model = model_of(img);
        for (unsigned mode : nearest_modes) {
            const bool normalized = mode & 8u;
            for (int n = 0; n < 400; ++n) {
                const float x = random_coordinate(rng, 6, normalized), y = random_coordinate(rng, 4, normalized),
                            z = random_coordinate(rng, 5, normalized);
                const lanes c = float_coord(x, y, z, from_bits(rng()));
                const ref::result want = b.model(model, mode, x, y, z);
                model.clear_log();
                lanes first{};
                for (tier t : vvtest::all_tiers) {
                    const lanes got = read1(t, b.start + mode, img.descriptor(), c);
                    ASSERT_TRUE(ref::matches(want, got.data(), false))
                        << b.family << " mode " << mode << " " << vvtest::tier_tag(t) << " at " << show(c)
                        << ": got " << show(got) << ", model " << show(to_lanes(want));
                    if (t == tier::sse3) first = got;
                    if (want.defined) {
                        EXPECT_EQ(got, first) << b.family << " mode " << mode << " " << vvtest::tier_tag(t)
                                              << " differs from SSE3 at " << show(c);
                    }
                }
                defined += want.defined;
            }
        }
    }
    EXPECT_GT(defined, size_t(6 * 8 * 400 / 2)) << "too few coordinates inside the obligations";
}

// Under clamp a position outside the image returns four integer zeros and reads nothing: here the
// descriptor's pixel_base points into an unreadable page, so any pixel access faults.
TEST(IntegerResultReads, ClampBorderReadsNoPixel) {
    const vvtest::guarded_region guard(16, vvtest::placement::flush_back);
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    const float outside[] = {-0.5f, -1e-30f, 1.0f, 2.5f, nan, inf, -inf, 3e9f, -3e9f, 1e10f};
    for (const result_block& b : result_blocks()) {
        vvtest::test_image img(one_pixel(b.kind, vvtest::placement::flush_back),
                               [](int, int, int) { return velvane::pixel{5.0f, 6.0f}; });
        alignas(16) velvane::image_descriptor d = *img.descriptor();
        d.pixel_base = guard.end();
        const int axes = b.kind == vvtest::image_kind::image_3d ? 3 : 2;
        for (unsigned mode : {1u, 9u})
            for (int axis = 0; axis < axes; ++axis)
                for (float o : outside) {
                    float c[3] = {0.5f, 0.5f, 0.5f};
                    c[axis] = o;
                    for (tier t : vvtest::all_tiers)
                        EXPECT_EQ(read1(t, b.start + mode, &d, float_coord(c[0], c[1], c[2], nan)), (lanes{0, 0, 0, 0}))
                            << b.family << " mode " << mode << " axis " << axis << " at " << o;
                }
    }
}

// A one-pixel image against either guard page: every sampler reads that pixel or, under clamp,
// returns the border, whatever the coordinate.
TEST(IntegerResultReads, OnePixelImageAtTheEdgeOfMemory) {
    std::mt19937 rng(5);
    for (const result_block& b : result_blocks())
        for (vvtest::placement where : {vvtest::placement::flush_front, vvtest::placement::flush_back}) {
            vvtest::test_image img(one_pixel(b.kind, where), [](int, int, int) { return velvane::pixel{7.5f, -1.5f}; });
            const lanes pixel = b.result == result_kind::signed_result ? lanes{8u, uint32_t(-2), 0u, 1u}
                                                                       : lanes{7u, 4294967295u, 0u, 1u};
            for (unsigned mode : nearest_modes)
                for (int n = 0; n < 200; ++n) {
                    const bool normalized = mode & 8u;
                    // The repeat modes are obliged to finite coordinates only.
                    const bool repeat = (mode & 7u) >= velvane::clamp_repeat;
                    float c[3];
                    for (float& v : c)
                        do v = random_coordinate(rng, 1, normalized);
                        while (repeat && !std::isfinite(v));
                    const bool in_clamp = (mode & 7u) == velvane::clamp;
                    for (tier t : vvtest::all_tiers) {
                        const lanes got = read1(t, b.start + mode, img.descriptor(), float_coord(c[0], c[1], c[2]));
                        if (in_clamp && got == lanes{0, 0, 0, 0}) continue;
                        EXPECT_EQ(got, pixel) << b.family << " mode " << mode << " " << vvtest::tier_tag(t);
                    }
                }
        }
}

// The layer of an array read is never border: clamp with x and y inside reads the first or last
// layer; x or y outside is border whatever the layer.
TEST(IntegerResultReads, ArrayLayerIsNeverBorder) {
    vvtest::test_image img(vvtest::image_shape::two_d_array(4, 3, 5), [](int x, int y, int z) {
        const float r = float(100 * z + 10 * y + x + 1);
        return velvane::pixel{r, -r};
    });
    struct layer_case {
        float x, y, layer;
        int want_layer;  // -1: border
    };
    const layer_case cases[] = {{1.5f, 2.5f, 9.7f, 4}, {1.5f, 2.5f, -3.0f, 0}, {1.5f, 2.5f, 2.5f, 2},
                                {1.5f, 2.5f, 1.5f, 2}, {1.5f, 2.5f, -0.7f, 0}, {1.5f, 2.5f, 7.0f, 4},
                                {4.0f, 0.5f, 2.0f, -1}, {0.5f, -0.5f, 1.0f, -1}};
    for (const result_block& b : result_blocks()) {
        if (b.kind != vvtest::image_kind::image_2d_array) continue;
        for (const layer_case& k : cases) {
            lanes want{0, 0, 0, 0};
            if (k.want_layer >= 0) {
                const int32_t r = 100 * k.want_layer + 10 * 2 + 1 + 1;
                want = b.result == result_kind::signed_result ? lanes{uint32_t(r), uint32_t(-r), 0u, 1u}
                                                              : lanes{uint32_t(r), uint32_t(0) - uint32_t(r), 0u, 1u};
            }
            for (tier t : vvtest::all_tiers)
                EXPECT_EQ(read1(t, b.start + velvane::clamp, img.descriptor(), float_coord(k.x, k.y, k.layer)), want)
                    << b.family << " " << vvtest::tier_tag(t) << " layer " << k.layer;
        }
        // Normalized coordinates leave the layer unscaled.
        const lanes layer2 = read1(tier::sse3, b.start + 9, img.descriptor(), float_coord(0.3f, 0.9f, 2.0f));
        EXPECT_EQ(layer2[0], uint32_t(100 * 2 + 10 * 2 + 1 + 1)) << b.family;
    }
}

// Both builds give the same bits for a fixed table of inputs inside the obligations.
TEST(IntegerResultReads, SameResultsInBothBuilds) {
    std::mt19937 rng(4242);
    std::vector<uint32_t> record;
    for (const result_block& b : result_blocks()) {
        vvtest::test_image img = vvtest::test_image::from_bits(
            shape_of(b.kind, 7, 5, 3),
            [&](int, int, int) { return vvtest::pixel_bits{random_channel(rng), random_channel(rng)}; });
        const ref::image model = model_of(img);
        for (unsigned mode : nearest_modes) {
            const bool normalized = mode & 8u;
            for (int n = 0; n < 100; ++n) {
                const float x = random_coordinate(rng, 7, normalized), y = random_coordinate(rng, 5, normalized),
                            z = random_coordinate(rng, 3, normalized);
                const bool defined = b.model(model, mode, x, y, z).defined;
                model.clear_log();
                if (!defined) continue;
                for (tier t : vvtest::all_tiers) {
                    const lanes got = read1(t, b.start + mode, img.descriptor(), float_coord(x, y, z));
                    record.insert(record.end(), got.begin(), got.end());
                }
            }
        }
    }
    std::string detail;
    EXPECT_NE(vvtest::cross_build_check("integer_result_reads", vvtest::as_bytes(record), &detail),
              vvtest::cross_build_outcome::different)
        << detail;
}

}  // namespace
