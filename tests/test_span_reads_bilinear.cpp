// Unnormalized bilinear span reads under clamp to border (0x11) and clamp to edge (0x12): every
// span case (outside, general, fractional row, row, point, stepped) against the model, the
// worked examples whose values only these paths give (the whole-span zeros, the origin's weight
// reused at exact columns, the limited origin), and the edge stretches at both image ends.
#include <random>

#include "support/span_reads.hpp"

namespace {

using namespace spantest;

constexpr unsigned modes[] = {linear_border, linear_edge};

void expect_everywhere(const vvtest::test_image& img, const std::vector<span_call>& spans) {
    const ref::image model = vvtest::model_of(img);
    for (unsigned mode : modes)
        for (tier t : vvtest::all_tiers)
            for (layout l : vvtest::all_layouts)
                for (const span_call& c : spans) expect_model(t, l, mode, img, model, c);
}

// Origins on a pixel centre or between (t = 0, 0.25, 0.75 per axis), inside, at and beyond every
// edge; counts 0 to 40.
std::vector<span_call> spans_with_steps(const std::vector<std::pair<float, float>>& steps, int w, int h,
                                        unsigned seed) {
    std::mt19937 rng(seed);
    std::vector<span_call> out;
    const float fractions[] = {0.5f, 0.75f, 0.25f, 0.0f};
    for (auto [sx, sy] : steps)
        for (int i = 0; i < 24; ++i) {
            const float ox = float(std::uniform_int_distribution<int>(-12, w + 12)(rng)) +
                             fractions[std::uniform_int_distribution<int>(0, 3)(rng)];
            const float oy = float(std::uniform_int_distribution<int>(-3, h + 3)(rng)) +
                             fractions[std::uniform_int_distribution<int>(0, 3)(rng)];
            out.push_back(span_call(ox, oy, sx, sy, std::uniform_int_distribution<int>(-14, 14)(rng),
                                    std::uniform_int_distribution<int>(0, 40)(rng)));
        }
    return out;
}

TEST(BilinearSpans, RowSpansMatchTheModel) {
    std::vector<std::pair<float, float>> steps;
    for (float q : {1.0f, 2.0f, 3.0f, 5.0f, -1.0f, -2.0f, -3.0f, -5.0f, 17.0f}) steps.push_back({q, 0.0f});
    steps.push_back({1.0f, -0.0f});
    for (auto [w, h] : {std::pair{13, 6}, std::pair{1, 3}, std::pair{8, 1}})
        expect_everywhere(counting_image(w, h), spans_with_steps(steps, w, h, 7 + w));
}

// Inner runs long enough for several iterations of the step-1 and step-2 loops (and their
// single-group ends), with both weights non-zero, on a row with both rows inside, the top row
// outside and the bottom row outside.
TEST(BilinearSpans, LongInnerRunsMatchTheModel) {
    const int w = 75, h = 3;
    std::vector<span_call> spans;
    for (float q : {1.0f, -1.0f, 2.0f, -2.0f})
        for (float oy : {1.25f, 0.25f, 2.75f})
            for (uintptr_t count : {29u, 33u, 36u, 64u})
                for (float ox : {0.75f, 2.25f, 74.25f, 73.75f}) spans.push_back(span_call(ox, oy, q, 0.0f, 0, count));
    expect_everywhere(counting_image(w, h), spans);
}

TEST(BilinearSpans, SteppedSpansMatchTheModel) {
    std::vector<std::pair<float, float>> steps;
    for (float sx : {0.0f, 1.0f, -1.0f, 2.0f, -3.0f})
        for (float sy : {1.0f, -1.0f, 2.0f, -2.0f}) steps.push_back({sx, sy});
    expect_everywhere(counting_image(11, 9), spans_with_steps(steps, 11, 9, 3));
    expect_everywhere(counting_image(1, 7), spans_with_steps({{0.0f, 1.0f}, {0.0f, -1.0f}}, 1, 7, 4));
}

TEST(BilinearSpans, FractionalGeneralAndPointSpansMatchTheModel) {
    std::vector<std::pair<float, float>> steps = {{0.5f, 0.0f},   {-0.375f, 0.0f}, {0.0625f, 0.0f}, {1.25f, 0.0f},
                                                  {0.5f, 1.0f},   {1.0f, 0.5f},    {-0.75f, 0.25f}, {0.0f, 0.0f},
                                                  {0.0f, -0.0f},  {3.5f, -1.5f}};
    expect_everywhere(counting_image(10, 5), spans_with_steps(steps, 10, 5, 11));
    expect_everywhere(counting_image(1, 1), spans_with_steps(steps, 1, 1, 12));
}

// Spans whose x or y fraction fails the exactness guard take the general cases; those whose
// counts make the guard pass take the whole-number ones. Both agree with the model.
TEST(BilinearSpans, GuardBoundaryMatchesTheModel) {
    const vvtest::test_image img = counting_image(12, 6);
    std::vector<span_call> spans;
    const float near_one = 0.5f - 0x1p-24f;  // frac(origin - 0.5) = 1 - 2^-24
    for (uintptr_t count : {uintptr_t(1), uintptr_t(2), uintptr_t(3)}) {
        spans.push_back(span_call(near_one, 2.5f, 1.0f, 0.0f, 0, count));
        spans.push_back(span_call(3.5f, near_one + 2.0f, 1.0f, 1.0f, 0, count));
        spans.push_back(span_call(near_one + 4.0f, 1.5f, 0.0f, 0.0f, 0, count));
    }
    // Steps of 2^31 are not whole int32 numbers; -2^31 is.
    spans.push_back(span_call(2.5f, 1.5f, 2147483648.0f, 0.0f, 0, 4));
    spans.push_back(span_call(2.5f, 1.5f, -2147483648.0f, 0.0f, 0, 4));
    spans.push_back(span_call(2.5f, 1.5f, std::nanf(""), 0.0f, 0, 9));
    expect_everywhere(img, spans);
    // A NaN y step sends the span to the general case. Under clamp to border every NaN lane has
    // both y corners outside, so its groups are wholly outside and stored as zeros; under clamp
    // to edge NaN reads as the last row.
    const ref::image model = vvtest::model_of(img);
    const span_call nan_y(2.5f, 1.5f, 1.0f, std::nanf(""), 0, 9);
    for (tier t : vvtest::all_tiers)
        for (layout l : vvtest::all_layouts) {
            const span_output out = run_span(t, l, linear_border, img.descriptor(), nan_y);
            for (size_t j = 0; j < out.samples.size(); ++j)
                for (int k = 0; k < 4; ++k) EXPECT_EQ(out.samples[j].lane[k], 0u) << where(t, l, linear_border) << " sample " << j;
            expect_model(t, l, linear_edge, img, model, nan_y);
        }
}

// Requested samples wholly beyond an edge: all zeros under clamp to border, the extra samples
// of the last group too, although samples 10 and 11 (x = 0 and 1) touch the image.
TEST(BilinearSpans, WhollyOutsideSpanIsZero) {
    const vvtest::test_image img = counting_image(8, 8);
    const ref::image model = vvtest::model_of(img);
    const span_call cases[] = {span_call(-10.0f, 2.0f, 1.0f, 0.0f, 0, 9), span_call(-4.5f, 2.5f, 2.0f, 0.0f, 0, 2),
                               span_call(8.5f, 2.0f, 1.0f, 0.0f, 0, 3), span_call(-10.0f, 5.0f, 0.5f, 0.0f, 0, 8)};
    for (tier t : vvtest::all_tiers)
        for (layout l : vvtest::all_layouts)
            for (const span_call& c : cases) {
                const span_output out = run_span(t, l, linear_border, img.descriptor(), c);
                for (size_t j = 0; j < out.samples.size(); ++j)
                    for (int k = 0; k < 4; ++k)
                        EXPECT_EQ(out.samples[j].lane[k], 0u) << where(t, l, linear_border) << " " << c.describe()
                                                              << " sample " << j;
                // Clamp to edge reads them all.
                expect_model(t, l, linear_edge, img, model, c);
            }
    // 8.25 is not wholly outside: its first sample keeps a quarter of column 7.
    for (tier t : vvtest::all_tiers)
        for (layout l : vvtest::all_layouts) {
            const span_output out = run_span(t, l, linear_border, img.descriptor(), span_call(8.25f, 2.5f, 1.0f, 0.0f, 0, 1));
            EXPECT_EQ(out.samples[0].f(3), 0.25f) << where(t, l, linear_border);
        }
}

// The whole-number cases reuse the origin's weight at exact columns: x = 0.5 + 2^-10 at sample
// 2^14 blends pixels 2^14 and 2^14 + 1 by 2^-10, where the rounded float position lands on
// pixel 2^14 alone. Pixel 2^14 = (0, 0), pixel 2^14 + 1 = (1024, 2048): the sample is (1, 2, 0, 1).
TEST(BilinearSpans, WholeNumberStepsKeepTheOriginsWeight) {
    const int w = (1 << 14) + 5;
    const vvtest::test_image img(vvtest::image_shape::two_d(w, 1), [](int x, int, int) {
        if (x == (1 << 14) + 1) return velvane::pixel{1024.0f, 2048.0f};
        return velvane::pixel{0.0f, 0.0f};
    });
    for (unsigned mode : modes)
        for (tier t : vvtest::all_tiers)
            for (layout l : vvtest::all_layouts) {
                const span_output out = run_span(t, l, mode, img.descriptor(), span_call(0.5f + 0x1p-10f, 0.5f, 1.0f, 0.0f, 1 << 14, 1));
                EXPECT_EQ(out.samples[0].f(0), 1.0f) << where(t, l, mode);
                EXPECT_EQ(out.samples[0].f(1), 2.0f) << where(t, l, mode);
                EXPECT_EQ(out.samples[0].f(2), 0.0f) << where(t, l, mode);
                EXPECT_EQ(out.samples[0].f(3), 1.0f) << where(t, l, mode);
            }
}

// Clamp to edge limits the origin to 2^30 first: NaN reads as 2^30 (the row's last pixel), and
// 3e9 with step -2^29 puts samples 2 and 3 at x = 0 and -2^29 (the row's first pixel).
TEST(BilinearSpans, ClampToEdgeLimitsTheOrigin) {
    const vvtest::test_image img = counting_image(6, 3);
    for (tier t : vvtest::all_tiers)
        for (layout l : vvtest::all_layouts) {
            const span_output a = run_span(t, l, linear_edge, img.descriptor(), span_call(std::nanf(""), 1.5f, 1.0f, 0.0f, 0, 5));
            for (size_t j = 0; j < a.samples.size(); ++j)
                EXPECT_EQ(a.samples[j].f(0), img.pixel_at(5, 1).r) << where(t, l, linear_edge) << " sample " << j;
            const span_output b = run_span(t, l, linear_edge, img.descriptor(), span_call(3.0e9f, 1.5f, -536870912.0f, 0.0f, 0, 3));
            const int column[] = {5, 5, 0, 0};
            for (int j = 0; j < 4; ++j)
                EXPECT_EQ(b.samples[j].f(0), img.pixel_at(column[j], 1).r) << where(t, l, linear_edge) << " sample " << j;
        }
}

// Point spans fill every sample with the one sample at the origin; the left corners of
// (-0.25, 1.5) are border corners under clamp (alpha 0.25).
TEST(BilinearSpans, PointSpanIsOneSampleEverywhere) {
    const vvtest::test_image img = counting_image(8, 4);
    for (tier t : vvtest::all_tiers)
        for (layout l : vvtest::all_layouts) {
            const span_output a = run_span(t, l, linear_border, img.descriptor(), span_call(-0.25f, 1.5f, 0.0f, 0.0f, 3, 9));
            const velvane::pixel p = img.pixel_at(0, 1);
            for (const ref::sample& s : a.samples) {
                EXPECT_EQ(s.f(0), 0.25f * p.r);
                EXPECT_EQ(s.f(1), 0.25f * p.g);
                EXPECT_EQ(s.f(3), 0.25f);
            }
            const span_output b = run_span(t, l, linear_edge, img.descriptor(), span_call(20.0f, 1.5f, 0.0f, -0.0f, 0, 6));
            for (const ref::sample& s : b.samples) EXPECT_EQ(s.f(0), img.pixel_at(7, 1).r);
        }
}

// Steps near the int32 limits: corner columns beyond 32 bits (q = 2^30, q = the float nearest
// 2^32 / 3) on images flush against a guard page, in row and stepped spans, start indices that
// make q * start overflow 32 bits. Nothing outside the image is read, and the values are the
// model's at the float positions.
TEST(BilinearSpans, HugeStepsClassifyByTrueColumns) {
    std::vector<span_call> spans;
    const float third = 1431655808.0f;  // nearest float to 2^32 / 3
    for (float sy : {0.0f, 1.0f, -1.0f}) {
        spans.push_back(span_call(0.5f, 0.5f, 1073741824.0f, sy, 0, 4));
        spans.push_back(span_call(0.5f, 1.5f, third, sy, 0, 4));
        spans.push_back(span_call(199.5f, 1.5f, -third, sy, 0, 4));
        spans.push_back(span_call(3.5f, 1.5f, 1073741824.0f, sy, -1, 3));
        spans.push_back(span_call(3.5f, 1.5f, 4.0f, sy, 1073741823, 2));
    }
    spans.push_back(span_call(1.5f, 0.5f, 0.0f, 1073741824.0f, 0, 4));
    spans.push_back(span_call(1.5f, 2.5f, 0.0f, -third, 0, 4));
    for (vvtest::placement p : {vvtest::placement::flush_back, vvtest::placement::flush_front})
        for (int w : {8, 200, 400}) expect_everywhere(counting_image(w, 4, p), spans);
}

// Inner stretches that end exactly at the last column or row, on images flush against a guard
// page on either side: no pass reads the pixel beyond.
TEST(BilinearSpans, PassesStopAtTheImageEdge) {
    std::vector<span_call> spans;
    for (float fx : {0.5f, 0.75f})
        for (float fy : {0.5f, 0.25f})
            for (int count = 1; count <= 24; ++count) {
                spans.push_back(span_call(fx, fy, 1.0f, 0.0f, 0, count));
                spans.push_back(span_call(15.0f + fx - 1.0f, 3.0f + fy - 1.0f, -1.0f, 0.0f, 0, count));
                spans.push_back(span_call(fx, fy, 2.0f, 0.0f, 0, count));
                spans.push_back(span_call(fx, fy, 0.0f, 1.0f, 0, count));
                spans.push_back(span_call(15.0f + fx - 1.0f, 3.0f + fy - 1.0f, -1.0f, -1.0f, 0, count));
            }
    for (vvtest::placement p : {vvtest::placement::flush_back, vvtest::placement::flush_front})
        expect_everywhere(counting_image(15, 3, p), spans);
}

// Row passes whose inner stretch ends on the image's last pixel in memory (rightward along the
// last rows, the image flush against the guard page after it) or on its first (leftward along
// the first rows, the guard page before it), at every alignment of the stretch's end against
// the runs of steps 1 and 2 and for even and odd numbers of inner groups: the runs, the carried
// pixel and the channel blocks read nothing beyond the image, and the values are the model's.
TEST(BilinearSpans, RowRunsStopAtTheImagesFirstAndLastPixel) {
    const int w = 15, h = 3;
    std::vector<span_call> last_rows, first_rows;
    for (int o = 0; o < 8; ++o)
        for (float fx : {0.5f, 0.75f})
            for (float q : {1.0f, 2.0f})
                for (int count = 1; count <= 16; ++count) {
                    for (float fy : {0.5f, 0.75f, 0.25f}) {
                        last_rows.push_back(span_call(fx + float(o), float(h - 1) + fy, q, 0.0f, 0, count));
                        first_rows.push_back(span_call(fx + float(o + 8), fy, -q, 0.0f, 0, count));
                    }
                }
    expect_everywhere(counting_image(w, h, vvtest::placement::flush_back), last_rows);
    expect_everywhere(counting_image(w, h, vvtest::placement::flush_front), first_rows);
}

// A fractional row span whose groups all sit on pixel centres (a step too small to move them)
// takes the left pixels unblended on rightward one-row runs under clamp to edge; the clamp-to-
// border runs and leftward runs blend, which turns a -0.0 channel into +0.0 (p + 0 * (q - p)).
// (On two-row runs the y blend turns -0.0 into +0.0 either way.) Pixel (2, 1) holds R = -0.0.
TEST(BilinearSpans, FractionalRowZeroWeightsPerRun) {
    vvtest::test_image img = counting_image(8, 4);
    img.set_pixel(2, 1, 0, velvane::pixel{-0.0f, -7.0f});
    struct row_case {
        float dx;  // its sign is the direction
        unsigned mode;
        layout l;
        bool keeps_negative_zero;
    };
    const row_case cases[] = {
        {1e-9f, linear_edge, layout::plain, true},      {1e-9f, linear_edge, layout::transposed, true},
        {-1e-9f, linear_edge, layout::plain, false},    {-1e-9f, linear_edge, layout::transposed, false},
        {1e-9f, linear_border, layout::plain, false},   {1e-9f, linear_border, layout::transposed, false},
        {-1e-9f, linear_border, layout::plain, false},
    };
    for (const row_case& rc : cases)
        for (tier t : vvtest::all_tiers) {
            const span_output out = run_span(t, rc.l, rc.mode, img.descriptor(), span_call(2.5f, 1.5f, rc.dx, 0.0f, 0, 8));
            for (size_t j = 0; j < out.samples.size(); ++j)
                EXPECT_EQ(out.samples[j].lane[0], rc.keeps_negative_zero ? 0x80000000u : 0u)
                    << where(t, rc.l, rc.mode) << " dx " << rc.dx << " sample " << j;
        }
}

// Transposed inner groups hold B = 0 and A = 1 however they are computed.
TEST(BilinearSpans, TransposedInnerGroupsAreOpaque) {
    const vvtest::test_image img = counting_image(16, 8);
    const span_call spans[] = {span_call(2.75f, 3.25f, 1.0f, 0.0f, 0, 40), span_call(12.75f, 3.5f, -1.0f, 0.0f, 0, 40),
                               span_call(0.75f, 0.25f, 2.0f, 3.0f, 0, 8), span_call(2.5f, 3.5f, 3.0f, 0.0f, 0, 16),
                               span_call(2.75f, 3.25f, 0.3125f, 0.0f, 0, 40)};
    for (unsigned mode : modes)
        for (tier t : vvtest::all_tiers)
            for (const span_call& c : spans) {
                const span_output out = run_span(t, layout::transposed, mode, img.descriptor(), c);
                const std::vector<position> p = span_positions(c);
                for (size_t j = 0; j < p.size(); ++j) {
                    const bool inside = p[j].x >= 0.5f && p[j].x <= 15.5f && p[j].y >= 0.5f && p[j].y <= 7.5f;
                    if (!inside) continue;
                    EXPECT_EQ(out.samples[j].lane[2], 0u) << c.describe() << " sample " << j;
                    EXPECT_EQ(out.samples[j].f(3), 1.0f) << c.describe() << " sample " << j;
                }
            }
}

}  // namespace
