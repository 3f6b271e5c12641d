// Span reads, all sixteen samplers of both layouts in every tier: each group equals the model's
// samples at the group's positions, the stores stop at the last whole group, count 0 stores
// nothing, start indices wrap in 32 bits, lanes 2 and 3 change nothing, and the tiers and the
// two builds agree bit for bit.
#include <random>

#include "host/cross_build.hpp"
#include "support/span_reads.hpp"

namespace {

using namespace spantest;

// Spans whose positions are exact in float (origins and steps on a 1/64 grid, small indices),
// so that every path's sample is the model's at its float position.
std::vector<span_call> random_spans(unsigned mode, int w, int h, unsigned seed, int n) {
    std::mt19937 rng(seed);
    const bool normalized = is_normalized(mode);
    auto grid = [&](float lo, float hi) {
        std::uniform_int_distribution<int> d(int(lo * 64), int(hi * 64));
        return float(d(rng)) / 64.0f;
    };
    auto step = [&](float scale) {
        std::uniform_int_distribution<int> kind(0, 5);
        switch (kind(rng)) {
            case 0: return 0.0f;
            case 1: return float(std::uniform_int_distribution<int>(-3, 3)(rng));
            case 2: return float(std::uniform_int_distribution<int>(-1, 1)(rng) | 1);
            default: return grid(-1.5f, 1.5f) * scale;
        }
    };
    std::vector<span_call> out;
    const bool confined = address_of_mode(mode) == velvane::clamp_none;
    const bool linear = (mode & 0x10) != 0;
    while (int(out.size()) < n) {
        span_call c;
        const float sx = normalized ? 1.0f / float(w) : 1.0f, sy = normalized ? 1.0f / float(h) : 1.0f;
        if (normalized) {
            c = span_call(grid(-0.5f, 1.5f), grid(-0.5f, 1.5f), step(1.0f) * sx, step(1.0f) * sy, 0, 0);
            // Keep steps on the grid after the scaling: images below are 8 or 16 wide and high.
        } else {
            c = span_call(grid(-4.0f, float(w) + 4.0f), grid(-3.0f, float(h) + 3.0f), step(1.0f), step(0.5f), 0, 0);
        }
        c.start = std::uniform_int_distribution<int>(-12, 12)(rng);
        c.count = std::uniform_int_distribution<int>(0, 29)(rng);
        if (confined) {
            // clamp_none: every position, the extra samples included, where the read may read.
            bool ok = true;
            for (const position& p : span_positions(c)) {
                const float u = normalized ? p.x * float(w) : p.x, v = normalized ? p.y * float(h) : p.y;
                if (linear) ok &= u >= 0.5f && u <= float(w) - 0.5f && v >= 0.5f && v <= float(h) - 0.5f;
                else ok &= u > -1.0f && v > -1.0f && u < float(w) && v < float(h);
            }
            if (!ok) continue;
        }
        out.push_back(c);
    }
    return out;
}

TEST(SpanReads, EveryGroupMatchesTheModelAtItsPositions) {
    const vvtest::test_image img = counting_image(16, 8);
    const ref::image model = vvtest::model_of(img);
    for (unsigned mode : span_modes) {
        const std::vector<span_call> spans = random_spans(mode, 16, 8, 1000 + mode, 80);
        for (tier t : vvtest::all_tiers)
            for (layout l : vvtest::all_layouts)
                for (const span_call& c : spans) expect_model(t, l, mode, img, model, c);
    }
}

// Counts 0, 1, 5 and 6: whole groups only, nothing past them, nothing at all for 0.
TEST(SpanReads, StoresWholeGroupsAndNothingMore) {
    const vvtest::test_image img = counting_image(8, 8);
    const ref::image model = vvtest::model_of(img);
    for (unsigned mode : span_modes) {
        const float scale = is_normalized(mode) ? 0.125f : 1.0f;
        for (uintptr_t count : {uintptr_t(0), uintptr_t(1), uintptr_t(5), uintptr_t(6)}) {
            const span_call c(2.5f * scale, 3.5f * scale, 0.5f * scale, 0.25f * scale, 0, count);
            for (tier t : vvtest::all_tiers)
                for (layout l : vvtest::all_layouts) {
                    const span_output out = run_span(t, l, mode, img.descriptor(), c);
                    EXPECT_EQ(out.samples.size(), 4 * ((count + 3) / 4));
                    EXPECT_TRUE(out.canaries_intact) << where(t, l, mode) << " count " << count;
                    expect_model(t, l, mode, img, model, c);
                }
        }
    }
}

// With no group to store, no kernel writes anything: null destination arrays are never touched.
// The group loops do not even read the descriptor.
TEST(SpanReads, CountZeroTouchesNoDestination) {
    const vvtest::test_image img = counting_image(8, 8);
    const float origin[4] = {1.5f, 1.5f, 0, 0}, unit[4] = {1.0f, 0.0f, 0, 0}, row_outside[4] = {1.5f, -3.0f, 0, 0};
    for (unsigned mode : span_modes) {
        const bool own_path = mode == 0x01 || mode == 0x09 || mode == 0x11 || mode == 0x12;
        for (tier t : vvtest::all_tiers)
            for (const float* o : {origin, row_outside}) {
                const velvane::image_descriptor* d = own_path ? img.descriptor() : nullptr;
                uint32_t result = 7;
                vvtest::call_report r = vvtest::call_read_span_plain(span_entry(t, layout::plain, mode), d, 0, 0,
                                                                     nullptr, o, unit, &result);
                EXPECT_TRUE(r.clean()) << r.describe();
                EXPECT_EQ(result, 0u);
                result = 7;
                r = vvtest::call_read_span_transposed(span_entry(t, layout::transposed, mode), d, 0, 0, nullptr,
                                                      nullptr, nullptr, nullptr, o, unit, &result);
                EXPECT_TRUE(r.clean()) << r.describe();
                EXPECT_EQ(result, 0u);
            }
    }
}

// Start indices wrap in 32 bits before the conversion: 2^31 - 2 gives the first group the
// indices 2^31, 2^31, -2^31, -2^31. Worked by hand with step 2^-28: x = 0.5 + 8 or 0.5 - 8.
TEST(SpanReads, StartIndexWrapsBeforeTheConversion) {
    const vvtest::test_image img = counting_image(12, 2);
    const span_call c(0.5f, 0.5f, 0x1p-28f, 0.0f, 2147483646, 4);
    const float expect_r[4] = {9.0f, 9.0f, 1.0f, 1.0f};  // pixels 8, 8, 0, 0 of row 0
    for (tier t : vvtest::all_tiers)
        for (layout l : vvtest::all_layouts) {
            const span_output out = run_span(t, l, 0x02, img.descriptor(), c);  // nearest, clamp to edge
            for (int j = 0; j < 4; ++j) EXPECT_EQ(out.samples[j].f(0), expect_r[j]) << where(t, l, 0x02) << " sample " << j;
        }
}

// The extremes of start_index against the model, for every sampler whose obligations allow
// any position (clamp_none confines positions and is left out).
TEST(SpanReads, StartIndexExtremesMatchTheModel) {
    const vvtest::test_image img = counting_image(16, 8);
    const ref::image model = vvtest::model_of(img);
    const int32_t starts[] = {2147483647, 2147483646, -2147483647 - 1, 16777217, -16777217, 16777216, -5};
    for (unsigned mode : span_modes) {
        if (address_of_mode(mode) == velvane::clamp_none) continue;
        const float s = is_normalized(mode) ? 1.0f / 16.0f : 1.0f;
        for (int32_t start : starts)
            for (const span_call& c : {span_call(3.25f * s, 2.5f * s, 0x1p-22f * s, 0.0f, start, 9),
                                       span_call(1.75f * s, 6.0f * s, 0.0f, -0x1p-23f * s, start, 6),
                                       span_call(-3.0f * s, 1.5f * s, 1.0f * s, 0.0f, start, 8)})
                for (tier t : vvtest::all_tiers)
                    for (layout l : vvtest::all_layouts) expect_model(t, l, mode, img, model, c);
    }
}

// Lanes 2 and 3 of origin, step and the descriptor are not the span's: NaN or 5.0 there gives
// the same bits as 0.
TEST(SpanReads, LanesTwoAndThreeChangeNothing) {
    vvtest::test_image img = counting_image(10, 6);
    const std::vector<span_call> base = {span_call(1.25f, 2.5f, 1.0f, 0.0f, -2, 13),
                                         span_call(0.3125f, 0.5f, 0.0625f, 0.0f, 0, 11),
                                         span_call(-2.5f, 1.75f, 2.0f, 1.0f, 0, 9),
                                         span_call(3.5f, 2.25f, 0.0f, 0.0f, 0, 5),
                                         span_call(0.1f, 0.7f, 0.05f, 0.03f, 3, 10)};
    for (unsigned mode : span_modes)
        for (tier t : vvtest::all_tiers)
            for (layout l : vvtest::all_layouts)
                for (span_call c : base) {
                    if (is_normalized(mode)) {
                        c.origin[0] /= 10.0f; c.origin[1] /= 6.0f; c.step[0] /= 10.0f; c.step[1] /= 6.0f;
                    }
                    if (address_of_mode(mode) == velvane::clamp_none) {
                        c.origin[0] = is_normalized(mode) ? 0.25f : 2.5f;
                        c.origin[1] = is_normalized(mode) ? 0.5f : 3.0f;
                        c.step[0] = c.step[1] = 0.0f;
                    }
                    img.set_lane2(0, 0);
                    img.set_lane3(0, 0);
                    const span_output plain = run_span(t, l, mode, img.descriptor(), c);
                    span_call odd = c;
                    odd.origin[2] = odd.step[3] = std::nanf("");
                    odd.origin[3] = odd.step[2] = 5.0f;
                    img.set_lane2(-7, 0x3F800000u);  // extent 1.0, max_index -7
                    img.set_lane3(99, 0x7FC00000u);
                    const span_output other = run_span(t, l, mode, img.descriptor(), odd);
                    ASSERT_EQ(plain.samples.size(), other.samples.size());
                    for (size_t j = 0; j < plain.samples.size(); ++j)
                        EXPECT_EQ(0, std::memcmp(plain.samples[j].lane, other.samples[j].lane, 16))
                            << where(t, l, mode) << " " << c.describe() << " sample " << j;
                }
    img.set_lane2(0, 0);
    img.set_lane3(0, 0);
}

// The same in-obligation spans give the same bits in all three tiers, and in both builds.
TEST(SpanReads, TiersAndBuildsAgree) {
    const vvtest::test_image img = counting_image(16, 8);
    for (layout l : vvtest::all_layouts) {
        std::vector<uint8_t> bytes;
        for (unsigned mode : span_modes) {
            const std::vector<span_call> spans = random_spans(mode, 16, 8, 77 + mode, 40);
            for (const span_call& c : spans) {
                const span_output ref_tier = run_span(tier::sse3, l, mode, img.descriptor(), c);
                for (tier t : {tier::sse41, tier::avx10}) {
                    const span_output other = run_span(t, l, mode, img.descriptor(), c);
                    for (size_t j = 0; j < other.samples.size(); ++j)
                        EXPECT_EQ(0, std::memcmp(ref_tier.samples[j].lane, other.samples[j].lane, 16))
                            << where(t, l, mode) << " " << c.describe() << " sample " << j << " differs from SSE3";
                }
                for (const ref::sample& s : ref_tier.samples) {
                    const auto* b = reinterpret_cast<const uint8_t*>(s.lane);
                    bytes.insert(bytes.end(), b, b + 16);
                }
            }
        }
        std::string detail;
        const auto outcome = vvtest::cross_build_check(std::string("span_reads_") + vvtest::layout_name(l), bytes, &detail);
        EXPECT_NE(outcome, vvtest::cross_build_outcome::different) << detail;
    }
}

}  // namespace
