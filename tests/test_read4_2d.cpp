// Four-sample 2D reads through their table slots (plain block 0, transposed block 768), every
// tier: each lane equals the single-sample model at its coordinates, the fetch paths read only
// the pixels they should (rows alone between unreadable pages, the run's last pixel flush
// against one), the transposed run paths take alpha from `ones`, and all tiers and both builds
// return the same bits.
#include "support/read4_2d.hpp"

namespace {

using namespace r4test;

// The samplers the cases below name.
constexpr unsigned nearest_none = sampler_mode(clamp_none, unnormalized, filter_nearest);
// Under `clamp` a pixel outside the image counts as zero in every channel, alpha included: the
// literal test expects R = 0 and A = 0 from this sampler at x = -0.5.
constexpr unsigned nearest_border = sampler_mode(clamp, unnormalized, filter_nearest);
constexpr unsigned nearest_edge = sampler_mode(clamp_edge, unnormalized, filter_nearest);
// Repeat and mirrored samplers take normalized coordinates here, so their cases give pixel
// positions divided by the image size.
constexpr unsigned nearest_repeat = sampler_mode(clamp_repeat, normalized, filter_nearest);
// Bilinear corners come from the coordinate minus 0.5. x = 2.3 gives 1.8: columns 1 and 2, with
// weight 0.8 on column 2. A centre such as 2.5 gives weight 0, so that axis collapses to one
// pixel.
constexpr unsigned linear_none = sampler_mode(clamp_none, unnormalized, filter_linear);
constexpr unsigned linear_border = sampler_mode(clamp, unnormalized, filter_linear);
constexpr unsigned linear_edge = sampler_mode(clamp_edge, unnormalized, filter_linear);
constexpr unsigned linear_edge_normalized = sampler_mode(clamp_edge, normalized, filter_linear);
constexpr unsigned linear_repeat = sampler_mode(clamp_repeat, normalized, filter_linear);
constexpr unsigned linear_mirrored = sampler_mode(clamp_mirrored_repeat, normalized, filter_linear);

// ---- coordinate groups -----------------------------------------------------------------------

enum class group_shape { independent, run, paired, same_point, reversed, one_row_off, count };

// Four lanes of one shape in pixel units around a w x h image, then scaled for normalized modes.
void make_group(lcg& g, group_shape shape, int w, int h, bool normalized, bool specials, float x[4], float y[4]) {
    const float fw = float(w), fh = float(h);
    // Both base values are drawn even for `independent`, which then draws its own per lane. The
    // order of draws fixes every later group, so moving a draw changes the coordinates of the rest
    // of the sequence.
    const float x0 = axis_value(g, fw, false, specials), y0 = axis_value(g, fh, false, specials);
    for (int i = 0; i < 4; ++i) {
        switch (shape) {
        case group_shape::independent:
            x[i] = axis_value(g, fw, false, specials);
            y[i] = axis_value(g, fh, false, specials);
            break;
        case group_shape::run: x[i] = x0 + float(i); y[i] = y0; break;
        case group_shape::paired: x[i] = x0 + float(2 * i); y[i] = y0; break;
        case group_shape::same_point: x[i] = x0; y[i] = y0; break;
        case group_shape::reversed: x[i] = x0 + float(3 - i); y[i] = y0; break;
        // Half a pixel moves lane 3 to another row for one filter but not the other. From y0 = 3.7
        // to 4.2 the nearest row goes from 3 to 4, while the bilinear upper row stays 3 (3.2 and
        // 3.7 after the half-pixel shift).
        case group_shape::one_row_off: x[i] = x0 + float(i); y[i] = i == 3 ? y0 + 0.5f : y0; break;
        default: break;
        }
        // Some lanes get their own fraction, which keeps or breaks the run by the indices only.
        if (shape != group_shape::independent && g.below(4) == 0) x[i] += float(int(g.below(16)) - 8) / 16.0f;
        // Scaling comes last so that the shapes and the added fractions are in whole-pixel terms.
        // Dividing first would make a step of 1 a whole image width instead of one column.
        if (normalized) {
            x[i] /= fw;
            y[i] /= fh;
        }
    }
}

struct image_case {
    int w, h;
    uint64_t row_pitch;  // 0: 8 * w
};
// The images one pixel wide or high make corners coincide or leave the image. The 13-wide one has
// 104 bytes of pixels in a 200-byte row, so a kernel that derives the pitch from the width reads
// the wrong rows.
constexpr image_case model_images[] = {{16, 8, 0}, {8, 4, 0}, {5, 3, 0}, {1, 1, 0}, {3, 1, 0}, {1, 4, 0}, {13, 6, 200}};

// Every lane of every mode, layout and tier against the model; the tiers against each other.
// The stub leaves garbage in the upper halves of the AVX tier's coordinate registers.
TEST(Read4_2d, EveryLaneEqualsTheSingleSampleModelInEveryTierAndLayout) {
    // Holds SSE3 results only. The other tiers are compared with SSE3 directly, so one record
    // stands for all of them in the check between builds.
    std::vector<lanes> record;
    for (const image_case& ic : model_images) {
        const ref::image img = counting(kind::image_2d, ic.w, ic.h);
        const vvtest::test_image dev = device_2d(img, ic.row_pitch);
        for (unsigned mode : modes) {
            // The seed depends on nothing but the mode and image size, so a failure repeats, and
            // both builds read the same coordinates, without which their records could not be
            // compared.
            lcg g(0x4D2u + mode * 977u + unsigned(ic.w * 31 + ic.h));
            // 240 groups give each of the six shapes 40 turns. Special values come in every fifth
            // group, and as 5 and 6 share no factor, each shape gets them 8 times.
            for (int n = 0; n < 240; ++n) {
                float x[4], y[4];
                make_group(g, group_shape(n % int(group_shape::count)), ic.w, ic.h, is_normalized(mode), n % 5 == 0, x, y);
                ref::result model[4];
                // One undefined lane takes its whole group out of the comparisons between tiers
                // and builds, while all four lanes still go through the check against the model.
                bool all_defined = true;
                for (int i = 0; i < 4; ++i) {
                    model[i] = model_lane(img, mode, x, y, i);
                    all_defined = all_defined && model[i].defined;
                }
                for (layout l : vvtest::all_layouts) {
                    // Reset for each layout, so tiers are compared within a layout and not across
                    // the two, whose alpha may differ on the run paths.
                    four first{};
                    for (tier t : vvtest::all_tiers) {
                        const four got = read4(t, l, mode, dev.descriptor(), x, y);
                        for (int i = 0; i < 4; ++i)
                            EXPECT_TRUE(agrees(model[i], got.s[i], is_linear(mode)))
                                << where(t, l, mode) << " " << ic.w << "x" << ic.h << " lane " << i << " at ("
                                << x[i] << ", " << y[i] << "): " << show(got.s[i]) << " model "
                                << show(lanes_of(model[i].value));
                        // SSE3 has to come first in `all_tiers`: until this branch has run,
                        // `first` is all zero and later tiers would be compared with that.
                        if (t == tier::sse3) {
                            first = got;
                            if (all_defined) append_record(record, got);
                        } else if (all_defined) {
                            for (int i = 0; i < 4; ++i)
                                EXPECT_TRUE(same(got.s[i], first.s[i]))
                                    << where(t, l, mode) << " differs from SSE3 in lane " << i << ": "
                                    << show(got.s[i]) << " vs " << show(first.s[i]);
                        }
                    }
                }
            }
        }
    }
    std::string detail;
    // Only the outcome `different` fails. The record's order (image, mode, group, layout) is part
    // of what is compared, so changing the loops changes the record.
    EXPECT_NE(vvtest::cross_build_check("read4_2d_model_table", vvtest::as_bytes(record), &detail),
              vvtest::cross_build_outcome::different)
        << detail;
}

// ---- fetch paths ------------------------------------------------------------------------------

struct path_case {
    const char* what;
    unsigned mode;
    int w, h;
    // In the units the mode expects: pixels for unnormalized samplers, already divided by width
    // and height for normalized ones.
    float x[4], y[4];
    // This is an expectation about the kernel's choice of path, checked through alpha. A group
    // that merely looks regular, such as every other column under a nearest filter, has false
    // here.
    bool run;            // a run path serves the group (transposed alpha = `ones`)
    std::set<std::pair<int, int>> rows;  // (row, 0): the only rows the read may touch
    // The window is one contiguous span, so a group that reads both ends of a row needs the whole
    // row, as in the repeat cases.
    int lo, hi;          // and within them only columns lo..hi
};

// The table serves two tests: one checks which pixels are touched, the other which path was taken.
// Each entry must therefore give the exact extent of its reads: too wide hides a stray read, too
// narrow makes a correct read fault.
std::vector<path_case> path_cases() {
    auto rows = [](std::initializer_list<int> r) {
        std::set<std::pair<int, int>> s;
        for (int v : r) s.insert({v, 0});
        return s;
    };
    using v4 = std::array<float, 4>;
    // y = 3.5 is the centre of row 3, so a bilinear read needs that row alone. y = 3.7 becomes 3.2
    // and needs rows 3 and 4 with weight 0.2 on row 4.
    const v4 y35{3.5f, 3.5f, 3.5f, 3.5f}, y37{3.7f, 3.7f, 3.7f, 3.7f}, y25{2.5f, 2.5f, 2.5f, 2.5f};
    std::vector<path_case> c;
    // Coordinates arrive as `std::array` because a plain array cannot be passed by value; they are
    // copied element by element into the case.
    auto add = [&](const char* what, unsigned mode, int w, int h, v4 x, v4 y, bool run,
                   std::set<std::pair<int, int>> r, int lo, int hi) {
        path_case p{what, mode, w, h, {x[0], x[1], x[2], x[3]}, {y[0], y[1], y[2], y[3]}, run, r, lo, hi};
        c.push_back(p);
    };
    // nearest
    add("nearest run", nearest_none, 8, 4, {3.2f, 4.9f, 5.0f, 6.7f}, y25, true, rows({2}), 3, 6);
    // Columns 4, 3, 5, 6: the same four pixels a run would load, but lanes 0 and 1 are swapped, so
    // loading them in order would give wrong lanes.
    add("nearest lanes out of order", nearest_none, 8, 4, {4.5f, 3.5f, 5.5f, 6.5f}, y25, false, rows({2}), 3, 6);
    add("nearest four lanes in one pixel", nearest_edge, 8, 4, {2.1f, 2.2f, 2.3f, 2.9f}, y25, false, rows({2}), 2, 2);
    add("nearest run ending at the last column", nearest_none, 16, 8, {12.5f, 13.5f, 14.5f, 15.5f}, y35, true, rows({3}), 12, 15);
    add("nearest every other column", nearest_border, 16, 8, {5.5f, 7.5f, 9.5f, 11.5f}, y35, false, rows({3}), 5, 11);
    add("nearest clamp_edge run at the edge", nearest_edge, 8, 4, {4.5f, 5.5f, 6.5f, 7.5f}, y25, true, rows({2}), 4, 7);
    add("nearest clamp_edge beyond the edge", nearest_edge, 8, 4, {7.5f, 8.5f, 100.0f, nan_f}, y25, false, rows({2}), 7, 7);
    // x = -0.5 falls in column -1, so lane 0 must not read at all. The window starts at column 1,
    // which makes even a discarded read of column 0 fault.
    add("nearest clamp one lane outside", nearest_border, 8, 4, {-0.5f, 1.5f, 2.5f, 3.5f}, y25, false, rows({2}), 1, 3);
    // Negative zero has its sign bit set but still means column 0. Testing the sign instead of the
    // value would wrongly send this group off the run path.
    add("nearest clamp -0.0 is inside", nearest_border, 8, 4, {-0.0f, 1.5f, 2.5f, 3.5f}, y25, true, rows({2}), 0, 3);
    add("nearest clamp_none beyond the right edge", nearest_none, 8, 4, {9.0f, 20.0f, inf_f, nan_f}, y25, false, rows({2}), 7, 7);
    // Times 8 the coordinates are 6.5, 7.5, 8.5 and 9.5, so the columns are 6, 7, 0 and 1.
    // Consecutive before the wrap is not enough for a run.
    add("nearest repeat wrap", nearest_repeat, 8, 4, {0.8125f, 0.9375f, 1.0625f, 1.1875f}, v4{0.625f, 0.625f, 0.625f, 0.625f},
        false, rows({2}), 0, 7);
    // bilinear
    add("row_run, both axes collapse", linear_none, 16, 8, {2.5f, 3.5f, 4.5f, 5.5f}, y35, true, rows({3}), 2, 5);
    // The left columns are 1, 2, 3, 4 and each right column is the next lane's left one, so four
    // lanes share five pixels per row.
    add("row_run, five pixels on two rows", linear_none, 16, 8, {2.3f, 3.3f, 4.3f, 5.3f}, y37, true, rows({3, 4}), 1, 5);
    // The corner pairs are 1-2, 3-4, 5-6 and 7-8: eight adjacent pixels per row with none shared.
    add("paired_run", linear_none, 16, 8, {2.3f, 4.3f, 6.3f, 8.3f}, y37, true, rows({3, 4}), 1, 8);
    // After the half-pixel shift the lanes are at 2.1, 3.4, 4.01 and 5.49. Their left columns 2,
    // 3, 4, 5 are consecutive although the weights all differ.
    add("row_run by indices, not fractions", linear_none, 16, 8, {2.6f, 3.9f, 4.51f, 5.99f}, y37, true, rows({3, 4}), 2, 6);
    add("paired_run by indices", linear_none, 16, 8, {2.6f, 4.9f, 6.51f, 8.99f}, y37, true, rows({3, 4}), 2, 9);
    // Each lane sits on a centre and needs one column: 2, 4, 6, 8. Fetching a right corner for
    // lane 3 would touch column 9, outside the window.
    add("every other centre: gather", linear_none, 16, 8, {2.5f, 4.5f, 6.5f, 8.5f}, y37, false, rows({3, 4}), 2, 8);
    add("identical coordinates: gather", linear_none, 16, 8, {4.3f, 4.3f, 4.3f, 4.3f}, y37, false, rows({3, 4}), 3, 4);
    add("decreasing columns: gather", linear_none, 16, 8, {5.3f, 4.3f, 3.3f, 2.3f}, y37, false, rows({3, 4}), 1, 5);
    add("one lane on other rows: gather", linear_none, 16, 8, {2.3f, 3.3f, 4.3f, 5.3f},
        v4{3.7f, 3.7f, 3.7f, 4.6f}, false, rows({3, 4, 5}), 1, 5);
    // The left columns are 2, 4, 4, 5: on a centre, lane 1 starts at column 4 where a run would
    // need 3.
    add("lane 1 collapses alone: gather", linear_none, 16, 8, {3.3f, 4.5f, 5.3f, 6.3f}, y37, false, rows({3, 4}), 2, 6);
    add("row_run ending at the last column", linear_none, 16, 8, {12.3f, 13.3f, 14.3f, 15.3f}, y37, true, rows({3, 4}), 11, 15);
    add("paired_run ending at the last column", linear_none, 16, 8, {8.7f, 10.7f, 12.7f, 14.7f}, y37, true, rows({3, 4}), 8, 15);
    add("row_run on the last two rows", linear_none, 16, 8, {12.3f, 13.3f, 14.3f, 15.3f},
        v4{7.4f, 7.4f, 7.4f, 7.4f}, true, rows({6, 7}), 11, 15);
    // Lane 3 is at 15.1 after the shift, so its right corner is column 16, outside the image. That
    // corner must count as zero and not be fetched.
    add("clamp: right corner marked: border_gather", linear_border, 16, 8, {12.6f, 13.6f, 14.6f, 15.6f}, y35, false, rows({3}), 12, 15);
    add("clamp: both edges with weight 0.5", linear_border, 16, 8, {0.0f, 16.0f, 5.5f, 7.5f}, y35, false, rows({3}), 0, 15);
    // Lane 3 is at exactly 15.0 after the shift, with no weight on column 16, so the group still
    // qualifies as a run under `clamp`.
    add("clamp: last centre is inside: row_run", linear_border, 16, 8, {12.5f, 13.5f, 14.5f, 15.5f}, y35, true, rows({3}), 12, 15);
    add("clamp: NaN lane", linear_border, 16, 8, {2.3f, 3.3f, nan_f, 5.3f}, y37, false, rows({3, 4}), 1, 5);
    // No row is readable here, so any fetch faults, even one whose result would be masked to zero.
    // The column bounds have no meaning in this case.
    add("clamp: every corner outside", linear_border, 16, 8, {-0.6f, -0.7f, -3.0f, -100.0f}, y37, false, rows({}), 0, 0);
    // Lane 0 is at -0.3 after the shift; corners -1 and 0 both clamp to column 0. With the other
    // lanes on centres, the columns are 0, 1, 2, 3.
    add("clamp_edge: collapsed at the left edge: row_run", linear_edge, 16, 8, {0.2f, 1.5f, 2.5f, 3.5f}, y35, true, rows({3}), 0, 3);
    add("clamp_edge: collapsed at the right edge: row_run", linear_edge, 16, 8, {12.5f, 13.5f, 14.5f, 15.9f}, y37, true,
        rows({3, 4}), 12, 15);
    add("clamp_edge: lane 3 clamped alone: gather", linear_edge, 4, 4, {0.3f, 1.3f, 2.3f, 3.8f},
        v4{2.5f, 2.5f, 2.5f, 2.5f}, false, rows({2}), 0, 3);
    add("clamp_edge: NaN reads the last column", linear_edge, 16, 8, {nan_f, nan_f, nan_f, nan_f}, y35, false, rows({3}), 15, 15);
    // The four y values differ, yet all clamp to row 0 for both corners. A run is decided by the
    // rows reached and not by equal coordinates.
    add("clamp_edge: top rows collapse", linear_edge, 16, 8, {2.3f, 3.3f, 4.3f, 5.3f},
        v4{0.2f, 0.1f, 0.4f, -5.0f}, true, rows({0}), 1, 5);
    // normalized: width 16, height 8
    add("normalized clamp_edge row_run", linear_edge_normalized, 16, 8, {2.3f / 16, 3.3f / 16, 4.3f / 16, 5.3f / 16},
        v4{3.7f / 8, 3.7f / 8, 3.7f / 8, 3.7f / 8}, true, rows({3, 4}), 1, 5);
    // y is 7.25 after the shift, so the corners are rows 7 and 8, and row 8 wraps to 0. The two
    // rows of a run need not be neighbours in memory.
    add("repeat: rows wrap from the last to row 0", linear_repeat, 16, 8, {2.3f / 16, 3.3f / 16, 4.3f / 16, 5.3f / 16},
        v4{7.75f / 8, 7.75f / 8, 7.75f / 8, 7.75f / 8}, true, rows({7, 0}), 1, 5);
    add("repeat: rows wrap below the first centre", linear_repeat, 16, 8, {2.3f / 16, 3.3f / 16, 4.3f / 16, 5.3f / 16},
        v4{0.25f / 8, 0.25f / 8, 0.25f / 8, 0.25f / 8}, true, rows({7, 0}), 1, 5);
    // The left columns 12, 13, 14, 15 look like a run, but lane 3's right corner is column 16,
    // which wraps to 0, so a straight load of five pixels would leave the row.
    add("repeat: a lane's x corners wrap: gather", linear_repeat, 16, 8, {13.3f / 16, 14.3f / 16, 15.3f / 16, 15.8f / 16},
        v4{3.7f / 8, 3.7f / 8, 3.7f / 8, 3.7f / 8}, false, rows({3, 4}), 0, 15);
    add("mirrored: y = 1.0 collapses at the last row", linear_mirrored, 16, 8, {2.3f / 16, 3.3f / 16, 4.3f / 16, 5.3f / 16},
        v4{1.0f, 1.0f, 1.0f, 1.0f}, true, rows({7}), 1, 5);
    return c;
}

// Reads the case on two images whose only readable pixels are the rows and columns it names,
// once with a guard before column lo and once after column hi; both must agree with the model.
TEST(Read4_2d, FetchPathsReadOnlyTheirPixelsAndEqualTheModel) {
    for (const path_case& pc : path_cases()) {
        const ref::image img = counting(kind::image_2d, pc.w, pc.h);
        // A stray read to the left of the window faults on this image, one to the right on the
        // next. Such a read ends in an access fault, not in a failed expectation.
        const row_window before(kind::image_2d, img, pc.rows, pc.lo, pc.hi, true);
        const row_window after(kind::image_2d, img, pc.rows, pc.lo, pc.hi, false);
        for (tier t : vvtest::all_tiers)
            for (layout l : vvtest::all_layouts)
                for (const row_window* win : {&before, &after}) {
                    const four got = read4(t, l, pc.mode, win->descriptor(), pc.x, pc.y);
                    for (int i = 0; i < 4; ++i) {
                        // The model reads the complete image, so the window's limits affect the
                        // kernel alone.
                        const ref::result model = model_lane(img, pc.mode, pc.x, pc.y, i);
                        // Every case in the table must have a defined answer, otherwise the
                        // comparison below would prove nothing about its path.
                        EXPECT_TRUE(model.defined) << pc.what;
                        EXPECT_TRUE(agrees(model, got.s[i], is_linear(pc.mode)))
                            << pc.what << ", " << where(t, l, pc.mode) << " lane " << i << ": " << show(got.s[i])
                            << " model " << show(lanes_of(model.value));
                    }
                }
    }
}

// With `ones` set to (2, 3, 4, 5) the transposed alpha tells the run paths (A = ones) from the
// others (A = 1.0, or the blend of corner alphas under clamp); B is +0.0 on every path. The
// plain layout never reads `ones`.
TEST(Read4_2d, TransposedRunPathsTakeAlphaFromOnesOtherPathsFromOne) {
    // The expected alphas in the table never exceed 1, so 2 to 5 can come from `ones` alone, and
    // four different values also show a swap between lanes.
    const float ones[4] = {2.0f, 3.0f, 4.0f, 5.0f};
    for (const path_case& pc : path_cases()) {
        const ref::image img = counting(kind::image_2d, pc.w, pc.h);
        const vvtest::test_image dev = device_2d(img);
        const ones_descriptor marked(dev.descriptor(), ones);
        for (tier t : vvtest::all_tiers) {
            const four got = read4(t, layout::transposed, pc.mode, marked.descriptor(), pc.x, pc.y);
            const four plain = read4(t, layout::plain, pc.mode, marked.descriptor(), pc.x, pc.y);
            for (int i = 0; i < 4; ++i) {
                const ref::result model = model_lane(img, pc.mode, pc.x, pc.y, i);
                // For the `clamp` case at x = 0.0, half the weight lies outside the image, so the
                // model's alpha is 0.5; a run lane takes `ones[i]` in its place.
                const float want_a = pc.run ? ones[i] : model.f(3);
                // A NaN never compares equal, even to itself, so EXPECT_EQ would fail on a correct
                // NaN alpha.
                if (!ref::is_nan(want_a)) {
                    EXPECT_EQ(got.s[i].f(3), want_a) << pc.what << " " << vvtest::tier_tag(t) << " lane " << i;
                }
                // The same marked descriptor is used, so an alpha taken from `ones` in the plain
                // layout would disagree with the model here.
                EXPECT_TRUE(agrees(model, plain.s[i], is_linear(pc.mode)))
                    << pc.what << " plain " << vvtest::tier_tag(t) << " lane " << i;
                // R, G and B do not depend on the path.
                lanes rg = got.s[i];
                // Alpha was checked above and may come from `ones`; putting the model's value in
                // its place lets `agrees` judge the other three channels.
                rg.u[3] = model.u(3);
                EXPECT_TRUE(agrees(model, rg, is_linear(pc.mode))) << pc.what << " " << vvtest::tier_tag(t);
            }
        }
    }
}

// ---- literal values -----------------------------------------------------------------------------

TEST(Read4_2d, WorkedExamplesGiveTheirLiteralValues) {
    const ref::image img = counting(kind::image_2d, 16, 8);  // R = 1 + x + 10y, G = -R
    const vvtest::test_image dev = device_2d(img);
    struct literal {
        unsigned mode;
        float x[4], y[4];
        float r[4], a[4];
    };
    // R is linear in x and y, so blends can be worked by hand. Under `clamp`, x = 0.0 gives half
    // of pixel (0, 3): 0.5 * 31 = 15.5, and x = 16.0 gives 0.5 * 46 = 23. Half way between columns
    // 2 and 3 and rows 3 and 4: 1 + 2.5 + 35 = 38.5.
    const literal cases[] = {
        // nearest run: pixels 3-6 of row 2
        {nearest_none, {3.2f, 4.9f, 5.0f, 6.7f}, {2.5f, 2.5f, 2.5f, 2.5f}, {24, 25, 26, 27}, {1, 1, 1, 1}},
        // nearest clamp: lane 0 outside
        {nearest_border, {-0.5f, 1.5f, 2.5f, 3.5f}, {2.5f, 2.5f, 2.5f, 2.5f}, {0, 22, 23, 24}, {0, 1, 1, 1}},
        // bilinear clamp: border on both sides with weight 0.5; lanes 2, 3 on centres
        {linear_border, {0.0f, 16.0f, 5.5f, 7.5f}, {3.5f, 3.5f, 3.5f, 3.5f}, {15.5f, 23.0f, 36, 38}, {0.5f, 0.5f, 1, 1}},
        // bilinear row_run on centres: pixels 2-5 of row 3
        {linear_none, {2.5f, 3.5f, 4.5f, 5.5f}, {3.5f, 3.5f, 3.5f, 3.5f}, {33, 34, 35, 36}, {1, 1, 1, 1}},
        // x half way between columns, y half way between rows 3 and 4
        {linear_edge, {3.0f, 4.0f, 5.0f, 6.0f}, {4.0f, 4.0f, 4.0f, 4.0f}, {38.5f, 39.5f, 40.5f, 41.5f}, {1, 1, 1, 1}},
    };
    for (const literal& c : cases)
        for (tier t : vvtest::all_tiers)
            for (layout l : vvtest::all_layouts) {
                const four got = read4(t, l, c.mode, dev.descriptor(), c.x, c.y);
                for (int i = 0; i < 4; ++i) {
                    // Exact equality is fair because the weights are 0, 0.5 or 1 and the values
                    // are small, so no step rounds.
                    EXPECT_EQ(got.s[i].f(0), c.r[i]) << where(t, l, c.mode) << " lane " << i;
                    EXPECT_EQ(got.s[i].f(1), c.r[i] == 0 ? 0.0f : -c.r[i]) << where(t, l, c.mode) << " lane " << i;
                    // Compared as bits, since -0.0 would pass a comparison by value.
                    EXPECT_EQ(got.s[i].u[2], 0u) << where(t, l, c.mode) << " lane " << i;
                    EXPECT_EQ(got.s[i].f(3), c.a[i]) << where(t, l, c.mode) << " lane " << i;
                }
            }
}

// A lane whose x corners coincide is still blended when another lane of its group needs the x
// blend: -0.0 comes back +0.0 and +infinity NaN. When every lane collapses, the pixel passes.
TEST(Read4_2d, CollapsedLaneIsBlendedUnlessTheWholeGroupCollapses) {
    ref::image img = counting(kind::image_2d, 16, 8);
    // A blend with weight zero still changes these two values: adding +0.0 to -0.0 gives +0.0, and
    // infinity times zero, or infinity minus itself, is NaN. They therefore show whether the blend
    // ran.
    img.store_bits(5, 3, 0, 0x80000000u, 0x7F800000u);  // R = -0.0, G = +infinity
    const vvtest::test_image dev = device_2d(img);
    // Lane 0 is the same in both arrays, on the centre of column 5. Only its neighbours change,
    // from 7.3 (blended) to 7.5 (on a centre), so any difference in lane 0 comes from the rest of
    // the group.
    const float blended_x[4] = {5.5f, 7.3f, 9.3f, 11.3f}, collapsed_x[4] = {5.5f, 7.5f, 9.5f, 11.5f};
    const float y[4] = {3.5f, 3.5f, 3.5f, 3.5f};
    for (unsigned mode : {linear_none, linear_border, linear_edge})
        for (tier t : vvtest::all_tiers)
            for (layout l : vvtest::all_layouts) {
                const four blended = read4(t, l, mode, dev.descriptor(), blended_x, y);
                EXPECT_EQ(blended.s[0].u[0], 0x00000000u) << where(t, l, mode);
                EXPECT_TRUE(ref::is_nan(blended.s[0].f(1))) << where(t, l, mode);
                const four kept = read4(t, l, mode, dev.descriptor(), collapsed_x, y);
                // The sign bit has to be read as bits: as floats, -0.0 and +0.0 are equal.
                EXPECT_EQ(kept.s[0].u[0], 0x80000000u) << where(t, l, mode);
                EXPECT_EQ(kept.s[0].u[1], 0x7F800000u) << where(t, l, mode);
            }
}

// Bits of R and G pass unchanged on every nearest path, signalling NaNs and -0.0 included.
TEST(Read4_2d, NearestPathsCopyPixelBitsExactly) {
    ref::image img = counting(kind::image_2d, 16, 8);
    // 0x7FA00001 is a NaN with its quiet bit clear. Passing it through arithmetic would set that
    // bit and give 0x7FE00001, so an unchanged pattern shows the pixel was only moved.
    img.store_bits(6, 2, 0, 0x7FA00001u, 0x80000000u);
    const vvtest::test_image dev = device_2d(img);
    // Column 6 is lane 2 of the run. In the second array it is repeated in lanes 0 and 1, which
    // rules out a run, and lane 1 is the one checked.
    const float run_x[4] = {4.5f, 5.5f, 6.5f, 7.5f}, gather_x[4] = {6.5f, 6.5f, 1.5f, 9.5f};
    const float y[4] = {2.5f, 2.5f, 2.5f, 2.5f};
    for (unsigned mode : {nearest_none, nearest_border, nearest_edge})
        for (tier t : vvtest::all_tiers)
            for (layout l : vvtest::all_layouts) {
                const four run = read4(t, l, mode, dev.descriptor(), run_x, y);
                EXPECT_EQ(run.s[2].u[0], 0x7FA00001u) << where(t, l, mode);
                EXPECT_EQ(run.s[2].u[1], 0x80000000u) << where(t, l, mode);
                const four gathered = read4(t, l, mode, dev.descriptor(), gather_x, y);
                EXPECT_EQ(gathered.s[1].u[0], 0x7FA00001u) << where(t, l, mode);
                EXPECT_EQ(gathered.s[1].u[1], 0x80000000u) << where(t, l, mode);
            }
}

}  // namespace
