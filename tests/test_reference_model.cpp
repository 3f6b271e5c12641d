// Proves the reference model itself against values worked out by hand: the per-axis arithmetic,
// the reads on small counting images (R = 1 + x + 10y + 100z, G = -R), the integer conversions
// and the writes. Everything else is checked against this model, so it must be right first.
#include "reference/model.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace {

using namespace velvane;
using ref::fetch_record;

// Doubles as a marker in the tables below: as an expected value it stands for "not stated" or "NaN
// in all four lanes". A NaN compares unequal to itself, so such entries have to be tested with
// std::isnan and not with EXPECT_EQ.
const float nan_f = std::numeric_limits<float>::quiet_NaN();
const float inf_f = std::numeric_limits<float>::infinity();

// Builds the packed mode word that the float-coordinate reads take. The integer-coordinate reads
// further down are given a bare address_mode instead.
constexpr unsigned mode(address_mode a, bool normalized, filter_mode f) {
    return sampler_mode(a, normalized, f);
}

// Builds the expected contents of an image's log. The vectors are compared whole, so the order of
// fetches and repeated fetches of one pixel count as much as which pixels were touched.
std::vector<fetch_record> pixels(std::initializer_list<std::array<int32_t, 3>> list) {
    std::vector<fetch_record> v;
    for (auto& p : list) v.push_back({p[0], p[1], p[2], true});
    return v;
}

// Compares lanes by bit pattern, so +0.0 and -0.0 differ and no rounding slack is allowed, while
// any NaN matches an expected NaN whatever its payload. The ASSERT leaves this helper but not the
// calling test, which goes on to its next check.
void expect_sample(const ref::result& r, float R, float G, float B, float A) {
    ASSERT_TRUE(r.defined);
    const float want[4] = {R, G, B, A};
    for (int c = 0; c < 4; ++c) {
        if (std::isnan(want[c]))
            EXPECT_TRUE(std::isnan(r.f(c))) << "lane " << c;
        else
            EXPECT_EQ(ref::bits_of(r.f(c)), ref::bits_of(want[c])) << "lane " << c << ": " << r.f(c);
    }
}

// R and G = -R (zero results are +0.0 in both lanes), B = 0.
void expect_rg(const ref::result& r, float R, float A) {
    // A NaN R overrides the other arguments: A is ignored and all four lanes must be NaN. For R =
    // 0 the negation is skipped, because -0.0f would fail the bitwise comparison against the +0.0
    // that a zero result holds in G.
    if (std::isnan(R))
        expect_sample(r, nan_f, nan_f, nan_f, nan_f);
    else
        expect_sample(r, R, R == 0.0f ? 0.0f : -R, 0.0f, A);
}

// A pixel of a counting image read exactly (widened, A = 1).
void expect_pixel(const ref::result& r, int x, int y, int z = 0) {
    // Inverts the counting formula, e.g. (3, 2, 4) gives 400 + 20 + 3 + 1 = 424. Such small
    // integers are exact in float, and the + 1 keeps every pixel distinct from the zero border, so
    // a border read can't pass for pixel (0, 0, 0).
    float R = float(100 * z + 10 * y + x + 1);
    expect_sample(r, R, -R, 0.0f, 1.0f);
}

// ---------------------------------------------------------------------------------------------
// Primitives

TEST(ReferencePrimitives, MinMaxOperandOrder) {
    // Both functions hand back the second operand whenever the comparison fails, which covers NaN
    // in either place and zeros of opposite sign. The order of arguments is therefore part of the
    // contract: a NaN coordinate in the first place is replaced by the bound in the second, while
    // swapping the two would let the NaN through.
    EXPECT_EQ(ref::fmin(1.0f, 2.0f), 1.0f);
    EXPECT_TRUE(std::isnan(ref::fmin(1.0f, nan_f)));
    EXPECT_EQ(ref::fmin(nan_f, 2.0f), 2.0f);
    EXPECT_EQ(ref::bits_of(ref::fmin(-0.0f, 0.0f)), ref::bits_of(0.0f));
    EXPECT_EQ(ref::bits_of(ref::fmax(0.0f, -0.0f)), ref::bits_of(-0.0f));
    EXPECT_EQ(ref::fmax(nan_f, 3.0f), 3.0f);
}

// trunc32 drops the fraction and cvt32 rounds to nearest with ties to even, so 2.5 gives 2 in both
// but 3.5 gives 3 and 4. Inputs that don't fit, NaN and infinities included, give INT32_MIN. That
// value is also the exact result for -2147483648, so it can't be read as a failure sign by itself.
// 2147483520 is the largest float below 2^31.
TEST(ReferencePrimitives, Conversions) {
    struct C { float v; int32_t trunc, cvt; };
    const C cases[] = {
        {2.5f, 2, 2},          {3.5f, 3, 4},         {-2.5f, -2, -2},      {-0.7f, 0, -1},
        {2147483520.0f, 2147483520, 2147483520},     {2147483648.0f, INT32_MIN, INT32_MIN},
        {-2147483648.0f, INT32_MIN, INT32_MIN},      {-3e9f, INT32_MIN, INT32_MIN},
        {nan_f, INT32_MIN, INT32_MIN},               {inf_f, INT32_MIN, INT32_MIN},
        {-inf_f, INT32_MIN, INT32_MIN},
    };
    for (const C& c : cases) {
        EXPECT_EQ(ref::trunc32(c.v), c.trunc) << c.v;
        EXPECT_EQ(ref::cvt32(c.v), c.cvt) << c.v;
    }
}

TEST(ReferencePrimitives, FloorAndRintExact) {
    struct C { float v, floor, rint; };
    // The awkward rows defeat the shortcut of adding 0.5 and flooring: 0.49999997 + 0.5 rounds up
    // to 1.0 in float, yet the nearest integer is 0. 8388607.5 lies just below 2^23, where floats
    // are still 0.5 apart, and its tie goes to the even 8388608. 8388609 is above 2^23, so it is
    // already whole and must stay odd.
    const C cases[] = {
        {0.5f, 0.0f, 0.0f},    {1.5f, 1.0f, 2.0f},      {2.5f, 2.0f, 2.0f},   {-0.5f, -1.0f, -0.0f},
        {-1.5f, -2.0f, -2.0f}, {-0.3f, -1.0f, -0.0f},   {0.49999997f, 0.0f, 0.0f},
        {8388607.5f, 8388607.0f, 8388608.0f},           {-8388607.5f, -8388608.0f, -8388608.0f},
        {8388609.0f, 8388609.0f, 8388609.0f},           {3e9f, 3e9f, 3e9f},
        {-1e-30f, -1.0f, -0.0f}, {inf_f, inf_f, inf_f}, {-inf_f, -inf_f, -inf_f},
    };
    for (const C& c : cases) {
        EXPECT_EQ(ref::bits_of(ref::floor_exact(c.v)), ref::bits_of(c.floor)) << c.v;
        EXPECT_EQ(ref::bits_of(ref::rint_exact(c.v)), ref::bits_of(c.rint)) << c.v;
    }
    EXPECT_TRUE(std::isnan(ref::floor_exact(nan_f)));
    EXPECT_TRUE(std::isnan(ref::rint_exact(nan_f)));
}

// ---------------------------------------------------------------------------------------------
// Per-axis nearest (w = 4)

TEST(ReferenceAxis, NearestIndexTable) {
    // One row is a coordinate c on an axis of four pixels, the index it must select and, where
    // stated, the pixel-space position u that comes before it.
    struct C { unsigned mode; bool normalized; float c; int32_t index; bool outside; float u; };
    const float any = nan_f; // u not stated
    // Repeat keeps the fraction: -0.25 becomes 0.75, so u = 3. For -1e-10 the fraction rounds up
    // to 1.0f, u reaches 4.0 and the index must wrap to 0 instead of leaving the axis. Mirroring
    // runs backwards over odd periods: 1.25 becomes 0.75 and u = 3, while 1.0 gives u = 4 and has
    // to be held at 3. NaN under clamp_edge turns into the upper bound 4.0 and so selects the last
    // pixel.
    const C cases[] = {
        {clamp_repeat, true, 1.0f, 0, false, 0.0f},
        {clamp_repeat, true, 0.999999f, 3, false, any},
        {clamp_repeat, true, -0.25f, 3, false, 3.0f},
        {clamp_repeat, true, 1.25f, 1, false, any},
        {clamp_repeat, true, -1e-10f, 0, false, 4.0f},
        {clamp_repeat, true, 3e9f, 0, false, any},
        {clamp_mirrored_repeat, true, 1.0f, 3, false, 4.0f},
        {clamp_mirrored_repeat, true, 3.0f, 3, false, 4.0f},
        {clamp_mirrored_repeat, true, 2.0f, 0, false, any},
        {clamp_mirrored_repeat, true, 1.25f, 3, false, 3.0f},
        {clamp_mirrored_repeat, true, -0.25f, 1, false, 1.0f},
        {clamp_mirrored_repeat, true, -(4294967296.0f + 512.0f), 0, false, any},
        {clamp_edge, true, 1.0f, 3, false, any},
        {clamp_edge, true, 1.5f, 3, false, any},
        {clamp_edge, true, -0.1f, 0, false, any},
        {clamp_edge, true, nan_f, 3, false, 4.0f},
        {clamp_edge, false, 4.0f, 3, false, any},
        {clamp_edge, false, 5.0f, 3, false, any},
        {clamp_edge, false, -0.5f, 0, false, any},
        {clamp_edge, false, nan_f, 3, false, 4.0f},
        {clamp, false, 3.999f, 3, false, any},
        {clamp, false, 4.0f, 4, true, any},
        {clamp, false, -0.5f, 0, true, any},
        {clamp, false, -1e-30f, 0, true, any},
        {clamp, false, -0.0f, 0, false, any},
        {clamp, false, nan_f, INT32_MIN, true, any},
        {clamp, false, inf_f, INT32_MIN, true, any},
        {clamp, false, -inf_f, INT32_MIN, true, any},
        {clamp_none, false, 4.0f, 3, false, any},
        {clamp_none, false, 5.0f, 3, false, any},
        {clamp_none, false, nan_f, 3, false, any},
        {clamp_none, false, -0.5f, 0, false, any},
    };
    for (const C& c : cases) {
        // The two steps are chained as a read would chain them, so the index is checked on the u
        // really produced and not on the ideal one in the table.
        float u = ref::pixel_coord(c.c, 4.0f, c.mode, c.normalized);
        ref::nearest n = ref::nearest_index(u, 4.0f, c.mode);
        EXPECT_EQ(n.index, c.index) << "mode " << c.mode << " c " << c.c;
        // The flag is compared for clamp alone; in the other rows its value is a filler. It has to
        // come from the coordinate and not from the index, since -0.5 and -1e-30 both truncate to
        // index 0 yet are outside, while -0.0 is inside.
        if (c.mode == clamp) {
            EXPECT_EQ(n.outside, c.outside) << "c " << c.c;
        }
        // Rows whose u is given as any are skipped here, their index having been checked above.
        if (!std::isnan(c.u)) {
            EXPECT_EQ(u, c.u) << "mode " << c.mode << " c " << c.c;
        }
    }
}

TEST(ReferenceAxis, LayerIndex) {
    struct C { float c, count; int32_t layer; };
    // Layers round to nearest with ties to even and are then limited to the valid range: 2.5 gives
    // 2, 1.5 also gives 2, and 9.7 rounds to 10 and is cut to 4 of 5 layers. NaN selects the last
    // layer, as a layer too large does. With 0.49999997 the result must be 0, which an add-0.5
    // rounding would miss.
    const C cases[] = {
        {2.5f, 5, 2}, {1.5f, 5, 2}, {0.5f, 5, 0}, {-0.7f, 5, 0}, {7.0f, 5, 4}, {nan_f, 5, 4},
        {inf_f, 5, 4}, {-inf_f, 5, 0}, {9.7f, 5, 4}, {-3.0f, 5, 0},
        {0.5f, 3, 0}, {1.5f, 3, 2}, {2.5f, 3, 2}, {0.49999997f, 3, 0}, {-0.5f, 3, 0}, {7.0f, 3, 2},
    };
    for (const C& c : cases) EXPECT_EQ(ref::layer_index(c.c, c.count), c.layer) << c.c;
}

// ---------------------------------------------------------------------------------------------
// Filtered per-axis arithmetic (w = 4, m = 3)

TEST(ReferenceAxis, CornerPairsAndWeights) {
    // i0 and i1 are the pair after the address mode has been applied, with -1 standing for the
    // border under clamp. t is the weight of i1, and collapsed says that both corners are the
    // same, so no blend is needed on this axis.
    struct C { float u; unsigned mode; int32_t i0, i1; float t; bool collapsed; };
    // Pixel centres sit at .5, so the corners come from u - 0.5. For u = 0.25 that is -0.25:
    // corners -1 and 0 with t = 0.75. The mode then maps the -1: clamp keeps it as border,
    // clamp_edge and mirrored repeat move it to 0 and so collapse the pair, and clamp_repeat turns
    // it into 3. At u = 0.5 the position is whole, both corners are 0 and no neighbour is involved
    // under any mode.
    const C cases[] = {
        {0.5f, clamp_none, 0, 0, 0.0f, true},   {0.5f, clamp, 0, 0, 0.0f, true},
        {0.5f, clamp_edge, 0, 0, 0.0f, true},   {0.5f, clamp_repeat, 0, 0, 0.0f, true},
        {0.5f, clamp_mirrored_repeat, 0, 0, 0.0f, true},
        {1.0f, clamp_none, 0, 1, 0.5f, false},  {1.0f, clamp, 0, 1, 0.5f, false},
        {1.0f, clamp_edge, 0, 1, 0.5f, false},  {1.0f, clamp_repeat, 0, 1, 0.5f, false},
        {1.0f, clamp_mirrored_repeat, 0, 1, 0.5f, false},
        {0.25f, clamp, -1, 0, 0.75f, false},    {0.25f, clamp_edge, 0, 0, 0.75f, true},
        {0.25f, clamp_mirrored_repeat, 0, 0, 0.75f, true},
        {0.25f, clamp_repeat, 3, 0, 0.75f, false},
        {3.75f, clamp, 3, -1, 0.25f, false},    {3.75f, clamp_edge, 3, 3, 0.25f, true},
        {3.75f, clamp_repeat, 3, 0, 0.25f, false},
        {4.5f, clamp, -1, -1, 0.0f, true},      {5.25f, clamp, -1, -1, 0.75f, true},
        {-0.5f, clamp, -1, -1, 0.0f, true},     {-0.0f, clamp, -1, 0, 0.5f, false},
        {4.0f, clamp_repeat, 3, 0, 0.5f, false},
        {4.0f, clamp_mirrored_repeat, 3, 3, 0.5f, true},
    };
    for (const C& c : cases) {
        ref::corners k = ref::corner_index(c.u);
        ref::axis_pair p = ref::index_fixup(k.i0, k.i1, c.mode, 3);
        EXPECT_EQ(p.i0, c.i0) << "u " << c.u << " mode " << c.mode;
        EXPECT_EQ(p.i1, c.i1) << "u " << c.u << " mode " << c.mode;
        // t is taken from before the mode is applied, so a collapsed pair may still carry a
        // nonzero weight: u = 3.75 under clamp_edge gives 3, 3 with t = 0.25. Whether to blend has
        // to be decided by collapsed and not by t == 0.
        EXPECT_EQ(k.t, c.t) << "u " << c.u;
        EXPECT_EQ(p.collapsed, c.collapsed) << "u " << c.u << " mode " << c.mode;
    }
    // A one-pixel axis under clamp_repeat collapses for every u in [0, 1].
    for (float u : {0.0f, 0.25f, 0.5f, 0.75f, 1.0f}) {
        ref::corners k = ref::corner_index(u);
        // The last argument is the highest index, so 0 means a width of one. At u = 0 the corners
        // are -1 and 0, at u = 1 they are 0 and 1, and both must wrap onto pixel 0.
        ref::axis_pair p = ref::index_fixup(k.i0, k.i1, clamp_repeat, 0);
        EXPECT_EQ(p.i0, 0) << u;
        EXPECT_EQ(p.i1, 0) << u;
    }
    // Non-finite positions.
    ref::corners n = ref::corner_index(nan_f);
    // NaN and infinity both convert to INT32_MIN but differ in the second corner: NaN yields two
    // unequal corners, infinity two equal ones. The reads further down differ likewise, since
    // under clamp an infinite x gives a plain border where a NaN x can give NaN.
    EXPECT_EQ(n.i0, INT32_MIN);
    EXPECT_EQ(n.i1, INT32_MIN + 1);
    ref::corners i = ref::corner_index(inf_f);
    EXPECT_EQ(i.i0, INT32_MIN);
    EXPECT_EQ(i.i1, INT32_MIN);
    // The weight is a difference of two infinities, hence NaN. It does no harm as long as an
    // infinite axis collapses and its weight goes unused.
    EXPECT_TRUE(std::isnan(i.t));
}

TEST(ReferenceAxis, LerpOrderOfOperations) {
    ref::sample one = ref::make_sample(1.0f, 1.0f, 0.0f, 1.0f);
    ref::sample inf = ref::make_sample(inf_f, inf_f, 0.0f, 1.0f);
    // lerp computes a + t * (b - a). From 1 to infinity that is 1 + inf = inf, but from infinity
    // to 1 it is inf + (-inf) = NaN. Rewriting it as (1 - t) * a + t * b would give infinity both
    // ways and break this asymmetry.
    ref::sample a = ref::lerp(one, inf, 0.5f);
    EXPECT_EQ(a.f(0), inf_f);
    ref::sample b = ref::lerp(inf, one, 0.5f);
    EXPECT_TRUE(std::isnan(b.f(0)));
    // The 1D border blend of u = 0.25: 0.75 x pixel 0, alpha 0.75.
    ref::sample p0 = ref::make_sample(8.0f, -8.0f, 0.0f, 1.0f);
    ref::sample r = ref::lerp(ref::border_colour(), p0, 0.75f);
    EXPECT_EQ(r.f(0), 6.0f);
    EXPECT_EQ(r.f(3), 0.75f);
    // A computed blend of two -0.0 corners gives +0.0.
    ref::sample nz = ref::make_sample(-0.0f, -0.0f, 0.0f, 1.0f);
    // The difference -0.0 - (-0.0) is +0.0, and adding that to -0.0 gives +0.0. Skipping the blend
    // for equal corners can therefore change the sign bit of a zero, so whether a blend is made is
    // visible in the result.
    EXPECT_EQ(ref::lerp(nz, nz, 0.5f).lane[0], 0u);
}

// ---------------------------------------------------------------------------------------------
// Nearest reads

TEST(ReferenceNearest, Image4x3Cases) {
    // px and py are the pixel expected to be read; rows with border set leave them at 0 and don't
    // use them.
    struct C { unsigned mode; float x, y; int px, py; bool border; };
    // NaN in x splits the modes: clamp returns the border, while clamp_edge selects the last
    // column, here 3. In the mirrored row x = 1.25 folds to 0.75 and lands on column 3, and y =
    // 0.5 scales to 1.5, which is row 1.
    const C cases[] = {
        {mode(clamp, false, filter_nearest), 3.999f, 2.5f, 3, 2, false},
        {mode(clamp, false, filter_nearest), 4.0f, 0.5f, 0, 0, true},
        {mode(clamp, false, filter_nearest), -0.0f, 0.0f, 0, 0, false},
        {mode(clamp, false, filter_nearest), nan_f, 0.5f, 0, 0, true},
        {mode(clamp_edge, true, filter_nearest), 1.0f, 1.0f, 3, 2, false},
        {mode(clamp_edge, true, filter_nearest), nan_f, -5.0f, 3, 0, false},
        {mode(clamp_none, false, filter_nearest), 7.5f, 1.2f, 3, 1, false},
        {mode(clamp_repeat, true, filter_nearest), -0.25f, 1.0f, 3, 0, false},
        {mode(clamp_mirrored_repeat, true, filter_nearest), 1.25f, 0.5f, 3, 1, false},
    };
    ref::image img = ref::make_counting_image(4, 3);
    for (const C& c : cases) {
        // The log grows with every read, so it is emptied first to leave the fetches of this row
        // alone.
        img.clear_log();
        ref::result r = ref::read_2d_ff(img, c.mode, c.x, c.y);
        if (c.border) {
            expect_sample(r, 0, 0, 0, 0);
            // A border result must be made without touching the image, not by fetching a pixel and
            // then discarding it.
            EXPECT_TRUE(img.log.empty());
        } else {
            expect_pixel(r, c.px, c.py);
            EXPECT_EQ(img.log, pixels({{c.px, c.py, 0}}));
        }
    }
}

TEST(ReferenceNearest, SignallingNanPixelPassesUnchanged) {
    ref::image img(4, 3);
    // The exponent is all ones and the quiet bit is clear, so arithmetic on this value would set
    // that bit and change the pattern. The pixel is stored and checked as raw bits, which shows
    // that a nearest read copies R and does no float operation on it.
    const uint32_t snan = 0x7F800123u;
    img.store_bits(2, 1, 0, snan, ref::bits_of(5.0f));
    ref::result r = ref::read_2d_ff(img, mode(clamp_none, false, filter_nearest), 2.5f, 1.5f);
    EXPECT_EQ(r.value.lane[0], snan);
    EXPECT_EQ(r.value.lane[2], 0u);
    EXPECT_EQ(r.f(3), 1.0f);
}

TEST(ReferenceNearest, ThreeDAndArrays) {
    ref::image vol = ref::make_counting_image(4, 3, 2);
    // Depth behaves like x and y: z = 1.0 scales to 2, which is the depth itself and thus outside,
    // while 0.75 scales to 1.5 and lies in slice 1.
    expect_sample(ref::read_3d_ff(vol, mode(clamp, true, filter_nearest), 0.1f, 0.1f, 1.0f), 0, 0, 0, 0);
    expect_pixel(ref::read_3d_ff(vol, mode(clamp, true, filter_nearest), 0.1f, 0.1f, 0.75f), 0, 0, 1);

    ref::image arr = ref::make_counting_image(4, 3, 5);
    const unsigned un_clamp = mode(clamp, false, filter_nearest);
    // A layer out of range is limited to the nearest valid one and doesn't produce the border,
    // even under clamp. The border depends on x and y, which is why x = 4 below gives zeros for
    // each of the layers tried.
    expect_pixel(ref::read_2d_arr_ff(arr, un_clamp, 1.5f, 1.5f, 9.7f), 1, 1, 4);
    expect_pixel(ref::read_2d_arr_ff(arr, un_clamp, 1.5f, 1.5f, -3.0f), 1, 1, 0);
    for (float layer : {-3.0f, 2.0f, 9.7f, nan_f})
        expect_sample(ref::read_2d_arr_ff(arr, un_clamp, 4.0f, 1.5f, layer), 0, 0, 0, 0);
    // Normalization applies to x and y but not to the layer. Were 2.0 multiplied by the five
    // layers it would come to 10 and be limited to layer 4 instead of selecting 2.
    expect_pixel(ref::read_2d_arr_ff(arr, mode(clamp, true, filter_nearest), 0.1f, 0.1f, 2.0f), 0, 0, 2);
}

TEST(ReferenceNearest, OutsideObligationsIsUndefined) {
    ref::image img = ref::make_counting_image(4, 3);
    // clamp_none leaves the lower bound to the caller. -1.0 truncates to index -1 and has no
    // defined result, whereas -0.9 truncates to 0 and has one.
    EXPECT_FALSE(ref::read_2d_ff(img, mode(clamp_none, false, filter_nearest), -1.0f, 0.5f).defined);
    EXPECT_TRUE(ref::read_2d_ff(img, mode(clamp_none, false, filter_nearest), -0.9f, 0.5f).defined);
    // The two repeat modes have no defined result for NaN or infinity, unlike clamp and
    // clamp_edge, whose answers for them are fixed in the tables.
    EXPECT_FALSE(ref::read_2d_ff(img, mode(clamp_repeat, true, filter_nearest), nan_f, 0.5f).defined);
    EXPECT_FALSE(ref::read_2d_ff(img, mode(clamp_mirrored_repeat, true, filter_nearest), 0.5f, inf_f).defined);
    // Linear filtering moves the limits by half a pixel: x = 0.25 needs column -1 and y = 2.75
    // needs row 3 of 3. At (3.5, 2.5) the position is a pixel centre, so just pixel (3, 2) is
    // needed and the read is defined right at the last pixel.
    EXPECT_FALSE(ref::read_2d_ff(img, mode(clamp_none, false, filter_linear), 0.25f, 1.0f).defined);
    EXPECT_FALSE(ref::read_2d_ff(img, mode(clamp_none, false, filter_linear), 1.0f, 2.75f).defined);
    EXPECT_TRUE(ref::read_2d_ff(img, mode(clamp_none, false, filter_linear), 3.5f, 2.5f).defined);
    // Repeat with unnormalized coordinates is a combination that is refused outright with an
    // exception, unlike a bad coordinate, which is reported through defined.
    EXPECT_THROW(ref::read_2d_ff(img, mode(clamp_repeat, false, filter_nearest), 0.5f, 0.5f),
                 std::invalid_argument);
}

// ---------------------------------------------------------------------------------------------
// Bilinear reads on the 4 x 3 counting image

TEST(ReferenceBilinear, Image4x3Cases) {
    struct C {
        unsigned mode;
        float x, y;
        float R, A; // G = -R, B = 0; NaN R means NaN in all four lanes
        // Fetches in the order made, x varying fastest. Corners that fall on the border are left
        // out because they cost no fetch.
        std::vector<fetch_record> reads;
    };
    const unsigned none = mode(clamp_none, false, filter_linear);
    const unsigned brd = mode(clamp, false, filter_linear);
    const unsigned nbrd = mode(clamp, true, filter_linear);
    const unsigned edge = mode(clamp_edge, false, filter_linear);
    const unsigned nedge = mode(clamp_edge, true, filter_linear);
    const unsigned rep = mode(clamp_repeat, true, filter_linear);
    const unsigned mir = mode(clamp_mirrored_repeat, true, filter_linear);
    // At (1, 1) the four pixels 1, 2, 11 and 12 average to 6.5. With clamp at (2, 3) columns 1 and
    // 2 of row 2 give 22.5, and the blend with the border below halves this to 11.25 with alpha
    // 0.5. A NaN x gives NaN in all lanes if y is inside, but y = -3 has both rows outside, so the
    // result is the border and the NaN is lost.
    const C cases[] = {
        {none, 1.0f, 1.0f, 6.5f, 1, pixels({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}})},
        {none, 0.5f, 0.5f, 1, 1, pixels({{0, 0, 0}})},
        {none, 3.5f, 2.5f, 24, 1, pixels({{3, 2, 0}})},
        {brd, 4.0f, 1.5f, 7, 0.5f, pixels({{3, 1, 0}})},
        {brd, -0.25f, -0.25f, 0.0625f, 0.0625f, pixels({{0, 0, 0}})},
        {brd, 2.0f, 3.0f, 11.25f, 0.5f, pixels({{1, 2, 0}, {2, 2, 0}})},
        {brd, -0.5f, 1.0f, 0, 0, {}},
        {nbrd, 1.0f, 1.0f, 6, 0.25f, pixels({{3, 2, 0}})},
        {brd, nan_f, 1.5f, nan_f, nan_f, {}},
        {brd, 1.5f, nan_f, nan_f, nan_f, {}},
        {brd, nan_f, -3.0f, 0, 0, {}},
        {brd, inf_f, 1.5f, 0, 0, {}},
        {nedge, 1.0f, 1.0f, 24, 1, pixels({{3, 2, 0}})},
        {nedge, nan_f, nan_f, 24, 1, pixels({{3, 2, 0}})},
        {nedge, -inf_f, 0.5f, 11, 1, pixels({{0, 1, 0}})},
        {edge, 5.0f, -1.0f, 4, 1, pixels({{3, 0, 0}})},
        {edge, 0.25f, 2.75f, 21, 1, pixels({{0, 2, 0}})},
        {edge, 2.0f, 1.0f, 7.5f, 1, pixels({{1, 0, 0}, {2, 0, 0}, {1, 1, 0}, {2, 1, 0}})},
        // Wrapped x with collapsed y: the y blend is still made, reading row 1 twice.
        {rep, 0.0f, 0.5f, 12.5f, 1, pixels({{3, 1, 0}, {0, 1, 0}, {3, 1, 0}, {0, 1, 0}})},
        {rep, 1.0f, 0.5f, 12.5f, 1, pixels({{3, 1, 0}, {0, 1, 0}, {3, 1, 0}, {0, 1, 0}})},
        {rep, 0.5f, 0.0f, 12.5f, 1, pixels({{1, 2, 0}, {2, 2, 0}, {1, 0, 0}, {2, 0, 0}})},
        {rep, 0.0f, 0.0f, 12.5f, 1, pixels({{3, 2, 0}, {0, 2, 0}, {3, 0, 0}, {0, 0, 0}})},
        {mir, 1.25f, 0.5f, 13.5f, 1, pixels({{2, 1, 0}, {3, 1, 0}})},
        {mir, -0.25f, 0.5f, 11.5f, 1, pixels({{0, 1, 0}, {1, 1, 0}})},
        {mir, 1.0f, 1.0f, 24, 1, pixels({{3, 2, 0}})},
    };
    ref::image img = ref::make_counting_image(4, 3);
    for (const C& c : cases) {
        img.clear_log();
        ref::result r = ref::read_2d_ff(img, c.mode, c.x, c.y);
        // The checks sit inside shared helpers, so without this trace a failure would name the
        // helper's line and not the table row it came from.
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " at (" << c.x << ", " << c.y << ")");
        expect_rg(r, c.R, c.A);
        EXPECT_EQ(img.log, c.reads);
    }
}

TEST(ReferenceBilinear, InfinitePixels) {
    ref::image img(4, 3);
    img.at(0, 0) = pixel{inf_f, 1.0f};
    img.at(1, 0) = pixel{1.0f, inf_f};
    // R goes from infinity to 1 and becomes NaN, G goes from 1 to infinity and stays infinite.
    // Half a pixel to the left, at the centre of pixel 0, nothing is blended and the infinity
    // arrives unchanged.
    expect_sample(ref::read_2d_ff(img, mode(clamp_none, false, filter_linear), 1.0f, 0.5f), nan_f, inf_f, 0, 1);
    expect_sample(ref::read_2d_ff(img, mode(clamp_none, false, filter_linear), 0.5f, 0.5f), inf_f, 1.0f, 0, 1);
}

TEST(ReferenceBilinear, OneDimensionalClampToBorder) {
    ref::image line = ref::make_counting_image(4, 1);
    // With a row pitch of zero every row index reaches the same memory. The read of rows -1 and 0
    // at the end of this test depends on it; on an ordinary image a row of -1 has no defined
    // result under clamp_none.
    line.zero_row_pitch = true;
    struct C { float x; float R, A; std::vector<fetch_record> reads; };
    // Unlike the 2D read, the 1D read turns a NaN x into the border, all lanes zero. At x = 0.25
    // the blend runs from the border to pixel 0 with weight 0.75, and alpha drops along with the
    // colour.
    const C cases[] = {
        {0.25f, 0.75f, 0.75f, pixels({{0, 0, 0}})},
        {4.25f, 1.0f, 0.25f, pixels({{3, 0, 0}})}, // lerp(4, 0, 0.75) = 1
        {-2.0f, 0, 0, {}},
        {nan_f, 0, 0, {}},
        {inf_f, 0, 0, {}},
        {2.5f, 3, 1, pixels({{2, 0, 0}})},
        {2.0f, 2.5f, 1, pixels({{1, 0, 0}, {2, 0, 0}})},
    };
    for (const C& c : cases) {
        line.clear_log();
        SCOPED_TRACE(testing::Message() << "x " << c.x);
        expect_rg(ref::read_1d_ff_linear_clamp(line, false, c.x, 0.0f), c.R, c.A);
        EXPECT_EQ(line.log, c.reads);
    }
    // A 2D kernel under the 1D conventions: clamp_none blends rows -1 and 0, both row 0.
    line.clear_log();
    expect_rg(ref::read_2d_ff(line, mode(clamp_none, false, filter_linear), 1.0f, 0.0f), 1.5f, 1);
    EXPECT_EQ(line.log, pixels({{0, 0, 0}, {1, 0, 0}, {0, 0, 0}, {1, 0, 0}}));
    // Normalized: x = 0.0625 is u = 0.25.
    expect_sample(ref::read_1d_ff_linear_clamp(line, true, 0.0625f, 0.0f), 0.75f, -0.75f, 0, 0.75f);
}

// ---------------------------------------------------------------------------------------------
// Trilinear reads on the 4 x 3 x 5 counting image

TEST(ReferenceTrilinear, Image4x3x5Cases) {
    struct C {
        address_mode a;
        bool normalized;
        // Keeping one scale lets the normalized and unnormalized rows use the same coordinates and
        // share their expected values.
        float x, y, z; // unnormalized; divided by the sizes for normalized members
        float R, A;    // NaN R: NaN in all four lanes
        std::vector<fetch_record> reads;
        bool check_reads;
    };
    // At (0, 0, 0) under clamp only one of eight corners is inside, so pixel 1 is weighted 0.5
    // three times: 0.125. At (4, 3, 5) it is 424 / 8 = 53. For NaN mixed with an outside axis the
    // order x, y, z decides: a later axis wholly outside replaces the NaN with the border, as in
    // (NaN, 1.5, -0.5), but a NaN on a later axis than the outside one spoils the finished border,
    // as in (-1.2, NaN, 2.5).
    const C cases[] = {
        {clamp_none, false, 1.5f, 1.5f, 1.5f, 112, 1, pixels({{1, 1, 1}}), true},
        {clamp_none, false, 1.0f, 1.5f, 1.5f, 111.5f, 1, pixels({{0, 1, 1}, {1, 1, 1}}), true},
        {clamp_none, false, 1.0f, 1.0f, 1.0f, 56.5f, 1,
         pixels({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {0, 0, 1}, {1, 0, 1}, {0, 1, 1}, {1, 1, 1}}), true},
        {clamp, false, 0, 0, 0, 0.125f, 0.125f, pixels({{0, 0, 0}}), true},
        {clamp, false, 4, 3, 5, 53, 0.125f, pixels({{3, 2, 4}}), true},
        {clamp, false, -0.5f, 1.5f, 2.5f, 0, 0, {}, true},
        {clamp, false, 1.0f, 1.5f, 2.5f, 211.5f, 1, pixels({{0, 1, 2}, {1, 1, 2}}), true},
        {clamp, false, inf_f, 1.5f, 2.5f, 0, 0, {}, true},
        {clamp, false, 1.5f, -inf_f, 2.5f, 0, 0, {}, true},
        {clamp, false, 3e9f, 1.5f, 2.5f, 0, 0, {}, true},
        {clamp, false, 1.5f, 1.5f, -3e9f, 0, 0, {}, true},
        {clamp, false, nan_f, 1.5f, -0.5f, 0, 0, {}, true},
        {clamp, false, nan_f, -1.2f, 2.5f, 0, 0, {}, true},
        {clamp, false, nan_f, 3.5f, 2.5f, 0, 0, {}, true},
        {clamp, false, 1.5f, nan_f, -1.2f, 0, 0, {}, true},
        {clamp, false, -1.2f, nan_f, 2.5f, nan_f, nan_f, {}, true},
        {clamp, false, -1.2f, 1.5f, nan_f, nan_f, nan_f, {}, true},
        {clamp, false, nan_f, 1.5f, 2.5f, nan_f, nan_f, {}, true},
        {clamp_edge, false, 0, 0, 0, 1, 1, pixels({{0, 0, 0}}), true},
        {clamp_edge, true, 0, 0, 0, 1, 1, pixels({{0, 0, 0}}), true},
        {clamp_edge, false, 4, 3, 5, 424, 1, pixels({{3, 2, 4}}), true},
        {clamp_edge, true, 4, 3, 5, 424, 1, pixels({{3, 2, 4}}), true},
        {clamp_edge, true, nan_f, 1.5f, 2.5f, 214, 1, pixels({{3, 1, 2}}), true},
    };
    ref::image vol = ref::make_counting_image(4, 3, 5);
    for (const C& c : cases) {
        vol.clear_log();
        // The divisions used by normalized rows are exact, e.g. 1.5 / 3 = 0.5, so scaling back up
        // lands on the intended pixel centre and the fetch list stays predictable.
        float x = c.normalized ? c.x / 4.0f : c.x, y = c.normalized ? c.y / 3.0f : c.y;
        float z = c.normalized ? c.z / 5.0f : c.z;
        SCOPED_TRACE(testing::Message() << "mode " << c.a << " at (" << c.x << ", " << c.y << ", " << c.z << ")");
        ref::result r = ref::read_3d_ff(vol, mode(c.a, c.normalized, filter_linear), x, y, z);
        expect_rg(r, c.R, c.A);
        if (c.check_reads) {
            EXPECT_EQ(vol.log, c.reads);
        }
    }
}

TEST(ReferenceTrilinear, RepeatModesNormalized) {
    struct C { address_mode a; float x, y, z; float R; std::vector<fetch_record> reads; };
    // At (0, 0, 0) each axis averages its last and first pixel: 1 + 1.5 + 10 + 200 = 212.5. x =
    // 0.0625 is u = 0.25, so 214 moves 0.75 of the way to 211, giving 211.75. The fraction of
    // -0x1p-30f rounds to 1.0, so u = 4 and the result is the same even blend as at x = 0. With y
    // and z collapsed just two pixels are fetched, where the 2D read fetches its row twice.
    const C cases[] = {
        {clamp_repeat, 0, 0, 0, 212.5f,
         pixels({{3, 2, 4}, {0, 2, 4}, {3, 0, 4}, {0, 0, 4}, {3, 2, 0}, {0, 2, 0}, {3, 0, 0}, {0, 0, 0}})},
        {clamp_repeat, 1, 1, 1, 212.5f,
         pixels({{3, 2, 4}, {0, 2, 4}, {3, 0, 4}, {0, 0, 4}, {3, 2, 0}, {0, 2, 0}, {3, 0, 0}, {0, 0, 0}})},
        {clamp_repeat, 0.0625f, 0.5f, 0.5f, 211.75f, pixels({{3, 1, 2}, {0, 1, 2}})},
        {clamp_repeat, 0.9375f, 0.5f, 0.5f, 213.25f, pixels({{3, 1, 2}, {0, 1, 2}})},
        {clamp_repeat, -0x1p-30f, 0.5f, 0.5f, 212.5f, pixels({{3, 1, 2}, {0, 1, 2}})},
        {clamp_repeat, -0.125f, 0.5f, 0.5f, 214, pixels({{3, 1, 2}})},
        {clamp_mirrored_repeat, 0, 0, 0, 1, pixels({{0, 0, 0}})},
        {clamp_mirrored_repeat, 1, 1, 1, 424, pixels({{3, 2, 4}})},
        {clamp_mirrored_repeat, 1.5f, 0.5f, 0.5f, 212.5f, pixels({{1, 1, 2}, {2, 1, 2}})},
        {clamp_mirrored_repeat, -0.0625f, 0.5f, 0.5f, 211, pixels({{0, 1, 2}})},
    };
    ref::image vol = ref::make_counting_image(4, 3, 5);
    for (const C& c : cases) {
        vol.clear_log();
        SCOPED_TRACE(testing::Message() << "mode " << c.a << " at (" << c.x << ", " << c.y << ", " << c.z << ")");
        expect_sample(ref::read_3d_ff(vol, mode(c.a, true, filter_linear), c.x, c.y, c.z), c.R, -c.R, 0, 1);
        EXPECT_EQ(vol.log, c.reads);
    }
}

TEST(ReferenceTrilinear, OnePixelAxisUnderClamp) {
    ref::image vol = ref::make_counting_image(1, 3, 5);
    // x blends the border with pixel 0 by 0.75; y and z are inside and collapsed.
    expect_sample(ref::read_3d_ff(vol, mode(clamp, false, filter_linear), 0.25f, 1.5f, 2.5f),
                  0.75f * 211.0f, -0.75f * 211.0f, 0, 0.75f);
    // At the centre, or where both corners map to pixel 0, a one-pixel axis returns the pixel at
    // full weight. In the second loop x = 0.75 has corners 0 and 1 with t = 0.25, yet alpha must
    // stay 1 because the pair collapses.
    for (address_mode a : {clamp_none, clamp_edge})
        expect_pixel(ref::read_3d_ff(vol, mode(a, false, filter_linear), 0.5f, 1.5f, 2.5f), 0, 1, 2);
    for (address_mode a : {clamp_edge, clamp_repeat, clamp_mirrored_repeat})
        expect_pixel(ref::read_3d_ff(vol, mode(a, true, filter_linear), 0.75f, 0.5f, 0.5f), 0, 1, 2);
}

TEST(ReferenceTrilinear, InfinitePixelAtCentrePassesThrough) {
    ref::image vol(4, 3, 5);
    vol.at(1, 1, 1) = pixel{inf_f, -inf_f};
    // At an exact centre all three axes collapse and the pixel is copied. Any blend would compute
    // inf - inf and give NaN.
    expect_sample(ref::read_3d_ff(vol, mode(clamp_none, false, filter_linear), 1.5f, 1.5f, 1.5f), inf_f, -inf_f, 0, 1);
    // Infinity in the first corner of an x blend gives NaN; in the second, the infinity.
    EXPECT_TRUE(std::isnan(ref::read_3d_ff(vol, mode(clamp_none, false, filter_linear), 2.0f, 1.5f, 1.5f).f(0)));
    EXPECT_EQ(ref::read_3d_ff(vol, mode(clamp_none, false, filter_linear), 1.0f, 1.5f, 1.5f).f(0), inf_f);
}

// ---------------------------------------------------------------------------------------------
// Filtered array reads

TEST(ReferenceArrays, LayerRoundingInEveryLinearMember) {
    struct C { float layer; int32_t selected; };
    const C cases[] = {{0.5f, 0}, {1.5f, 2}, {2.5f, 2}, {0.49999997f, 0}, {-0.5f, 0}, {-0.7f, 0},
                       {7.0f, 2}, {nan_f, 2}, {inf_f, 2}, {-inf_f, 0}};
    // A square layer lets one normalized value, 0.5 / 4, be the pixel centre on both x and y. All
    // axes then collapse, so the layer choice is the one thing that can change the result.
    ref::image arr = ref::make_counting_image(4, 4, 3);
    const unsigned members[] = {16, 17, 18, 24, 25, 26, 27, 28};
    for (unsigned m : members) {
        // The 8 bit of the mode word carries the normalized flag, so it decides which form of the
        // coordinate each member is given.
        bool normalized = (m & 8) != 0;
        float x = normalized ? 0.5f / 4.0f : 0.5f; // pixel centre of column 0
        for (const C& c : cases) {
            arr.clear_log();
            SCOPED_TRACE(testing::Message() << "member " << m << " layer " << c.layer);
            expect_pixel(ref::read_2d_arr_ff(arr, m, x, x, c.layer), 0, 0, c.selected);
            EXPECT_EQ(arr.log, pixels({{0, 0, c.selected}}));
        }
    }
}

TEST(ReferenceArrays, WorkedCases) {
    ref::image small = ref::make_counting_image(2, 2, 4);
    // On a width of two, 0.25 scales to 0.5, the centre of pixel 0. The layer stays 1.0 unscaled,
    // and one fetch is enough.
    expect_pixel(ref::read_2d_arr_ff(small, mode(clamp_edge, true, filter_linear), 0.25f, 0.25f, 1.0f), 0, 0, 1);
    EXPECT_EQ(small.log, pixels({{0, 0, 1}}));

    ref::image three = ref::make_counting_image(3, 3, 2);
    expect_pixel(ref::read_2d_arr_ff(three, mode(clamp, false, filter_linear), 1.5f, 1.5f, 9.0f), 1, 1, 1);

    ref::image arr = ref::make_counting_image(4, 3, 5);
    // One corner in four is inside, giving 0.5 * 0.5 = 0.25. A volume read at the same place gives
    // 0.125, because there z is blended with the border as well, whereas a layer is picked whole.
    expect_sample(ref::read_2d_arr_ff(arr, mode(clamp, false, filter_linear), 0.0f, 0.0f, 0.0f), 0.25f, -0.25f, 0, 0.25f);

    // clamp_repeat, normalized x = 0.0625: columns 3 and 0 of the same row and layer, 0.75 toward 0.
    arr.clear_log();
    // Row 1 of layer 3 holds 314 in column 3 and 311 in column 0, so the result is 311.75. The
    // expected value is spelled in the same form as lerp, from the first corner toward the second,
    // to round alike.
    expect_sample(ref::read_2d_arr_ff(arr, mode(clamp_repeat, true, filter_linear), 0.0625f, 0.5f, 3.0f),
                  314.0f + 0.75f * (311.0f - 314.0f), -(314.0f + 0.75f * (311.0f - 314.0f)), 0, 1);
    // The array kernel skips the y blend on the wrapped-x path: only one row is read.
    EXPECT_EQ(arr.log, pixels({{3, 1, 3}, {0, 1, 3}}));
}

TEST(ReferenceArrays, WholeLayerAtPixelCentre) {
    ref::image arr = ref::make_counting_image(4, 3, 3);
    for (unsigned m : {16u, 17u, 18u}) {
        arr.clear_log();
        expect_pixel(ref::read_2d_arr_ff(arr, m, 0.5f, 0.5f, 2.0f), 0, 0, 2);
        // A single record shows that the neighbouring layers are neither fetched nor mixed in,
        // even though the filter is linear.
        EXPECT_EQ(arr.log, pixels({{0, 0, 2}}));
    }
}

TEST(ReferenceArrays, OneDimensionalArray) {
    ref::image arr = ref::make_counting_image(4, 1, 3);
    // The x rules are those of the 1D read, NaN to border included. At 4.25 the blend runs from
    // 104 to the border by 0.75, leaving 26 with alpha 0.25; at -2 both corners are outside.
    struct C { float x; float R, A; };
    // Layer 1: pixel i holds 101 + i.
    const C cases[] = {{-0.25f, 0.25f * 101.0f, 0.25f}, {4.25f, 104.0f - 0.75f * 104.0f, 0.25f},
                       {-2.0f, 0, 0}, {nan_f, 0, 0}, {1.0f, 101.5f, 1}};
    // y must have no influence on a one-dimensional array: a value past the single row and even
    // NaN have to give the same result as 0.
    for (const C& c : cases)
        for (float y : {0.0f, 5.3f, nan_f}) {
            SCOPED_TRACE(testing::Message() << "x " << c.x << " y " << y);
            expect_rg(ref::read_1d_arr_ff_linear_clamp(arr, false, c.x, y, 1.0f), c.R, c.A);
        }
}

// ---------------------------------------------------------------------------------------------
// Integer results

TEST(ReferenceIntegerResults, ConversionTable) {
    struct C { float v; int32_t s; uint32_t u; };
    // Signed conversion rounds ties to even and saturates at both ends, with NaN going to
    // INT32_MIN. Unsigned conversion truncates, so 2.7 gives 3 signed but 2 unsigned, and small
    // negatives wrap: -1.5 becomes -1, that is 4294967295. It does not saturate at 2^32 and above:
    // 2^32 gives 2^31, and 1e10 gives 1e10 / 4 = 2500000000.
    const C cases[] = {
        {2.5f, 2, 2u},
        {3.5f, 4, 3u},
        {-0.5f, 0, 0u},
        {-1.5f, -2, 4294967295u},
        {-2.5f, -2, 4294967294u},
        {2147483520.0f, 2147483520, 2147483520u},
        {2147483648.0f, 2147483647, 2147483648u},
        {3e9f, 2147483647, 3000000000u},
        {4294967040.0f, 2147483647, 4294967040u},
        {4294967296.0f, 2147483647, 2147483648u},
        {1e10f, 2147483647, 2500000000u},
        {inf_f, 2147483647, 2147483648u},
        {-2147483648.0f, INT32_MIN, 2147483648u},
        {-3e9f, INT32_MIN, 2147483648u},
        {-inf_f, INT32_MIN, 2147483648u},
        {nan_f, INT32_MIN, 2147483648u},
        {2.7f, 3, 2u},
        {2.9f, 3, 2u},
    };
    for (const C& c : cases) {
        EXPECT_EQ(ref::signed_conversion(c.v), c.s) << c.v;
        EXPECT_EQ(ref::unsigned_conversion(c.v), c.u) << c.v;
    }
}

TEST(ReferenceIntegerResults, ReadsConvertTheFloatRead) {
    ref::image img(4, 3);
    img.at(1, 1) = pixel{3.5f, -1.5f};
    const unsigned m = mode(clamp, false, filter_nearest);
    ref::result s = ref::read_2d_if(img, m, 1.5f, 1.5f);
    // The same stored pixel separates the two kinds of result: 3.5 is 4 signed and 3 unsigned, and
    // -1.5 is -2 signed but -1 unsigned, which wraps. The alpha of 1.0 becomes the integer 1 and
    // not a full-scale value.
    EXPECT_EQ(s.i(0), 4);
    EXPECT_EQ(s.i(1), -2);
    EXPECT_EQ(s.i(2), 0);
    EXPECT_EQ(s.i(3), 1);
    ref::result u = ref::read_2d_uf(img, m, 1.5f, 1.5f);
    EXPECT_EQ(u.u(0), 3u);
    EXPECT_EQ(u.u(1), 4294967295u);
    EXPECT_EQ(u.u(3), 1u);
    img.clear_log();
    // A border read is zero in all integer lanes, alpha included, so a caller can tell it from a
    // stored zero pixel, whose alpha is 1.
    for (const ref::result& b : {ref::read_2d_if(img, m, 4.0f, 0.5f), ref::read_2d_uf(img, m, 4.0f, 0.5f)})
        for (int c = 0; c < 4; ++c) EXPECT_EQ(b.u(c), 0u);
    EXPECT_TRUE(img.log.empty());

    ref::image arr = ref::make_counting_image(4, 3, 5);
    // Layer limiting works as for float results: 9 selects layer 4, whose first pixel is 401, and
    // -9 selects layer 0. The same image also serves as a volume of depth 5 for the 3D read below.
    EXPECT_EQ(ref::read_2d_arr_if(arr, m, 0.5f, 0.5f, 9.0f).i(0), 401);
    EXPECT_EQ(ref::read_2d_arr_uf(arr, m, 0.5f, 0.5f, -9.0f).u(0), 1u);
    EXPECT_EQ(ref::read_3d_if(arr, m, 3.5f, 2.5f, 4.5f).i(0), 424);
    // Linear filtering is refused for integer results with an exception and doesn't fall back to a
    // nearest read.
    EXPECT_THROW(ref::read_2d_if(img, mode(clamp, false, filter_linear), 0.5f, 0.5f), std::invalid_argument);
}

// ---------------------------------------------------------------------------------------------
// Integer-coordinate reads

TEST(ReferenceIntegerCoords, TwoAndThreeD) {
    ref::image img = ref::make_counting_image(4, 3);
    struct C { unsigned mode; int32_t x, y; int px, py; bool border; };
    // Integer coordinates are pixel indices, so no scaling or rounding comes in and the limits are
    // exact: 3 is inside a width of 4 and 4 is border. INT32_MAX under clamp_edge has to reach
    // column 3 without overflowing on the way.
    const C cases[] = {
        {clamp, -1, 1, 0, 0, true},          {clamp, 4, 1, 0, 0, true},
        {clamp, 1, -1, 0, 0, true},          {clamp, 1, 3, 0, 0, true},
        {clamp, 3, 1, 3, 1, false},          {clamp_edge, -5, 1, 0, 1, false},
        {clamp_edge, INT32_MAX, 2, 3, 2, false}, {clamp_none, 2, 1, 2, 1, false},
    };
    for (const C& c : cases) {
        img.clear_log();
        ref::result r = ref::read_2d_fi(img, c.mode, c.x, c.y);
        if (c.border) {
            expect_sample(r, 0, 0, 0, 0);
            EXPECT_TRUE(img.log.empty());
        } else {
            expect_pixel(r, c.px, c.py);
        }
    }
    // -1 has no defined result under clamp_none, where the float read would still accept -0.9
    // because it truncates to 0.
    EXPECT_FALSE(ref::read_2d_fi(img, clamp_none, -1, 0).defined);

    ref::image vol = ref::make_counting_image(4, 3, 5);
    // In a volume z obeys the address mode, so slices -1 and 5 of 5 are border under clamp. The
    // array test that follows treats its third index differently.
    expect_sample(ref::read_3d_fi(vol, clamp, 1, 1, -1), 0, 0, 0, 0);
    expect_sample(ref::read_3d_fi(vol, clamp, 1, 1, 5), 0, 0, 0, 0);
    expect_pixel(ref::read_3d_fi(vol, clamp_edge, 1, 1, -7), 1, 1, 0);
}

TEST(ReferenceIntegerCoords, ArrayLayerRule) {
    ref::image arr = ref::make_counting_image(4, 3, 5);
    // The address mode governs x and y, while the layer is limited to 0..4 under every mode tried
    // here, clamp_none included. The INT32_MIN and INT32_MAX rows demand plain comparisons, since
    // forming a difference first could overflow.
    expect_pixel(ref::read_2d_arr_fi(arr, clamp_edge, INT32_MAX, 1, 2), 3, 1, 2);
    expect_pixel(ref::read_2d_arr_fi(arr, clamp_edge, INT32_MIN, 1, 2), 0, 1, 2);
    expect_pixel(ref::read_2d_arr_fi(arr, clamp, 1, 1, 7), 1, 1, 4);
    expect_pixel(ref::read_2d_arr_fi(arr, clamp, 1, 1, -3), 1, 1, 0);
    expect_pixel(ref::read_2d_arr_fi(arr, clamp, 1, 1, INT32_MIN), 1, 1, 0);
    expect_pixel(ref::read_2d_arr_fi(arr, clamp, 1, 1, INT32_MAX), 1, 1, 4);
    expect_sample(ref::read_2d_arr_fi(arr, clamp, 4, 1, 2), 0, 0, 0, 0);
    // The layer limit doesn't rescue a pixel whose y is outside: the result is border although
    // layer 7 would have been brought back to 4.
    expect_sample(ref::read_2d_arr_fi(arr, clamp, 1, -1, 7), 0, 0, 0, 0);
    expect_pixel(ref::read_2d_arr_fi(arr, clamp_none, 2, 1, 7), 2, 1, 4);
    expect_pixel(ref::read_2d_arr_fi(arr, clamp_none, 2, 1, -7), 2, 1, 0);
}

TEST(ReferenceIntegerCoords, ResultKinds) {
    ref::image img(4, 3);
    img.at(2, 1) = pixel{2.5f, -1.5f};
    expect_sample(ref::read_2d_fi(img, clamp_none, 2, 1), 2.5f, -1.5f, 0, 1);
    ref::result s = ref::read_2d_ii(img, clamp_none, 2, 1);
    // Stored fractions convert by the same rules as for float coordinates: the tie 2.5 goes to the
    // even 2, and -1.5 to -2. The unsigned read truncates to 2 and -1, the latter wrapping to
    // 4294967295.
    EXPECT_EQ(s.i(0), 2);
    EXPECT_EQ(s.i(1), -2);
    EXPECT_EQ(s.i(2), 0);
    EXPECT_EQ(s.i(3), 1);
    ref::result u = ref::read_2d_ui(img, clamp_none, 2, 1);
    EXPECT_EQ(u.u(0), 2u);
    EXPECT_EQ(u.u(1), 4294967295u);
    EXPECT_EQ(u.u(3), 1u);
    for (int c = 0; c < 4; ++c) EXPECT_EQ(ref::read_2d_ui(img, clamp, -1, 1).u(c), 0u);
    // Repeat needs normalized coordinates, which integer indices can't express, so the mode is
    // rejected with an exception.
    EXPECT_THROW(ref::read_2d_fi(img, clamp_repeat, 0, 0), std::invalid_argument);
}

// ---------------------------------------------------------------------------------------------
// Writes

TEST(ReferenceWrites, ValueConversions) {
    struct S { int32_t v; float stored; };
    // A float holds 24 significant bits, so 2^24 + 1 is a tie and goes to the even 2^24, and
    // INT32_MAX rounds up to 2^31.
    for (const S& c : {S{16777217, 16777216.0f}, S{INT32_MIN, -2147483648.0f}, S{INT32_MAX, 2147483648.0f},
                       S{-3, -3.0f}})
        EXPECT_EQ(ref::write_lane_ii(c.v), ref::bits_of(c.stored)) << c.v;
    struct U { uint32_t v; float stored; };
    // Just above 2^31 floats are 256 apart: adding 128 is an exact tie and goes back to 2^31,
    // adding 129 goes up by 256. The conversion must round once, from all 32 bits, because
    // dropping the last bit beforehand would turn 129 into the tie.
    for (const U& c : {U{0xFFFFFFFFu, 4294967296.0f}, U{0x80000000u, 2147483648.0f},
                       U{16777217u, 16777216.0f}, U{65537u, 65537.0f}, U{2147483648u + 128u, 2147483648.0f},
                       U{2147483648u + 129u, 2147483648.0f + 256.0f}})
        EXPECT_EQ(ref::write_lane_ui(c.v), ref::bits_of(c.stored)) << c.v;

    // Float writes must move bits and not values. The second pattern has its quiet bit clear, so
    // passing it through arithmetic would alter it.
    const uint32_t nan_payload[4] = {0x7FC12345u, 0xFFA00001u, 1u, 2u};
    ref::stored_pixel p = ref::write_value_fi(nan_payload);
    EXPECT_EQ(p.r, 0x7FC12345u);
    EXPECT_EQ(p.g, 0xFFA00001u);

    // B and A lanes never reach the pixel.
    const int32_t si[2][4] = {{7, -9, 0, 0}, {7, -9, 123, -456}};
    // The two inputs differ in B and A alone and must store the same pixel. The checks against
    // fixed values then rule out both being equally wrong.
    EXPECT_EQ(ref::write_value_ii(si[0]).r, ref::write_value_ii(si[1]).r);
    EXPECT_EQ(ref::write_value_ii(si[0]).g, ref::write_value_ii(si[1]).g);
    EXPECT_EQ(ref::write_value_ii(si[1]).g, ref::bits_of(-9.0f));
    const uint32_t ui[2][4] = {{70000u, 5u, 0u, 0u}, {70000u, 5u, 0xFFFFFFFFu, 1u}};
    EXPECT_EQ(ref::write_value_ui(ui[0]).r, ref::write_value_ui(ui[1]).r);
    EXPECT_EQ(ref::write_value_ui(ui[1]).r, ref::bits_of(70000.0f));
    EXPECT_EQ(ref::write_value_ui(ui[1]).g, ref::bits_of(5.0f));

    const uint32_t v[4] = {ref::bits_of(1.5f), ref::bits_of(-2.0f), ref::bits_of(7.0f), ref::bits_of(9.0f)};
    // R and G pass through bit for bit; the third and fourth lanes are given nonzero values so
    // that a mix-up of lanes would show.
    ref::stored_pixel c = ref::convert_pixel(v);
    EXPECT_EQ(c.r, ref::bits_of(1.5f));
    EXPECT_EQ(c.g, ref::bits_of(-2.0f));
}

// One expected store: its size in bytes and the index of its first pixel. A pixel takes 8 bytes,
// so a 16-byte store covers two.
struct planned { unsigned bytes; size_t first; };

// Runs each case with and without transposition. The stores must be the same both times; what
// differs is how single pixels are loaded, scalar when transposed and aligned16 when not.
// group_load applies to the 16-byte stores and is ignored for a plan without any.
void expect_plan(uintptr_t d, size_t count, std::vector<planned> want, ref::source_load group_load) {
    for (bool transposed : {false, true}) {
        auto plan = ref::span_write_plan(d, count, transposed);
        // Fatal on purpose, since the loop indexes want with positions taken from plan and would
        // run past its end if the sizes differed.
        ASSERT_EQ(plan.size(), want.size()) << "d " << d << " count " << count;
        for (size_t k = 0; k < plan.size(); ++k) {
            EXPECT_EQ(plan[k].bytes, want[k].bytes) << k;
            EXPECT_EQ(plan[k].first_pixel, want[k].first);
            EXPECT_EQ(plan[k].byte_offset, 8 * want[k].first);
            if (plan[k].bytes == 16) {
                // The wide stores must land on 16-byte boundaries of the destination. This is
                // tested from the address itself and not from the table, so a mistaken table row
                // can't hide a misaligned store.
                EXPECT_EQ((d + plan[k].byte_offset) % 16, 0u);
                EXPECT_EQ(plan[k].load, group_load);
            } else {
                EXPECT_EQ(plan[k].load, transposed ? ref::source_load::scalar : ref::source_load::aligned16);
            }
        }
    }
}

TEST(ReferenceWrites, SpanWritePaths) {
    using L = ref::source_load;
    // An empty span plans no store at all, not even the single pixel that would otherwise bring
    // the destination to a 16-byte boundary.
    expect_plan(0x1000, 0, {}, L::aligned16);
    expect_plan(0x1008, 0, {}, L::aligned16);
    // 8 mod 16: pixel 0 alone, pixels 1-4 as a group, 5 and 6 alone.
    expect_plan(0x1008, 7, {{8, 0}, {16, 1}, {16, 3}, {8, 5}, {8, 6}}, L::unaligned16);
    // 0 mod 16: pixels 0-3 as a group, 4, 5, 6 alone.
    expect_plan(0x1000, 7, {{16, 0}, {16, 2}, {8, 4}, {8, 5}, {8, 6}}, L::aligned16);
    // 4 mod 16: every pixel alone.
    expect_plan(0x1004, 7, {{8, 0}, {8, 1}, {8, 2}, {8, 3}, {8, 4}, {8, 5}, {8, 6}}, L::aligned16);
    expect_plan(0x1008, 1, {{8, 0}}, L::aligned16);
    // After the leading pixel three remain, fewer than the four that make a group, so they are
    // written singly even though the destination is aligned by then.
    expect_plan(0x1008, 4, {{8, 0}, {8, 1}, {8, 2}, {8, 3}}, L::aligned16);
    // Two full groups of two stores each, with no single pixels before or after.
    expect_plan(0x1000, 8, {{16, 0}, {16, 2}, {16, 4}, {16, 6}}, L::aligned16);
}

} // namespace
