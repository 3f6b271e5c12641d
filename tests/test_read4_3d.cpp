// Four-sample reads of 3D images through their table slots (plain block 256, transposed block
// 1536), every call through the convention-checking stub: each sample against the scalar
// model, the worked values, clamp to border with non-finite and huge coordinates, which pixels
// each call may touch, descriptor fields the kernels must ignore, tiers and layouts bit for bit,
// and the other build.
#include "support/read4_3d.hpp"

namespace {

using namespace r43;

// ---- slots ---------------------------------------------------------------------------------

TEST(Read4_3d, SlotsHoldTheirKernels) {
    const vvtest::loaded_library& lib = ftest::library();
    for (tier t : vvtest::all_tiers)
        for (vvtest::layout l : vvtest::all_layouts)
            for (unsigned mode = 0; mode < 256; ++mode) {
                const std::string name = lib.symbol_name(reinterpret_cast<const void*>(
                    lib.entry(t, l, block_start(l) + mode)));
                const std::string want = kernel_name(t, l, mode);
                if (want.empty()) {
                    EXPECT_EQ(name.rfind("__illegal_sampler_mode__", 0), 0u) << table_of(t, l) << " mode " << mode;
                } else {
                    EXPECT_EQ(name, want) << table_of(t, l) << " mode " << mode;
                }
            }
}

// ---- against the single-sample model ---------------------------------------------------------

// Every lane of every kernel is the single-sample read of its sampler at its own position, for
// positions inside each sampler's contract (finite; clamp_none filtered reads in [0.5, n - 0.5]);
// the trilinear kernels as numbers, since they blend axes the single-sample read skips. Plain and
// transposed results are transposes of each other, bit for bit, in all three tiers.
TEST(Read4_3d, EveryLaneIsTheSingleSampleRead) {
    const struct {
        int w, h, d;
    } sizes[] = {{4, 3, 5}, {1, 1, 1}, {2, 1, 3}, {5, 4, 2}};
    lcg g(2024);
    for (const auto& s : sizes) {
        ref::image img = signed_zero_image(s.w, s.h, s.d);
        const vvtest::test_image dev = device_image(ftest::kind::image_3d, img);
        for (unsigned mode : modes)
            for (int n = 0; n < 150; ++n) {
                coords4 c;
                for (int i = 0; i < 4; ++i) contract_position(g, mode, img, c, i);
                const four_lanes plain = read4_checked(mode, dev.descriptor(), c);
                for (int i = 0; i < 4; ++i) {
                    const ref::result want = ref::read_3d_ff(img, mode, c.x[i], c.y[i], c.z[i]);
                    ASSERT_TRUE(want.defined) << mode << " " << show(c, i);
                    const bool linear = mode & 16u;
                    EXPECT_TRUE(linear ? same_number(plain.s[i], lanes_of(want.value))
                                       : ftest::same(plain.s[i], lanes_of(want.value)))
                        << "mode " << mode << " lane " << i << " at " << show(c, i) << ": " << ftest::show(plain.s[i])
                        << ", model " << ftest::show(lanes_of(want.value));
                }
            }
    }
}

// ---- worked values -------------------------------------------------------------------------

// Nearest samplers, extent 4 on the axis shown (x, then the same values on y and z), positions
// inside on the other axes: the column read, or -1 for the border colour.
TEST(Read4_3d, NearestWorkedColumns) {
    const float n = nan_f, inf = inf_f;
    const struct {
        unsigned mode;
        float c;
        int column;
    } cases[] = {
        {0x00, 0.0f, 0}, {0x00, 2.9999998f, 2}, {0x00, 3.0f, 3}, {0x00, 3.5f, 3}, {0x00, n, 3}, {0x00, inf, 3},
        {0x00, -0.5f, 0}, {0x08, 1.0f, 3}, {0x08, n, 3}, {0x08, -0.1f, 0},
        {0x02, 4.0f, 3}, {0x02, 1e30f, 3}, {0x02, inf, 3}, {0x02, n, 3}, {0x02, -5.0f, 0}, {0x02, -0.0f, 0},
        {0x02, -inf, 0}, {0x02, 3.9999998f, 3}, {0x0A, 1.0f, 3}, {0x0A, n, 3}, {0x0A, 0.99999994f, 3},
        {0x0A, -0.0f, 0},
        {0x01, -0.5f, -1}, {0x01, 4.0f, -1}, {0x01, 1e10f, -1}, {0x01, n, -1}, {0x01, inf, -1}, {0x01, -inf, -1},
        {0x01, -0.0f, 0}, {0x01, 3.9999998f, 3}, {0x09, 1.0f, -1}, {0x09, 0.99999994f, 3}, {0x09, 0.74f, 2},
        {0x09, 0.75f, 3}, {0x09, -1e-45f, -1},
        {0x0B, 0.0f, 0}, {0x0B, 1.0f, 0}, {0x0B, -1.0f, 0}, {0x0B, -0.25f, 3}, {0x0B, 2.5f, 2}, {0x0B, 0.24f, 0},
        {0x0B, 0.26f, 1}, {0x0B, -0x1p-30f, 0},
        {0x0C, 1.0f, 3}, {0x0C, 3.0f, 3}, {0x0C, -1.0f, 3}, {0x0C, 2.0f, 0}, {0x0C, 16777216.0f, 0},
        {0x0C, -0.25f, 1}, {0x0C, 1.25f, 3}, {0x0C, 0.5f, 2}, {0x0C, -0.5f, 2}, {0x0C, 1.5f, 2}, {0x0C, 2.5f, 2},
        {0x0C, 0.75f, 3},
    };
    // 4 x 4 x 4, R = 100z + 10y + x, G = R + 0.5.
    const ref::image img = decimal_image(4, 4, 4);
    const vvtest::test_image dev = device_image(ftest::kind::image_3d, img);
    for (const auto& k : cases)
        for (int axis = 0; axis < 3; ++axis) {
            // The tested value in lane 1 (lane 0, 2, 3 at other inside positions, so each
            // lane's result must be its own).
            coords4 c = inside_centres(k.mode, 4);
            (axis == 0 ? c.x : axis == 1 ? c.y : c.z)[1] = k.c;
            const four_lanes got = read4_checked(k.mode, dev.descriptor(), c);
            int at[3] = {1, 2, 1};  // the centre positions of inside_centres' lane 1
            at[axis] = k.column;
            const lanes want = k.column < 0 ? lanes_of(0, 0, 0, 0) : pixel_sample(img, at[0], at[1], at[2]);
            EXPECT_TRUE(ftest::same(got.s[1], want)) << "mode " << k.mode << " axis " << axis << " c " << k.c << ": "
                                                     << ftest::show(got.s[1]) << ", want " << ftest::show(want);
            for (int i : {0, 2, 3}) {
                const lanes other = lanes_of(ref::read_3d_ff(img, k.mode, c.x[i], c.y[i], c.z[i]).value);
                EXPECT_TRUE(ftest::same(got.s[i], other)) << "mode " << k.mode << " lane " << i;
            }
        }
}

// Trilinear samplers on 4 x 3 x 2, R = 100z + 10y + x: R of the sample in every lane at once.
TEST(Read4_3d, TrilinearWorkedValues) {
    const float n = nan_f, inf = inf_f, tiny = -0x1p-30f;
    const struct {
        unsigned mode;
        float x, y, z, r;
    } cases[] = {
        {0x10, 1.5f, 1.5f, 0.5f, 11}, {0x10, 0.5f, 0.5f, 0.5f, 0}, {0x10, 2.5f, 1.0f, 1.0f, 57},
        {0x10, 3.5f, 2.5f, 1.5f, 123},
        {0x18, 0.125f, 0.5f, 0.25f, 10}, {0x18, 0.875f, 0.5f, 0.75f, 113}, {0x18, 0.5f, 0.5f, 0.5f, 61.5f},
        {0x18, 0.375f, 0.5f, 0.5f, 61},
        {0x12, n, n, n, 123}, {0x12, inf, 0.0f, 2.0f, 103}, {0x12, -inf, -5.0f, -1.0f, 0}, {0x12, 1e30f, 3.0f, 0.0f, 23},
        {0x1A, n, n, n, 123}, {0x1A, inf, 0.0f, 2.0f, 103}, {0x1A, -inf, -5.0f, -1.0f, 0}, {0x1A, 1e30f, 3.0f, 0.0f, 23},
        {0x1B, 0, 0, 0, 61.5f}, {0x1B, 1, 1, 1, 61.5f}, {0x1B, 3, -2, 5, 61.5f}, {0x1B, tiny, tiny, tiny, 61.5f},
        {0x1B, 1e9f, 3e9f, -7.0f, 61.5f},
        {0x1C, 1, 1, 1, 123}, {0x1C, 3, 3, 3, 123}, {0x1C, 0.25f, 0.25f, 0.25f, 3}, {0x1C, -0.25f, -0.25f, -0.25f, 3},
        {0x1C, 0.5f, 0.5f, 0.5f, 61.5f}, {0x1C, 1.5f, 1.5f, 1.5f, 61.5f},
    };
    const ref::image img = decimal_image(4, 3, 2);
    for (auto where : {vvtest::placement::flush_front, vvtest::placement::flush_back}) {
        const vvtest::test_image dev = device_image(ftest::kind::image_3d, img, where);
        for (const auto& k : cases) {
            const coords4 c = same_in_every_lane(k.x, k.y, k.z);
            const four_lanes got = read4_checked(k.mode, dev.descriptor(), c);
            for (int i = 0; i < 4; ++i) {
                EXPECT_EQ(got.s[i].f(0), k.r) << "mode " << k.mode << " at " << show(c, i) << " lane " << i;
                EXPECT_EQ(got.s[i].u[2], 0u) << "B is +0.0";
                EXPECT_EQ(got.s[i].f(3), 1.0f);
            }
        }
    }
}

// The seven blends in their order: x within each row, then y, then z, each one rounded.
TEST(Read4_3d, TrilinearBlendOrderAndRounding) {
    ref::image img(2, 2, 2);
    for (int z = 0; z < 2; ++z)
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 2; ++x) img.at(x, y, z) = {0.0f, 0.0f};
    img.at(0, 0, 0).r = 1.0f;
    img.at(0, 0, 1).r = -16777216.0f;
    img.at(1, 0, 1).r = -1.0f;
    img.at(1, 1, 0).r = 16777216.0f;
    const vvtest::test_image dev = device_image(ftest::kind::image_3d, img);
    const struct {
        unsigned mode;
        float x, y, z;
    } cases[] = {{0x10, 1.0f, 0.75f, 0.75f}, {0x18, 0.5f, 0.375f, 0.375f}, {0x1A, 0.5f, 0.375f, 0.375f}};
    for (const auto& k : cases) {
        const four_lanes got = read4_checked(k.mode, dev.descriptor(), same_in_every_lane(k.x, k.y, k.z));
        for (int i = 0; i < 4; ++i) EXPECT_EQ(got.s[i].f(0), 0.5f) << "mode " << k.mode << " lane " << i;
    }
}

// A one-pixel image: every coordinate the edge and repeat modes accept gives its pixel.
TEST(Read4_3d, OnePixelImage) {
    ref::image img(1, 1, 1);
    img.at(0, 0, 0) = {3.25f, -7.5f};
    const vvtest::test_image dev = device_image(ftest::kind::image_3d, img);
    const lanes pixel = lanes_of(3.25f, -7.5f, 0, 1);
    lcg g(7);
    for (unsigned mode : {0x02u, 0x0Au, 0x0Bu, 0x0Cu, 0x12u, 0x1Au, 0x1Bu, 0x1Cu})
        for (int n = 0; n < 40; ++n) {
            coords4 c;
            for (int i = 0; i < 4; ++i) {
                c.x[i] = float(int(g.below(200)) - 100) / 8.0f;
                c.y[i] = float(int(g.below(200)) - 100) / 8.0f;
                c.z[i] = float(int(g.below(200)) - 100) / 8.0f;
            }
            const four_lanes got = read4_checked(mode, dev.descriptor(), c);
            for (int i = 0; i < 4; ++i)
                EXPECT_TRUE(ftest::same(got.s[i], pixel)) << "mode " << mode << " at " << show(c, i);
        }
    // Clamp to border reads it only for u in [0, 1) on every axis.
    const four_lanes near = read4_checked(0x01, dev.descriptor(), coords4{{0.0f, 0.999f, 1.0f, -0.0f},
                                                                          {0.5f, 0.5f, 0.5f, 0.5f},
                                                                          {0.5f, 0.5f, 0.5f, -1e-30f}});
    EXPECT_TRUE(ftest::same(near.s[0], pixel));
    EXPECT_TRUE(ftest::same(near.s[1], pixel));
    EXPECT_TRUE(ftest::same(near.s[2], lanes_of(0, 0, 0, 0)));
    EXPECT_TRUE(ftest::same(near.s[3], lanes_of(0, 0, 0, 0)));
    const four_lanes lin = read4_checked(0x11, dev.descriptor(), coords4{{0.5f, 0.75f, -0.5f, 1.5f},
                                                                         {0.5f, 0.5f, 0.5f, 0.5f},
                                                                         {0.5f, 0.5f, 0.5f, 0.5f}});
    EXPECT_TRUE(ftest::same(lin.s[0], pixel));
    EXPECT_TRUE(ftest::same(lin.s[1], lanes_of(0.75f * 3.25f, 0.75f * -7.5f, 0, 0.75f)));
    EXPECT_TRUE(ftest::same(lin.s[2], lanes_of(0, 0, 0, 0)));
    EXPECT_TRUE(ftest::same(lin.s[3], lanes_of(0, 0, 0, 0)));
}

// Pixel bits: nearest reads pass NaN payloads and -0.0 through; the trilinear reads blend every
// axis, so -0.0 at a pixel centre comes back +0.0 and +infinity as NaN (G, B, A unaffected).
TEST(Read4_3d, PixelBitsAndCollapsedBlends) {
    vvtest::test_image dev = vvtest::test_image::from_bits(vvtest::image_shape::three_d(3, 2, 2),
                                                           [](int x, int y, int z) {
                                                               return vvtest::pixel_bits{ref::bits_of(float(x + y + z)),
                                                                                         ref::bits_of(2.0f)};
                                                           });
    dev.set_bits(1, 1, 1, {0x7FA12345u, 0x80000000u});  // signalling NaN with payload, -0.0
    dev.set_bits(2, 0, 1, {0x7F800000u, 0xFF800000u});  // +infinity, -infinity
    dev.set_bits(0, 1, 0, {0x80000000u, 0xFFC0BEEFu});  // -0.0, quiet NaN with payload
    const coords4 centres{{1.5f, 2.5f, 0.5f, 1.5f}, {1.5f, 0.5f, 1.5f, 1.5f}, {1.5f, 1.5f, 0.5f, 1.5f}};
    for (unsigned mode : {0x00u, 0x01u, 0x02u}) {
        const four_lanes got = read4_checked(mode, dev.descriptor(), centres);
        EXPECT_EQ(got.s[0].u[0], 0x7FA12345u);
        EXPECT_EQ(got.s[0].u[1], 0x80000000u);
        EXPECT_EQ(got.s[1].u[0], 0x7F800000u);
        EXPECT_EQ(got.s[1].u[1], 0xFF800000u);
        EXPECT_EQ(got.s[2].u[0], 0x80000000u);
        EXPECT_EQ(got.s[2].u[1], 0xFFC0BEEFu);
        for (int i = 0; i < 3; ++i) EXPECT_EQ(got.s[i].u[2], 0u);
    }
    for (unsigned mode : {0x10u, 0x11u, 0x12u}) {
        const four_lanes got = read4_checked(mode, dev.descriptor(), centres);
        EXPECT_TRUE(ref::is_nan(got.s[0].f(0))) << mode;
        EXPECT_EQ(got.s[0].u[1], 0u) << "-0.0 blended along every axis is +0.0";
        EXPECT_TRUE(ref::is_nan(got.s[1].f(0))) << "+infinity at its centre blends to NaN";
        EXPECT_TRUE(ref::is_nan(got.s[1].f(1)));
        EXPECT_EQ(got.s[2].u[0], 0u) << "-0.0 comes back +0.0";
        EXPECT_TRUE(ref::is_nan(got.s[2].f(1)));
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(got.s[i].u[2], 0u);
            EXPECT_EQ(got.s[i].f(3), 1.0f);
        }
        EXPECT_TRUE(ftest::same(got.s[3], got.s[0]));
    }
}

// ---- clamp to border -------------------------------------------------------------------------

// Nearest: the border colour lane by lane, and no memory touched for an outside lane; with every
// lane outside the call reads no pixel at all.
TEST(Read4_3d, NearestClampReadsInsideLanesOnly) {
    const ref::image img = ref::make_counting_image(4, 3, 5);
    const lanes zero = lanes_of(0, 0, 0, 0);
    for (unsigned mode : {0x01u, 0x09u}) {
        const float s = (mode & 8u) ? 0.25f : 1.0f;  // normalized: a quarter per pixel on x
        const float sy = (mode & 8u) ? 1.0f / 3 : 1.0f, sz = (mode & 8u) ? 0.2f : 1.0f;
        const coords4 c{{2.5f * s, -0.5f * s, nan_f, 3.9999998f * s},
                        {1.5f * sy, 1.5f * sy, 1.5f * sy, 2.5f * sy},
                        {4.5f * sz, 0.5f * sz, 0.5f * sz, -0.0f}};
        const four_lanes got = read4_only_these(mode, img, {{2, 1, 4}, {3, 2, 0}}, c);
        EXPECT_TRUE(ftest::same(got.s[0], pixel_sample(img, 2, 1, 4))) << mode;
        EXPECT_TRUE(ftest::same(got.s[1], zero));
        EXPECT_TRUE(ftest::same(got.s[2], zero));
        EXPECT_TRUE(ftest::same(got.s[3], pixel_sample(img, 3, 2, 0)));
        const coords4 all_out{{-1, 5, inf_f, -inf_f}, {0.5f, 0.5f, 0.5f, 0.5f}, {0.5f, 0.5f, 0.5f, 0.5f}};
        const four_lanes none = read4_only_these(mode, img, {}, all_out);
        for (int i = 0; i < 4; ++i) EXPECT_TRUE(ftest::same(none.s[i], zero)) << mode << " lane " << i;
    }
}

// Trilinear: border corners are (0, 0, 0, 0) and never loaded; NaN and infinite coordinates
// give NaN in every channel of their own sample only; huge finite ones the border colour.
TEST(Read4_3d, TrilinearClampWorkedValues) {
    const ref::image img = ref::make_counting_image(4, 3, 5);  // R = 1 + x + 10y + 100z, G = -R
    const float n = nan_f, inf = inf_f;
    const lanes zero = lanes_of(0, 0, 0, 0), nans = lanes_of(n, n, n, n);
    const auto scaled = [&](const lanes& p, float a) {
        return lanes_of(a * p.f(0), a * p.f(1), 0, a);
    };
    const lanes p012 = pixel_sample(img, 0, 1, 2), p312 = pixel_sample(img, 3, 1, 2);
    const struct {
        float x, y, z;
        lanes want;
        ftest::pixel_list reads;
    } cases[] = {
        {1.5f, 1.5f, 2.5f, pixel_sample(img, 1, 1, 2), {{1, 1, 2}}},
        {0.0f, 1.5f, 2.5f, scaled(p012, 0.5f), {{0, 1, 2}}},
        {0.25f, 1.5f, 2.5f, scaled(p012, 0.75f), {{0, 1, 2}}},
        {4.0f, 1.5f, 2.5f, scaled(p312, 0.5f), {{3, 1, 2}}},
        {-0.5f, 1.5f, 2.5f, zero, {}},
        {4.5f, 1.5f, 2.5f, zero, {}},
        {0.0f, 0.0f, 0.0f, scaled(pixel_sample(img, 0, 0, 0), 0.125f), {{0, 0, 0}}},
        {4.0f, 3.0f, 5.0f, lanes_of(53, -53, 0, 0.125f), {{3, 2, 4}}},
        {1.0f, 1.5f, 2.5f, lanes_of(211.5f, -211.5f, 0, 1), {{0, 1, 2}, {1, 1, 2}}},
        {1.0f, 1.0f, 1.0f, lanes_of(56.5f, -56.5f, 0, 1), ftest::pixel_list{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0},
                                                                            {0, 0, 1}, {1, 0, 1}, {0, 1, 1}, {1, 1, 1}}},
        {n, 1.5f, 2.5f, nans, {}},
        {1.5f, n, -0.5f, nans, {}},
        {-1.2f, 1.5f, n, nans, {}},
        {inf, 1.5f, 2.5f, nans, {}},
        {1.5f, -inf, 2.5f, nans, {}},
        {1.5f, 1.5f, inf, nans, {}},
        {3e9f, 1.5f, 2.5f, zero, {}},
        {1.5f, -3e9f, 2.5f, zero, {}},
        {1.5f, 1.5f, 1e38f, zero, {}},
        {-0.0f, 1.5f, 2.5f, scaled(p012, 0.5f), {{0, 1, 2}}},
    };
    for (const auto& k : cases) {
        // The case in lane 2; lanes 0, 1, 3 at pixel centres whose pixels are among the case's
        // readable ones (or, for a case that reads nothing, a lane whose every corner is outside).
        coords4 c = same_in_every_lane(-0.5f, -0.5f, -0.5f);
        if (!k.reads.empty()) {
            const auto& p = k.reads.front();
            c = same_in_every_lane(p[0] + 0.5f, p[1] + 0.5f, p[2] + 0.5f);
        }
        c.x[2] = k.x;
        c.y[2] = k.y;
        c.z[2] = k.z;
        const lanes others = k.reads.empty() ? zero : pixel_sample(img, k.reads.front()[0], k.reads.front()[1],
                                                                     k.reads.front()[2]);
        const four_lanes got = read4_only_these(0x11, img, k.reads, c);
        EXPECT_TRUE(ftest::same(got.s[2], k.want))
            << "at " << show(c, 2) << ": " << ftest::show(got.s[2]) << ", want " << ftest::show(k.want);
        for (int i : {0, 1, 3}) EXPECT_TRUE(ftest::same(got.s[i], others)) << "lane " << i << " at " << show(c, 2);

        // The normalized kernel at the same pixel positions.
        coords4 cn = c;
        for (int i = 0; i < 4; ++i) {
            cn.x[i] = c.x[i] / 4.0f;
            cn.y[i] = c.y[i] / 3.0f;
            cn.z[i] = c.z[i] / 5.0f;
        }
        bool exact = std::isfinite(k.x) && std::isfinite(k.y) && std::isfinite(k.z);
        for (int i = 0; i < 4; ++i)
            exact = exact && cn.x[i] * 4.0f == c.x[i] && cn.y[i] * 3.0f == c.y[i] && cn.z[i] * 5.0f == c.z[i];
        if (exact) {
            const four_lanes gn = read4_only_these(0x19, img, k.reads, cn);
            EXPECT_TRUE(ftest::same(gn.s[2], k.want)) << "normalized at " << show(cn, 2) << ": " << ftest::show(gn.s[2]);
        }
    }
    // Normalized 0.0 and 1.0 put weight 0.5 on border corners.
    const vvtest::test_image dev = device_image(ftest::kind::image_3d, img);
    const four_lanes edges = read4_checked(0x19, dev.descriptor(), coords4{{0.0f, 1.0f, 0.375f, 0.625f},
                                                                           {0.5f, 0.5f, 0.0f, 1.0f},
                                                                           {0.5f, 0.5f, 0.5f, 0.5f}});
    for (int i = 0; i < 4; ++i) EXPECT_EQ(edges.s[i].f(3), 0.5f) << "lane " << i;
}

// With every corner inside, clamp to border is the clamp_none read bit for bit, alpha 1.0.
TEST(Read4_3d, TrilinearClampInsideEqualsClampNone) {
    const ref::image img = ref::make_counting_image(4, 3, 5);
    const vvtest::test_image dev = device_image(ftest::kind::image_3d, img);
    lcg g(99);
    for (int n = 0; n < 300; ++n) {
        coords4 c;
        for (int i = 0; i < 4; ++i) contract_position(g, 0x10, img, c, i);
        const four_lanes a = read4_checked(0x10, dev.descriptor(), c);
        const four_lanes b = read4_checked(0x11, dev.descriptor(), c);
        for (int i = 0; i < 4; ++i) {
            EXPECT_TRUE(ftest::same(a.s[i], b.s[i])) << show(c, i);
            EXPECT_EQ(b.s[i].f(3), 1.0f);
        }
    }
}

// ---- memory ----------------------------------------------------------------------------------

// Each sampler reads exactly the pixels the model fetches for in-contract positions: images of
// which only those rows, and within them only those columns, are readable.
TEST(Read4_3d, ReadsOnlyTheModelsPixels) {
    const ref::image img = ref::make_counting_image(4, 3, 5);
    lcg g(5150);
    for (unsigned mode : modes)
        for (int n = 0; n < 12; ++n) {
            coords4 c;
            ftest::pixel_list pixels;
            for (int i = 0; i < 4; ++i) {
                contract_position(g, mode, img, c, i);
                img.clear_log();
                (void)ref::read_3d_ff(img, mode, c.x[i], c.y[i], c.z[i]);
                for (const auto& f : img.log) pixels.push_back({f.x, f.y, f.z});
            }
            // The trilinear kernels load the corners the model skips on collapsed axes: the
            // same pixels again, so the readable set is the model's.
            const four_lanes got = read4_only_these(mode, img, pixels, c);
            for (int i = 0; i < 4; ++i) {
                const ref::result want = ref::read_3d_ff(img, mode, c.x[i], c.y[i], c.z[i]);
                EXPECT_TRUE(same_number(got.s[i], lanes_of(want.value))) << "mode " << mode << " at " << show(c, i);
            }
        }
}

// Descriptor bytes the kernels never use change nothing: lane 3 of extent and max_index, the
// high words of both pitches, both constant blocks (garbage in every test image), and spare
// bytes at the end of every row and slice (signalling NaNs).
TEST(Read4_3d, UnusedDescriptorBytesAndPaddingChangeNothing) {
    const ref::image img = ref::make_counting_image(4, 3, 5);
    vvtest::test_image padded = vvtest::test_image::from_bits(
        vvtest::image_shape::three_d(4, 3, 5).with_row_pitch(8 * 4 + 24).with_slice_pitch((8 * 4 + 24) * 3 + 40),
        [&](int x, int y, int z) {
            const velvane::pixel& p = img.at(x, y, z);
            return vvtest::pixel_bits{ref::bits_of(p.r), ref::bits_of(p.g)};
        });
    padded.set_lane3(-1, 0xFFFFFFFFu);
    padded.set_pitch_high_words(0xFFFFFFFFu);
    vvtest::test_image plain = device_image(ftest::kind::image_3d, img);
    plain.set_lane3(0, 0);
    lcg g(77);
    for (unsigned mode : modes)
        for (int n = 0; n < 60; ++n) {
            coords4 c;
            for (int i = 0; i < 4; ++i) contract_position(g, mode, img, c, i);
            const four_lanes a = read4_checked(mode, padded.descriptor(), c);
            const four_lanes b = read4_checked(mode, plain.descriptor(), c);
            // No constant block at all, and the fields a sampler has no use for made garbage:
            // max_index for the nearest kernels, extent for the unnormalized trilinear clamp_none
            // and clamp kernels.
            velvane::image_descriptor bare = *plain.descriptor();
            bare.constant_block_a = nullptr;
            bare.constant_block_b = nullptr;
            if (!(mode & 16u)) bare.max_index[0] = bare.max_index[1] = bare.max_index[2] = -5;
            if (mode == 0x10 || mode == 0x11) bare.extent[0] = bare.extent[1] = bare.extent[2] = nan_f;
            const four_lanes e = read4_checked(mode, &bare, c);
            for (int i = 0; i < 4; ++i) {
                EXPECT_TRUE(ftest::same(a.s[i], b.s[i])) << "mode " << mode << " at " << show(c, i);
                EXPECT_TRUE(ftest::same(e.s[i], b.s[i])) << "mode " << mode << " at " << show(c, i);
                const ref::result want = ref::read_3d_ff(img, mode, c.x[i], c.y[i], c.z[i]);
                EXPECT_TRUE(same_number(a.s[i], lanes_of(want.value))) << "mode " << mode << " at " << show(c, i);
            }
        }
}

// ---- tiers, layouts, builds ------------------------------------------------------------------

// Coordinates beyond the contract too (huge repeat coordinates, clamp with non-finite ones,
// edge with anything): every tier and both layouts give the same bits, NaN payloads aside.
// The records go to the cross-build check.
TEST(Read4_3d, TiersLayoutsAndBuildsAgree) {
    const ref::image img = ref::make_counting_image(4, 3, 5);
    const vvtest::test_image dev = device_image(ftest::kind::image_3d, img);
    lcg g(4242);
    std::vector<lanes> record;
    for (unsigned mode : modes)
        for (int n = 0; n < 100; ++n) {
            coords4 c;
            const bool any = (mode & 7u) == velvane::clamp || (mode & 7u) == velvane::clamp_edge;
            for (int i = 0; i < 4; ++i) {
                if (any) {
                    c.x[i] = wide_value(g, 4, mode & 8u);
                    c.y[i] = wide_value(g, 3, mode & 8u);
                    c.z[i] = wide_value(g, 5, mode & 8u);
                } else {
                    contract_position(g, mode, img, c, i);
                    if ((mode & 7u) >= velvane::clamp_repeat && g.below(4) == 0)
                        c.x[i] = (g.below(2) ? 1.0f : -1.0f) * float(uint64_t(1) << (20 + g.below(14))) * 3.0f + 0.25f;
                }
            }
            const four_lanes first = read4_all(tier::sse3, mode, dev.descriptor(), c);  // layouts checked inside
            for (tier t : {tier::sse41, tier::avx10}) {
                const four_lanes other = read4_all(t, mode, dev.descriptor(), c);
                for (int i = 0; i < 4; ++i)
                    EXPECT_TRUE(ftest::same(first.s[i], other.s[i]))
                        << vvtest::tier_tag(t) << " mode " << mode << " at " << show(c, i) << ": "
                        << ftest::show(other.s[i]) << " vs SSE3 " << ftest::show(first.s[i]);
            }
            for (int i = 0; i < 4; ++i) record.push_back(ftest::canonical(first.s[i]));
        }
    std::string detail;
    EXPECT_NE(vvtest::cross_build_check("read4_3d", vvtest::as_bytes(record), &detail),
              vvtest::cross_build_outcome::different)
        << detail;
}

}  // namespace
