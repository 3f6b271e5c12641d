// Bilinear spans whose samples are computed at their own float positions (slanted lines, and
// rows with a fractional step), worked by hand stretch by stretch: the groups wholly beside the
// image, the groups across an edge, the inner run and what follows it. Every sample is checked
// against the model in every tier and layout, and the hand-worked values where a stretch ends.
#include <limits>

#include "support/span_reads.hpp"

namespace {

using namespace spantest;

struct stretch_case {
    const char* what;
    int w, h;
    unsigned mode;
    span_call span;
    std::vector<size_t> zero_groups;  // stored as (0, 0, 0, 0) bit for bit
};

bool all_zero_bits(const ref::sample& s) {
    for (int k = 0; k < 4; ++k)
        if (s.lane[k] != 0) return false;
    return true;
}

TEST(SpanStretches, HandWorkedSpansMatchTheModel) {
    const stretch_case cases[] = {
        // A slanted line across an 8 x 4 image: zeros (x -6 .. -3), a group with border corners,
        // an inner group, a group with border corners, zeros (x 10 .. 17).
        {"slanted, clamp", 8, 4, linear_border, span_call(-6.0f, 1.25f, 1.0f, 0.125f, 0, 24), {0, 4, 5}},
        {"slanted, clamp to edge", 8, 4, linear_edge, span_call(-6.0f, 1.25f, 1.0f, 0.125f, 0, 24), {}},
        // A row at half a pixel per sample: zeros (x -10 .. -0.5), the group across the left edge,
        // two inner groups, the group across the right edge, zeros (x 8 .. 9.5).
        {"row rightward, clamp", 6, 4, linear_border, span_call(-10.0f, 2.5f, 0.5f, 0.0f, 0, 40), {0, 1, 2, 3, 4, 9}},
        {"row rightward, clamp to edge", 6, 4, linear_edge, span_call(-10.0f, 2.5f, 0.5f, 0.0f, 0, 40), {}},
        // Leftward from beyond the right edge: zeros (groups 0, 1), edge groups, inner groups 4 to
        // 9, then groups across and beyond the left edge.
        {"row leftward, clamp", 10, 4, linear_border, span_call(14.3f, 2.5f, -0.35f, 0.0f, 0, 64), {0, 1}},
        {"row leftward, clamp to edge", 10, 4, linear_edge, span_call(14.3f, 2.5f, -0.35f, 0.0f, 0, 64), {}},
        // Leftward on one row (y on a pixel centre) from inside the image.
        {"one row leftward, clamp", 9, 5, linear_border, span_call(7.3f, 2.5f, -0.37f, 0.0f, 0, 24), {}},
        {"one row leftward, clamp to edge", 9, 5, linear_edge, span_call(7.3f, 2.5f, -0.37f, 0.0f, 0, 24), {}},
        // Two rows, ending inside the image on the last column's centre (x = 9.5).
        {"two rows to the last centre", 10, 4, linear_border, span_call(5.75f, 1.25f, 0.25f, 0.0f, 0, 16), {}},
        // A slanted line that starts inside and leaves through the bottom edge.
        {"slanted out of the bottom, clamp", 12, 6, linear_border, span_call(2.3f, 3.1f, 0.6f, 0.45f, 0, 40), {2, 3, 4, 5, 6, 7, 8, 9}},
    };
    for (const stretch_case& sc : cases) {
        const vvtest::test_image img = counting_image(sc.w, sc.h);
        const ref::image model = vvtest::model_of(img);
        for (tier t : vvtest::all_tiers)
            for (layout l : vvtest::all_layouts) {
                EXPECT_EQ(expect_model(t, l, sc.mode, img, model, sc.span), 0u) << sc.what;
                const span_output out = run_span(t, l, sc.mode, img.descriptor(), sc.span);
                for (size_t g : sc.zero_groups)
                    for (size_t j = 4 * g; j < 4 * g + 4; ++j)
                        EXPECT_TRUE(all_zero_bits(out.samples[j]))
                            << sc.what << " " << where(t, l, sc.mode) << " sample " << j << " is "
                            << sample_text(out.samples[j]);
            }
    }
}

// The slanted clamp-to-border line above, by hand (R = 1 + x + 64 y): sample 6 lies at (0, 2),
// between columns -1 (border) and 0 and rows 1 and 2, each weight 0.5; sample 14 at (8, 3)
// keeps half of column 7; sample 15 at (9, 3.125) has no corner inside.
TEST(SpanStretches, BorderCornersOfASlantedLine) {
    const vvtest::test_image img = counting_image(8, 4);
    const span_call span(-6.0f, 1.25f, 1.0f, 0.125f, 0, 24);
    for (tier t : vvtest::all_tiers)
        for (layout l : vvtest::all_layouts) {
            const span_output out = run_span(t, l, linear_border, img.descriptor(), span);
            const ref::sample& s6 = out.samples[6];
            EXPECT_EQ(s6.f(0), 48.5f) << where(t, l, linear_border);  // 0.5 (0.5 * 65) + 0.5 (0.5 * 129)
            EXPECT_EQ(s6.f(2), 0.0f) << where(t, l, linear_border);
            EXPECT_EQ(s6.f(3), 0.5f) << where(t, l, linear_border);
            EXPECT_EQ(out.samples[14].f(3), 0.5f) << where(t, l, linear_border);
            EXPECT_TRUE(all_zero_bits(out.samples[15])) << where(t, l, linear_border) << " "
                                                         << sample_text(out.samples[15]);
        }
}

// A lane on a pixel centre blends its one pixel with itself while the other lanes of its group
// blend two: its neighbours to the right and below never reach it. Those neighbours hold +inf in
// G, which would make its G NaN. Lane 0 of each span (R = 1 + x + 64 y, G = 2 x + y, except
// pixel (1, 1) = (-0.0, 7), (2, 1) = (-5, inf), (1, 2) = (3, inf)):
// - (1.5, 1.5), a centre on both axes: pixel (1, 1) alone, R +0.0 (-0.0 blended with itself);
// - (1.5, 1.25), on x only: column 1, rows 0 and 1 by 0.75: (2 + 0.75 (0 - 2), 2 + 0.75 (7 - 2));
// - (1.25, 1.5), on y only: row 1, columns 0 and 1 by 0.75: (65 + 0.75 (-65), 1 + 0.75 (7 - 1)).
TEST(SpanStretches, PixelCentreLanesBlendTheirOwnPixel) {
    const float inf = std::numeric_limits<float>::infinity();
    const vvtest::test_image img(vvtest::image_shape::two_d(5, 4), [&](int x, int y, int) {
        if (x == 1 && y == 1) return velvane::pixel{-0.0f, 7.0f};
        if (x == 2 && y == 1) return velvane::pixel{-5.0f, inf};
        if (x == 1 && y == 2) return velvane::pixel{3.0f, inf};
        return velvane::pixel{float(1 + x + 64 * y), float(2 * x + y)};
    });
    struct lane0 {
        span_call span;
        float r, g;
    };
    const lane0 cases[] = {{span_call(1.5f, 1.5f, 0.25f, 0.125f, 0, 4), 0.0f, 7.0f},
                           {span_call(1.5f, 1.25f, 0.25f, 0.125f, 0, 4), 0.5f, 5.75f},
                           {span_call(1.25f, 1.5f, 0.25f, 0.125f, 0, 4), 16.25f, 5.5f}};
    for (unsigned mode : {linear_border, linear_edge})
        for (tier t : vvtest::all_tiers)
            for (layout l : vvtest::all_layouts)
                for (const lane0& c : cases) {
                    const ref::sample s = run_span(t, l, mode, img.descriptor(), c.span).samples[0];
                    const std::string at = where(t, l, mode) + " " + c.span.describe() + ": " + sample_text(s);
                    EXPECT_EQ(s.lane[0], ref::bits_of(c.r)) << at;
                    EXPECT_EQ(s.lane[1], ref::bits_of(c.g)) << at;
                    EXPECT_EQ(s.lane[2], 0u) << at;
                    EXPECT_EQ(s.f(3), 1.0f) << at;
                }
}

}  // namespace
