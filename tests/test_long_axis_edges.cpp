// Edges that only long axes reach. On an axis of w = 2^23 + 2 pixels float spacing is 1.0 near
// the edge, so u - 0.5 at u = w (an even whole number) rounds up to w itself: the first corner
// index lands one past the last pixel, with weight 1 (t = 0). Only the index pinning of the
// modes that reach u = w keeps that read inside the row. One-row and one-column images of that
// length, each ending at an unreadable page, are read at the coordinates where rounding reaches
// the edge: single-sample reads, four-sample reads of both layouts and span reads, in every tier,
// under every MXCSR control state (values checked under the default one).
//
// Beside them, the general span's 2 x 2 block test at the last column and row of a small image
// against a guard page: a lane exactly on the last pixel centre is no block (its block would
// take column and row max_index + 1), a lane just before it is one.
#include <array>
#include <cmath>
#include <iterator>

#include "support/read4_2d.hpp"
#include "support/span_reads.hpp"

namespace {

using vvtest::layout;
using vvtest::tier;

constexpr int32_t W = (1 << 23) + 2;  // long axis: 8388610 pixels
constexpr int32_t M = W - 1;          // its max_index
constexpr float wf = float(W);        // exact

// Pixel i of the long axis: R = (i mod 2^16) + 0.5, G = -((i >> 16) + 0.25); every channel exact
// and non-zero, the edge pixel M = (1.5, -128.25), its neighbour M - 1 = (0.5, -128.25).
velvane::pixel pixel_value(int32_t i) {
    return {float(i & 0xFFFF) + 0.5f, -(float(i >> 16) + 0.25f)};
}
ref::sample pixel_sample(int32_t i) { return ref::widen(pixel_value(i)); }

// One image per axis, allocated once per binary (64 MiB + 16 bytes each), its last pixel against
// an unreadable page. The short axis is read at its one pixel's centre, 0.5 in either coordinate
// kind (an extent of 1), which every sampler maps to that pixel without a blend.
struct long_image {
    vvtest::test_image image;
    int axis;  // 0: one row of W pixels; 1: one column of W rows (row pitch 8)
    const char* name;

    void coordinate(float c, float out[4]) const {
        out[0] = axis == 0 ? c : 0.5f;
        out[1] = axis == 0 ? 0.5f : c;
        out[2] = std::nanf("");  // lanes no 2D read may use
        out[3] = -1e30f;
    }
};

vvtest::test_image make_long(int w, int h) {
    vvtest::test_image img(vvtest::image_shape::two_d(w, h),
                           [](int x, int y, int) { return pixel_value(int32_t(x + y)); });
    img.set_lane2(-7, 0xFFC00BADu);
    img.set_lane3(0x5A5A5A5A, 0x7FC01234u);
    return img;
}

const long_image& row_image() {
    static const long_image img{make_long(W, 1), 0, "one row"};
    return img;
}
const long_image& column_image() {
    static const long_image img{make_long(1, W), 1, "one column"};
    return img;
}
// Both, built on first use (not while the test list is read).
std::array<const long_image*, 2> long_images() { return {&row_image(), &column_image()}; }

bool normalized(unsigned mode) { return (mode & 8) != 0; }
bool linear(unsigned mode) { return (mode & 0x10) != 0; }

// The sample at long-axis coordinate c under `mode`, from the model's per-axis arithmetic (the
// short axis contributes its one pixel unblended). undefined: outside the caller's obligations.
ref::result model_sample(unsigned mode, float c) {
    const unsigned address = mode & 7;
    const ref::sample border = ref::border_colour();
    const float u = ref::pixel_coord(c, wf, address, normalized(mode));
    if (!linear(mode)) {
        const ref::nearest n = ref::nearest_index(u, wf, address);
        if (address == velvane::clamp && n.outside) return {true, border};
        if (n.index < 0 || n.index > M) return {false, {}};
        return {true, pixel_sample(n.index)};
    }
    // clamp_none keeps u within [0.5, w - 0.5] (in double: w - 0.5 is no float here).
    if (address == velvane::clamp_none && !(double(u) >= 0.5 && double(u) <= double(W) - 0.5)) return {false, {}};
    const ref::filtered_axis f = ref::filter_axis(c, wf, M, address, normalized(mode));
    // The model's fix-up leaves i0 = w where u - 0.5 rounded up to w; that corner carries the
    // whole weight (t = 0), and the read must give the edge pixel for it without leaving the row.
    EXPECT_TRUE(f.pair.i1 <= M && (f.pair.i0 <= M || (f.pair.i0 == W && f.t == 0.0f)))
        << "mode 0x" << std::hex << mode << " c " << c << ": model pair " << std::dec << f.pair.i0 << ", "
        << f.pair.i1;
    const auto corner = [&](int32_t i) {
        if (address == velvane::clamp && i < 0) return border;
        return pixel_sample(i > M ? M : i);
    };
    if (f.pair.collapsed) return {true, corner(f.pair.i0)};
    return {true, ref::lerp(corner(f.pair.i0), corner(f.pair.i1), f.t)};
}

// ---- the cases -------------------------------------------------------------------------------

// Expected results written by hand: a pixel index, or one of these.
constexpr int32_t border = -1;  // (0, 0, 0, 0)
constexpr int32_t open = -2;    // outside the caller's obligations: memory safety only
constexpr int32_t blend = -3;   // a blend of two pixels: the model's value only

// Unnormalized coordinates: w (8388609.5f, "w - 0.5", is this float too), the last pixel's index
// m (u - 0.5 = m - 0.5 rounds down to m - 1, a pixel centre) and w + 1.
const float unnormalized_coords[] = {wf, float(M), wf + 1.0f};
// Normalized: 1.0 (u = w; under repeat u = 0, the wrapped pair), the largest float below 1.0
// (u = w - 0.5000001 rounds to m), 1 + 2^-23 (u rounds to w + 1; mirrored: to m), 3.0 and -1.0
// (mirrored: u = w), -1e-10 (repeat: 1 - 1e-10 rounds to 1.0, so u = w).
const float normalized_coords[] = {1.0f, 1.0f - 0x1p-24f, 1.0f + 0x1p-23f, 3.0f, -1.0f, -1e-10f};

struct mode_cases {
    unsigned mode;
    int32_t expected[6];  // per coordinate of its kind's list
};

const mode_cases cases[] = {
    // unnormalized: w, m, w + 1
    {0x00, {M, M, M}},               // nearest clamp_none: min(u, w - 1)
    {0x01, {border, M, border}},     // nearest clamp: w <= u is outside
    {0x02, {M, M, M}},               // nearest clamp_edge
    {0x10, {open, M - 1, open}},     // linear clamp_none
    {0x11, {border, M - 1, border}}, // linear clamp: u - 0.5 rounds to w (w + 0.5 too): both marked
    {0x12, {M, M - 1, M}},           // linear clamp_edge: u = w, i0 = w with t = 0
    // normalized: 1.0, 1 - 2^-24, 1 + 2^-23, 3.0, -1.0, -1e-10
    {0x08, {M, M, M, M, open, 0}},
    {0x09, {border, M, border, border, border, border}},
    {0x0A, {M, M, M, M, 0, 0}},
    {0x0B, {0, M, 1, 0, 0, 0}},      // u = w gives index 0
    {0x0C, {M, M, M, M, M, 0}},      // u = w gives index m
    {0x18, {open, M - 1, open, open, open, open}},
    {0x19, {border, M - 1, border, border, border, blend}},
    {0x1A, {M, M - 1, M, M, 0, 0}},  // u = w: i0 = w with t = 0
    {0x1B, {blend, M - 1, blend, blend, blend, M}},  // 1.0, 3.0, -1.0: (m, 0) at t = 0.5; -1e-10: u = w
    {0x1C, {M, M - 1, M - 1, M, M, 0}},              // u = w at 1.0, 3.0, -1.0: i0 = w with t = 0
};

struct coordinate_list {
    const float* c;
    size_t n;
};
coordinate_list coords_of(unsigned mode) {
    if (normalized(mode)) return {normalized_coords, std::size(normalized_coords)};
    return {unnormalized_coords, std::size(unnormalized_coords)};
}

std::string where(const long_image& img, tier t, unsigned mode, float c) {
    char text[160];
    snprintf(text, sizeof text, "%s, %s mode 0x%02X, long coordinate %.9g", img.name, vvtest::tier_tag(t), mode,
             double(c));
    return text;
}

// Equal as numbers (a blended zero may come back with the other sign), no NaN expected.
bool same_numbers(const ref::sample& want, const uint32_t got[4]) {
    for (int k = 0; k < 4; ++k)
        if (want.f(k) != ref::float_of(got[k]) && want.lane[k] != got[k]) return false;
    return true;
}

std::string show(const uint32_t s[4]) {
    return ftest::show(ftest::lanes{{s[0], s[1], s[2], s[3]}});
}

// ---- single-sample reads ---------------------------------------------------------------------

void single_sample_reads() {
    for (const mode_cases& mc : cases) {
        const coordinate_list list = coords_of(mc.mode);
        for (size_t i = 0; i < list.n; ++i) {
            const float c = list.c[i];
            const int32_t literal = mc.expected[i];
            const ref::result model = model_sample(mc.mode, c);
            // The hand-worked value and the model's arithmetic agree.
            if (literal == open) {
                EXPECT_FALSE(model.defined) << "mode " << mc.mode << " c " << c;
            } else {
                ASSERT_TRUE(model.defined) << "mode " << mc.mode << " c " << c;
                if (literal != blend) {
                    const ref::sample want = literal == border ? ref::border_colour() : pixel_sample(literal);
                    EXPECT_TRUE(same_numbers(want, model.value.lane)) << "mode " << mc.mode << " c " << c;
                }
            }
            for (const long_image* img : long_images())
                for (tier t : vvtest::all_tiers) {
                    float coord[4];
                    img->coordinate(c, coord);
                    vvtest::under_every_control_state([&](bool values_defined) {
                        const ftest::lanes got =
                            ftest::read1(t, velvane::transposed_entry::read_2d_ff + mc.mode, img->image.descriptor(), coord);
                        if (values_defined && model.defined) {
                            EXPECT_TRUE(std::memcmp(got.u, model.value.lane, 16) == 0)
                                << where(*img, t, mc.mode, c) << ": " << show(got.u) << ", model "
                                << show(model.value.lane);
                        }
                    });
                }
        }
    }
}

// ---- four-sample reads -----------------------------------------------------------------------

void four_sample_reads() {
    for (const mode_cases& mc : cases) {
        const coordinate_list all = coords_of(mc.mode);
        const std::vector<float> list(all.c, all.c + all.n);
        for (size_t g = 0; 4 * g < list.size(); ++g) {
            float lane_c[4];
            for (size_t i = 0; i < 4; ++i) lane_c[i] = list[(4 * g + i) % list.size()];
            for (const long_image* img : long_images()) {
                float x[4], y[4];
                for (int i = 0; i < 4; ++i) {
                    float c[4];
                    img->coordinate(lane_c[i], c);
                    x[i] = c[0];
                    y[i] = c[1];
                }
                for (tier t : vvtest::all_tiers)
                    for (layout l : vvtest::all_layouts)
                        vvtest::under_every_control_state([&](bool values_defined) {
                            const r4test::four got = r4test::read4(t, l, mc.mode, img->image.descriptor(), x, y);
                            if (!values_defined) return;
                            for (int i = 0; i < 4; ++i) {
                                const ref::result model = model_sample(mc.mode, lane_c[i]);
                                if (!model.defined) continue;
                                EXPECT_TRUE(same_numbers(model.value, got.s[i].u))
                                    << where(*img, t, mc.mode, lane_c[i]) << ", " << vvtest::layout_name(l)
                                    << " four-sample lane " << i << ": " << show(got.s[i].u) << ", model "
                                    << show(model.value.lane);
                            }
                        });
            }
        }
    }
}

// ---- span reads ------------------------------------------------------------------------------

struct long_span {
    float origin, step;  // along the long axis
    uintptr_t count;
};

// Spans that end on, or start at, the coordinates above; whole steps take the point, row and
// stepped paths, the others the fractional row (one row) and general (one column) paths.
const long_span unnormalized_spans[] = {
    {wf, 0.0f, 5},   {wf, -0.25f, 8},      {wf, -0.5f, 8},  {wf, -1.0f, 8},
    {wf - 7.0f, 1.0f, 8}, {8388600.5f, 0.5f, 20}, {float(M), 1.0f, 4},
};
const long_span normalized_spans[] = {
    {1.0f, 0.0f, 5},  {1.0f, -0x1p-24f, 8}, {1.0f - 7 * 0x1p-24f, 0x1p-24f, 8},
    {-1e-10f, 0.0f, 4}, {3.0f, -0x1p-22f, 8}, {-1.0f, 0x1p-24f, 8},
};

// The unnormalized linear clamp and clamp-to-edge spans may, for whole-number steps q, reuse the
// origin's weight and step its corners by q per sample. Starting from u - 0.5 = w (rounded),
// that weight is 0 even where a sample's own position would blend two pixels; the first corner
// still never leaves the row.
ref::result origin_weight_sample(unsigned mode, float origin, float step, int64_t k) {
    const unsigned address = mode & 7;
    const ref::corners o = ref::corner_index(ref::pixel_coord(origin, wf, address, false));
    const int32_t q = int32_t(step);
    const ref::axis_pair pair = ref::index_fixup(int32_t(o.i0 + q * k), int32_t(o.i1 + q * k), address, M);
    const auto corner = [&](int32_t i) {
        if (address == velvane::clamp && i < 0) return ref::border_colour();
        return pixel_sample(i > M ? M : i);
    };
    if (pair.collapsed) return {true, corner(pair.i0)};
    return {true, ref::lerp(corner(pair.i0), corner(pair.i1), o.t)};
}

bool reuses_origin_weight(unsigned mode, float step) {
    return (mode == spantest::linear_border || mode == spantest::linear_edge) && step == std::floor(step);
}

void span_reads() {
    for (unsigned mode : spantest::span_modes) {
        const long_span* spans = normalized(mode) ? normalized_spans : unnormalized_spans;
        const size_t n = normalized(mode) ? std::size(normalized_spans) : std::size(unnormalized_spans);
        for (size_t s = 0; s < n; ++s)
            for (const long_image* img : long_images()) {
                const int a = img->axis;
                spantest::span_call call(a == 0 ? spans[s].origin : 0.5f, a == 0 ? 0.5f : spans[s].origin,
                                         a == 0 ? spans[s].step : 0.0f, a == 0 ? 0.0f : spans[s].step, 0,
                                         spans[s].count);
                const std::vector<spantest::position> p = spantest::span_positions(call);
                for (tier t : vvtest::all_tiers)
                    for (layout l : vvtest::all_layouts) {
                        const std::string context = std::string(img->name) + ", " + spantest::where(t, l, mode) +
                                                    ", " + call.describe();
                        ftest::install_fault_reporter();
                        snprintf(ftest::fault_context, sizeof ftest::fault_context, "span read %s", context.c_str());
                        vvtest::under_every_control_state([&](bool values_defined) {
                            const spantest::span_output out =
                                spantest::run_span(t, l, mode, img->image.descriptor(), call);
                            EXPECT_TRUE(out.report.clean()) << context << ": " << out.report.describe();
                            EXPECT_EQ(out.result, 0u) << context;
                            EXPECT_TRUE(out.canaries_intact) << context << ": stored past the last group";
                            if (!values_defined) return;
                            for (size_t j = 0; j < p.size(); ++j) {
                                const float c = a == 0 ? p[j].x : p[j].y;
                                const ref::result model = model_sample(mode, c);
                                if (reuses_origin_weight(mode, spans[s].step) &&
                                    spantest::same_sample(origin_weight_sample(mode, spans[s].origin, spans[s].step,
                                                                               int64_t(j) + call.start),
                                                          out.samples[j]))
                                    continue;
                                EXPECT_TRUE(spantest::same_sample(model, out.samples[j]))
                                    << context << ": sample " << j << " at " << c << " is "
                                    << spantest::sample_text(out.samples[j]) << ", model "
                                    << spantest::sample_text(model.value);
                            }
                        });
                    }
            }
    }
}

TEST(LongAxisEdges, SingleSampleReadsGiveTheEdgePixel) { single_sample_reads(); }
TEST(LongAxisEdges, FourSampleReadsGiveTheEdgePixel) { four_sample_reads(); }
TEST(LongAxisEdges, SpanReadsGiveTheEdgePixel) { span_reads(); }


// ---- the general span's 2 x 2 blocks at the last column and row ------------------------------

TEST(GeneralSpanBlocks, CornersReachingTheLastColumnAndRowStayInside) {
    // 5 x 3, the last pixel (4, 2) against an unreadable page. A lane at s = position - 0.5 =
    // (4, 2) exactly is on the last pixel centre; with every other lane of its group inside
    // [0, last] it is where a block test that admitted s = last would load column 5 and row 3.
    const vvtest::test_image img = spantest::counting_image(5, 3);
    const ref::image model = vvtest::model_of(img);
    const float below_x = std::nextafter(4.5f, 0.0f), below_y = std::nextafter(2.5f, 0.0f);
    const spantest::span_call spans[] = {
        // From the last pixel centre towards (0, 0): lane 0 at (4, 2), lanes 1-3 blocks inside.
        {4.5f, 2.5f, -0.25f, -0.25f, 0, 8},
        // Just before it: lane 0 a block whose right column and bottom row are the last ones.
        {below_x, below_y, -0.25f, -0.25f, 0, 8},
        // The last column exactly, y stepping up the last row; and the last row, x stepping.
        {4.5f, 2.5f, -0.25f, -0x1p-20f, 0, 8},
        {4.5f, 2.5f, -0x1p-20f, -0.25f, 0, 8},
        // Towards the corner: group 1 blocks up to (3.75, 1.75), group 2 starting on (4, 2).
        {2.5f, 0.5f, 0.25f, 0.25f, 0, 12},
        // The same with the lanes reached from a start index of -4.
        {3.5f, 1.5f, 0.25f, 0.25f, -4, 12},
    };
    for (unsigned mode : {spantest::linear_border, spantest::linear_edge})
        for (const spantest::span_call& c : spans)
            for (tier t : vvtest::all_tiers)
                for (layout l : vvtest::all_layouts) {
                    ftest::install_fault_reporter();
                    snprintf(ftest::fault_context, sizeof ftest::fault_context, "span read %s %s",
                             spantest::where(t, l, mode).c_str(), c.describe().c_str());
                    vvtest::under_every_control_state([&](bool values_defined) {
                        if (values_defined) {
                            EXPECT_EQ(spantest::expect_model(t, l, mode, img, model, c), 0u);
                        } else {
                            const spantest::span_output out = spantest::run_span(t, l, mode, img.descriptor(), c);
                            EXPECT_TRUE(out.report.clean()) << spantest::where(t, l, mode) << " " << c.describe();
                        }
                    });
                }
}

}  // namespace
