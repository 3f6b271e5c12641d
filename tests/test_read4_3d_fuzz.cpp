// No argument makes a four-sample 3D read touch memory outside its image: every slot of the
// plain block 256 and the transposed block 1536 that holds a kernel, in every tier, with NaN,
// infinite, huge, negative and out-of-contract coordinates (and arbitrary bit patterns) on
// images flush against an unreadable page in front and behind. A stray read faults and the
// fault reporter names the call. Where the model is defined (inside the caller's obligations,
// finite coordinates) the samples must also be its values.
#include "support/read4_3d.hpp"

namespace {

using namespace r43;


// The values the guards exist for, one axis of one lane at a time, the other lanes inside:
// clamp_none below -1 or filtered outside [0.5, n - 0.5], NaN and infinities under the repeat
// modes, and the same everywhere else. Under clamp the trilinear kernels return NaN in every
// channel of a sample with a non-finite position, and the other samples stay as they are.
TEST(Read4_3dFuzz, OutOfContractValuesStayInsideTheImage) {
    const float hostile[] = {nan_f, -nan_f, inf_f, -inf_f, 3e9f, -3e9f, 1e30f, -1e30f, -1.0f, -1.5f, -0.75f,
                             0.25f, 2.75f, 3.0f, 5.5f, 2147483648.0f, -2147483904.0f};
    const struct {
        int w, h, d;
    } sizes[] = {{1, 1, 1}, {2, 3, 2}};
    for (const auto& s : sizes)
        for (auto where : {vvtest::placement::flush_front, vvtest::placement::flush_back}) {
            const ref::image img = ref::make_counting_image(s.w, s.h, s.d);
            const vvtest::test_image dev = ftest::device_image(ftest::kind::image_3d, img, where);
            for (unsigned mode : modes)
                for (float v : hostile)
                    for (int axis = 0; axis < 3; ++axis)
                        for (int lane = 0; lane < 4; ++lane) {
                            const float k = (mode & 8u) ? 1.0f : 0.0f;
                            coords4 c = same_in_every_lane(k ? 0.5f : s.w * 0.5f, k ? 0.5f : s.h * 0.5f,
                                                           k ? 0.5f : s.d * 0.5f);
                            (axis == 0 ? c.x : axis == 1 ? c.y : c.z)[lane] = v;
                            const four_lanes got = read4_checked(mode, dev.descriptor(), c);
                            const lanes centre = lanes_of(
                                ref::read_3d_ff(img, mode, c.x[lane ^ 1], c.y[lane ^ 1], c.z[lane ^ 1]).value);
                            for (int i = 0; i < 4; ++i) {
                                if (i == lane) continue;
                                EXPECT_TRUE(same_number(got.s[i], centre)) << "mode " << mode << " v " << v;
                            }
                            if ((mode == 0x11 || mode == 0x19) && !std::isfinite(v)) {
                                for (int ch = 0; ch < 4; ++ch)
                                    EXPECT_TRUE(ref::is_nan(got.s[lane].f(ch))) << "v " << v << " axis " << axis;
                            }
                        }
        }
}

TEST(Read4_3dFuzz, NoArgumentReadsOutsideTheImage) {
    const struct {
        int w, h, d;
    } sizes[] = {{1, 1, 1}, {4, 3, 5}, {2, 1, 3}, {1, 4, 1}};
    lcg g(8086);
    size_t calls = 0, compared = 0;
    for (const auto& s : sizes)
        for (auto where : {vvtest::placement::flush_front, vvtest::placement::flush_back}) {
            const ref::image img = ref::make_counting_image(s.w, s.h, s.d);
            const vvtest::test_image dev = ftest::device_image(ftest::kind::image_3d, img, where);
            const float size[3] = {float(s.w), float(s.h), float(s.d)};
            for (unsigned mode : modes)
                for (int n = 0; n < 120; ++n) {
                    coords4 c;
                    for (int i = 0; i < 4; ++i) {
                        c.x[i] = hostile_value(g, size[0]);
                        c.y[i] = hostile_value(g, size[1]);
                        c.z[i] = hostile_value(g, size[2]);
                    }
                    for (tier t : vvtest::all_tiers)
                        for (vvtest::layout l : vvtest::all_layouts) vvtest::under_every_control_state([&](bool values_defined) {
                            four_lanes got = call_slot(t, l, block_start(l) + mode, dev.descriptor(), c);
                            if (l == vvtest::layout::transposed) got = transposed_to_samples(got);
                            ++calls;
                            for (int i = 0; i < 4 && values_defined; ++i) {
                                // Non-finite positions (after scaling) lie outside the agreement
                                // with the single-sample read.
                                const float k = (mode & 8u) ? 1.0f : 0.0f;
                                if (!std::isfinite(c.x[i] * (k ? size[0] : 1.0f)) ||
                                    !std::isfinite(c.y[i] * (k ? size[1] : 1.0f)) ||
                                    !std::isfinite(c.z[i] * (k ? size[2] : 1.0f)))
                                    continue;
                                const ref::result want = ref::read_3d_ff(img, mode, c.x[i], c.y[i], c.z[i]);
                                if (!want.defined) continue;
                                ++compared;
                                EXPECT_TRUE(same_number(got.s[i], lanes_of(want.value)))
                                    << table_of(t, l) << " mode " << mode << " at " << show(c, i) << ": "
                                    << ftest::show(got.s[i]) << ", model " << ftest::show(lanes_of(want.value));
                            }
                        });
                }
        }
    EXPECT_GT(calls, 5 * 90000u);
    EXPECT_GT(compared, 50000u);
}

}  // namespace
