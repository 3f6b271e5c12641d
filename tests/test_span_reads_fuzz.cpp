// No argument values make a span read touch memory beside the image or the caller's arrays:
// extreme origins, steps, start indices and counts, for every sampler, layout and tier, on
// images flush against a guard page on either side and destinations sized to the whole groups,
// each against a guard page. A stray access faults and fails the test binary; the result and
// the calling convention are checked on every call.
#include <random>

#include "host/guarded.hpp"
#include "support/span_reads.hpp"

namespace {

using namespace spantest;

// One draw in three is uniform over lo to hi; the other two come from the special list, so most
// arguments are edge values while ordinary ones still occur. The list must not be empty, since
// size() - 1 would wrap.
float pick(std::mt19937& rng, const std::vector<float>& special, float lo, float hi) {
    if (std::uniform_int_distribution<int>(0, 2)(rng) == 0) return std::uniform_real_distribution<float>(lo, hi)(rng);
    return special[std::uniform_int_distribution<size_t>(0, special.size() - 1)(rng)];
}

// Each combination of image, sampler mode, tier and layout gets 60 random spans, and every span is
// run against freshly allocated destinations. Sample values are not compared here: the guard pages
// catch stray accesses, and the two assertions cover only the call report and the result.
TEST(SpanReadsFuzz, NothingBesideTheImageOrTheDestinationIsTouched) {
    const std::vector<float> positions = {0.0f,         0.5f,           -0.5f,        -1.0f,       3.25f,
                                          7.5f,         8.0f,           -0.25f,       1e-30f,      -1e-30f,
                                          1073741824.0f, -1073741824.0f, 2147483648.0f, -2147483648.0f,
                                          3.0e9f,       -3.0e9f,        16777216.5f,  -16777217.0f, 1e38f,
                                          -1e38f,       INFINITY,       -INFINITY,    std::nanf(""), 0.99996f,
                                          1.0f - 0x1p-23f};
    // Some steps are finite but overflow once multiplied within a group of four: 3 * 1431655808 is
    // 2^32 + 128, beyond 32 bits, and 3 * 1.5e38 exceeds the largest float.
    const std::vector<float> steps = {0.0f,          -0.0f,           1.0f,          -1.0f,          2.0f,
                                      -2.0f,         3.0f,            0.5f,          -0.37f,         1073741824.0f,
                                      -1073741824.0f, 1431655808.0f,  -1431655808.0f, 2147483648.0f, -2147483648.0f,
                                      1e-30f,        1.5e38f,         INFINITY,      -INFINITY,      std::nanf(""),
                                      16777216.0f,   0x1p-23f};
    // 16777217 is 2^24 + 1, which a float cannot hold, so converting it rounds. The lowest int32
    // is written as a subtraction because 2147483648 does not fit an int.
    const std::vector<int32_t> starts = {0, 1, -1, 3, -3, 2147483647, 2147483646, -2147483647 - 1, 16777217,
                                         -16777217, 1073741823, -1073741824, 8388608, -8388608};
    // The fixed seed makes a failure repeatable on one build. Distribution algorithms and argument
    // evaluation order are up to the implementation, so another toolchain may draw other spans.
    std::mt19937 rng(2024);
    for (vvtest::placement place : {vvtest::placement::flush_back, vvtest::placement::flush_front}) {
        for (auto [w, h] : {std::pair{9, 5}, std::pair{1, 1}, std::pair{4, 1}}) {
            const vvtest::test_image img = counting_image(w, h, place);
            for (unsigned mode : span_modes)
                for (tier t : vvtest::all_tiers)
                    for (layout l : vvtest::all_layouts)
                        for (int trial = 0; trial < 60; ++trial) {
                            const bool normalized = is_normalized(mode);
                            // Scales origins to normalized units: 7.5 on the 9-wide image becomes
                            // about 0.83. Steps are left unscaled.
                            const float s = normalized ? 1.0f / float(w) : 1.0f;
                            span_call c(pick(rng, positions, -20.0f, 20.0f) * s, pick(rng, positions, -10.0f, 10.0f) * s,
                                        pick(rng, steps, -4.0f, 4.0f), pick(rng, steps, -4.0f, 4.0f),
                                        std::uniform_int_distribution<int>(0, 3)(rng) == 0
                                            ? std::uniform_int_distribution<int32_t>(-20, 20)(rng)
                                            : starts[std::uniform_int_distribution<size_t>(0, starts.size() - 1)(rng)],
                                        std::uniform_int_distribution<int>(0, 37)(rng));
                            // Trials 0 and 35 meet both this condition and the next, so every
                            // combination gets at least two unit-step row spans.
                            if (trial % 5 == 0) c.step[1] = 0.0f;                         // row spans
                            if (trial % 7 == 0) c.step[0] = normalized ? 1.0f : 1.0f;     // unit steps
                            const size_t groups = c.groups();
                            // ASSERT macros return from this lambda only, so a failure ends one
                            // run and not the whole sweep.
                            vvtest::under_every_control_state([&](bool) {
                            // Starts nonzero so that a call which never writes the result fails
                            // the check below.
                            uint32_t result = 1;
                            vvtest::call_report r;
                            if (l == layout::plain) {
                                // A group is four samples of four floats, 64 bytes. With no
                                // groups, one block is still allocated but the pointer passed is
                                // its end, right at the guard page, so even a single stored byte
                                // faults.
                                vvtest::guarded_region dst(groups ? 64 * groups : 64, vvtest::placement::flush_back);
                                r = vvtest::call_read_span_plain(span_entry(t, l, mode), img.descriptor(), c.start,
                                                                 c.count, dst.data() + (groups ? 0 : 64), c.origin,
                                                                 c.step, &result);
                            } else {
                                std::vector<vvtest::guarded_region> a;
                                // Each channel array takes four floats per group, 16 bytes, with
                                // the same end-pointer arrangement for an empty span.
                                for (int k = 0; k < 4; ++k) a.emplace_back(groups ? 16 * groups : 16, vvtest::placement::flush_back);
                                auto f = [&](int k) { return reinterpret_cast<float*>(a[k].data() + (groups ? 0 : 16)); };
                                r = vvtest::call_read_span_transposed(span_entry(t, l, mode), img.descriptor(), c.start,
                                                                      c.count, f(0), f(1), f(2), f(3), c.origin, c.step,
                                                                      &result);
                            }
                            ASSERT_TRUE(r.clean()) << where(t, l, mode) << " " << c.describe() << ": " << r.describe();
                            ASSERT_EQ(result, 0u) << where(t, l, mode) << " " << c.describe();
                            });
                        }
        }
    }
}

}  // namespace
