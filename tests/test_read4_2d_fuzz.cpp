// Memory safety of the four- and eight-sample 2D reads for any coordinates: every sampler slot
// of the four blocks in every tier, on images whose first or last pixel touches an unreadable
// page, with NaNs, infinities, huge and tiny values, clamp_none positions far outside and run-
// shaped groups starting anywhere. Nothing may fault; where the inputs are within the caller's
// obligations the samples must still equal the model.
#include "support/read4_2d.hpp"

namespace {

using namespace r4test;

const float extremes[] = {nan_f, -nan_f, inf_f, -inf_f, 3.4e38f, -3.4e38f, 2147483648.0f, -2147483648.0f,
                          2147483520.0f, -2147483520.0f, 16777217.0f, 8388607.5f, -8388607.5f, 1e-45f, -1e-45f,
                          -0.0f, 0.0f, -1.0f, -1.5f, -0.75f, -0.5f, 0.5f, 1.0f, 1.0000001f, 0.99999994f, 1e30f};

float extreme(lcg& g, float size) {
    switch (g.below(4)) {
    case 0: return extremes[g.below(sizeof extremes / sizeof extremes[0])];
    case 1: return size + float(int(g.below(9)) - 4) * 0.25f;  // around the far edge
    case 2: return float(int(g.below(64)) - 32) / 4.0f;       // around the near edge
    default: return axis_value(g, size, false, true);
    }
}

// Groups shaped like runs and pairs (the fast paths' tests look only at indices), or not.
void extreme_group(lcg& g, int w, int h, bool normalized, float x[4], float y[4]) {
    const uint32_t shape = g.below(4);
    const float x0 = extreme(g, float(w)), y0 = extreme(g, float(h));
    const float step = shape == 1 ? 2.0f : 1.0f;
    for (int i = 0; i < 4; ++i) {
        x[i] = shape == 3 ? extreme(g, float(w)) : x0 + step * float(i);
        y[i] = shape == 3 || g.below(8) == 0 ? extreme(g, float(h)) : y0;
        if (normalized && g.below(2) == 0) {
            x[i] /= float(w);
            y[i] /= float(h);
        }
    }
}

struct fuzz_image {
    int w, h;
    uint64_t row_pitch;
};
constexpr fuzz_image fuzz_images[] = {{1, 1, 0}, {2, 1, 0}, {1, 3, 0}, {4, 2, 0}, {5, 3, 0}, {16, 8, 0}, {6, 3, 56}};

TEST(Read4_2dFuzz, NoCoordinatesReadOutsideTheImageInAnySlotOrTier) {
    for (const fuzz_image& fi : fuzz_images) {
        const ref::image img = counting(kind::image_2d, fi.w, fi.h);
        for (vvtest::placement place : {vvtest::placement::flush_front, vvtest::placement::flush_back}) {
            const vvtest::test_image dev = device_2d(img, fi.row_pitch, place);
            for (unsigned mode : modes) {
                lcg g(0xF00Du + mode * 7919u + unsigned(fi.w * 131 + fi.h));
                for (int n = 0; n < 150; ++n) {
                    float x[8], y[8];
                    extreme_group(g, fi.w, fi.h, (mode & 8u) != 0, x, y);
                    extreme_group(g, fi.w, fi.h, (mode & 8u) != 0, x + 4, y + 4);
                    for (tier t : vvtest::all_tiers)
                        for (layout l : vvtest::all_layouts) vvtest::under_every_control_state([&](bool values_defined) {
                            const four got = read4(t, l, mode, dev.descriptor(), x, y);
                            for (int i = 0; i < 4 && values_defined; ++i)
                                EXPECT_TRUE(agrees(model_lane(img, mode, x, y, i), got.s[i], is_linear(mode)))
                                    << where(t, l, mode) << " " << fi.w << "x" << fi.h << " lane " << i << " at ("
                                    << x[i] << ", " << y[i] << "): " << show(got.s[i]);
                            if (n % 4 == 0) {
                                install_fault_reporter();
                                snprintf(fault_context, sizeof fault_context, "read8 %s", where(t, l, mode).c_str());
                                alignas(32) uint8_t area[128];
                                uintptr_t returned = 0;
                                const vvtest::call_report report = vvtest::call_read8(
                                    library().entry(t, l, read8_block(l) + mode), t == tier::avx10, area,
                                    dev.descriptor(), x, y, &returned);
                                EXPECT_TRUE(report.clean()) << where(t, l, mode) << ": " << report.describe();
                                EXPECT_EQ(returned, reinterpret_cast<uintptr_t>(area));
                            }
                        });
                }
            }
        }
    }
}

// The run paths read from lane 0's left corner on; a host lane_index other than (0, 1, 2, 3)
// makes the run tests pass for groups that are no runs, and still no pixel outside the image is
// read (the run's extent is checked against the row).
TEST(Read4_2dFuzz, RunPathsStayInsideTheRowWhateverLaneIndexHolds) {
    const ref::image img = counting(kind::image_2d, 6, 2);
    const vvtest::test_image dev = device_2d(img);
    const int32_t odd[][4] = {{0, 0, 0, 0}, {0, -1, -2, -3}, {0, 5, 10, 15}, {3, 2, 1, 0}};
    for (const auto& li : odd) {
        const float ones[4] = {1, 1, 1, 1};
        ones_descriptor marked(dev.descriptor(), ones);
        marked.set_lane_index(li);
        lcg g(0x1234u + unsigned(li[1] + 7));
        for (unsigned mode : modes) {
            if (!is_linear(mode)) continue;
            for (int n = 0; n < 200; ++n) {
                float x[4], y[4];
                const float x0 = float(int(g.below(80)) - 8) / 8.0f, y0 = float(int(g.below(24)) - 4) / 8.0f;
                for (int i = 0; i < 4; ++i) {
                    x[i] = g.below(2) ? x0 : x0 + float(i) * float(g.below(3));
                    y[i] = y0;
                    if (mode & 8u) {
                        x[i] /= 6.0f;
                        y[i] /= 2.0f;
                    }
                }
                for (tier t : vvtest::all_tiers)
                    for (layout l : vvtest::all_layouts)
                        vvtest::under_every_control_state([&](bool) { (void)read4(t, l, mode, marked.descriptor(), x, y); });
            }
        }
    }
}

}  // namespace
