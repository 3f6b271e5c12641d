// Nearest span reads under clamp to border (sampler modes 0x01 and 0x09): the unit-step row
// copy with its guard and edge groups, the all-border span on a row outside the image, the
// in-place path, and the two fill routines that clear the transposed arrays.
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <random>

#include "host/guarded.hpp"
#include "support/span_reads.hpp"

namespace {

using namespace spantest;

constexpr unsigned modes[] = {nearest_border_unnormalized, nearest_border_normalized};

struct expected_sample {
    int x, y;  // pixel, or x < 0 for the border colour
};

void expect_pixels(tier t, layout l, unsigned mode, const vvtest::test_image& img, const span_call& c,
                   const std::vector<expected_sample>& want) {
    const span_output out = run_span(t, l, mode, img.descriptor(), c);
    ASSERT_EQ(out.samples.size(), want.size()) << c.describe();
    EXPECT_TRUE(out.report.clean()) << out.report.describe();
    EXPECT_TRUE(out.canaries_intact);
    for (size_t j = 0; j < want.size(); ++j) {
        const ref::sample& s = out.samples[j];
        if (want[j].x < 0) {
            for (int k = 0; k < 4; ++k) EXPECT_EQ(s.lane[k], 0u) << where(t, l, mode) << " sample " << j;
        } else {
            const velvane::pixel p = img.pixel_at(want[j].x, want[j].y);
            EXPECT_TRUE(s.f(0) == p.r && s.f(1) == p.g && s.lane[2] == 0 && s.f(3) == 1.0f)
                << where(t, l, mode) << " " << c.describe() << " sample " << j << " is " << sample_text(s)
                << ", want pixel (" << want[j].x << ", " << want[j].y << ")";
        }
    }
}

constexpr expected_sample B{-1, 0};

TEST(NearestBorderSpans, UnitStepWorkedExamples) {
    const vvtest::test_image w6 = counting_image(6, 3), w8 = counting_image(8, 4);
    for (tier t : vvtest::all_tiers)
        for (layout l : vvtest::all_layouts) {
            // Across both edges of a 6-wide row: three border samples and pixel 0, pixels 1-4,
            // pixel 5 and three border samples.
            expect_pixels(t, l, 0x01, w6, span_call(-2.5f, 1.0f, 1.0f, 0.0f, 0, 12),
                          {B, B, B, {0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}, B, B, B});
            // Fraction 0.75: pixels 0-7, then border (the transposed copy stops a group early
            // and reads that group through the four-sample read, with the same values).
            expect_pixels(t, l, 0x01, w8, span_call(0.75f, 0.0f, 1.0f, 0.0f, 0, 12),
                          {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}, {6, 0}, {7, 0}, B, B, B, B});
            expect_pixels(t, l, 0x01, w8, span_call(-5.5f, 1.5f, 1.0f, 0.0f, 0, 16),
                          {B, B, B, B, B, B, {0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}, {6, 1}, {7, 1}, B, B});
            // -0.0 is a zero step.
            expect_pixels(t, l, 0x01, w8, span_call(2.0f, 3.0f, 1.0f, -0.0f, 0, 4), {{2, 3}, {3, 3}, {4, 3}, {5, 3}});
            // Normalized: positions one image width apart, at most one inside.
            expect_pixels(t, l, 0x09, w8, span_call(0.25f, 0.5f, 1.0f, 0.0f, 0, 4), {{2, 2}, B, B, B});
            expect_pixels(t, l, 0x09, w8, span_call(-2.75f, 0.5f, 1.0f, 0.0f, 0, 4), {B, B, B, {2, 2}});
        }
}

// The unit-step guard: frac(x0) < 1 - |count - 1| * 2^-23. Passing, the copy takes the counted
// columns; failing, the in-place path takes the columns of the rounded float positions.
TEST(NearestBorderSpans, UnitStepGuardDecidesTheColumns) {
    const vvtest::test_image img = counting_image(8, 2);
    const float x0 = 1.0f - 0x1p-23f;
    for (tier t : vvtest::all_tiers)
        for (layout l : vvtest::all_layouts) {
            expect_pixels(t, l, 0x01, img, span_call(x0, 0.5f, 1.0f, 0.0f, 0, 1), {{0, 0}, {1, 0}, {2, 0}, {3, 0}});
            expect_pixels(t, l, 0x01, img, span_call(x0, 0.5f, 1.0f, 0.0f, 0, 2), {{0, 0}, {1, 0}, {3, 0}, {4, 0}});
        }
    // Counted columns where the float positions round: x0 = 0.99996, samples 1020 to 1027.
    const vvtest::test_image wide = counting_image(1040, 1);
    std::vector<expected_sample> want;
    for (int j = 0; j < 8; ++j) want.push_back({1020 + j, 0});
    for (tier t : vvtest::all_tiers)
        for (layout l : vvtest::all_layouts)
            expect_pixels(t, l, 0x01, wide, span_call(0.99996f, 0.0f, 1.0f, 0.0f, 1020, 8), want);
}

// A unit-step span on a row outside the image (above, at the height, NaN) is all border
// colour, alpha included; an infinite or NaN x0 gives the border colour whichever path runs.
TEST(NearestBorderSpans, RowOutsideIsAllBorder) {
    const vvtest::test_image img = counting_image(8, 4);
    const float rows[] = {-0.5f, 4.0f, std::nanf("")};
    for (unsigned mode : modes)
        for (tier t : vvtest::all_tiers)
            for (layout l : vvtest::all_layouts) {
                for (float y : rows) expect_pixels(t, l, mode, img, span_call(-5.5f, y, 1.0f, 0.0f, 0, 16),
                                                   std::vector<expected_sample>(16, B));
                for (float x : {INFINITY, -INFINITY, std::nanf("")})
                    expect_pixels(t, l, mode, img, span_call(x, 1.5f, 1.0f, 0.0f, 0, 7), std::vector<expected_sample>(8, B));
            }
}

// Unit-step spans from everywhere along and beside the row, and in-place spans, against the
// model at the float positions (exact here, so the copy's columns are the model's).
TEST(NearestBorderSpans, MatchTheModel) {
    const vvtest::test_image img = counting_image(19, 5);
    const ref::image model = vvtest::model_of(img);
    std::mt19937 rng(42);
    std::vector<span_call> spans;
    for (int x = -30; x <= 30; ++x)
        for (float frac : {0.0f, 0.25f, 0.5f, 0.75f, 0.984375f})
            spans.push_back(span_call(float(x) + frac, 2.5f, 1.0f, 0.0f, std::uniform_int_distribution<int>(-9, 9)(rng),
                                      std::uniform_int_distribution<int>(0, 40)(rng)));
    for (float sx : {2.0f, -1.0f, 0.5f, 0.0f, 1.0f})
        for (float sy : {0.0f, 0.25f, -1.0f, 1e-30f})
            spans.push_back(span_call(3.25f, 1.75f, sx, sy, -3, 23));
    for (tier t : vvtest::all_tiers)
        for (layout l : vvtest::all_layouts)
            for (span_call c : spans) {
                expect_model(t, l, 0x01, img, model, c);
                // The same spans in normalized units (a unit step is then one image width).
                c.origin[0] /= 19.0f; c.origin[1] /= 5.0f;
                if (c.step[0] != 1.0f) c.step[0] /= 19.0f;
                c.step[1] /= 5.0f;
                expect_model(t, l, 0x09, img, model, c);
            }
}

// The in-place path reads a row run as one load and everything else pixel by pixel; on an image
// flush against a guard page on either side neither reads a byte beside its pixels.
TEST(NearestBorderSpans, ReadOnlyTheirPixelsAtTheImageEnds) {
    for (vvtest::placement p : {vvtest::placement::flush_back, vvtest::placement::flush_front}) {
        const vvtest::test_image img = counting_image(9, 3, p);
        const ref::image model = vvtest::model_of(img);
        const span_call spans[] = {span_call(5.0f, 2.5f, 1.0f, 0.0f, 0, 4),    span_call(0.0f, 0.0f, 1.0f, 0.0f, 0, 12),
                                   span_call(8.75f, 2.0f, -1.0f, 0.0f, 0, 12), span_call(5.5f, 2.5f, 1.0f, 1e-30f, 0, 4),
                                   span_call(6.0f, 2.5f, 1.0f, 0.0f, 1, 3),    span_call(0.5f, 0.5f, 1.0f, 0.0f, -1, 4)};
        for (tier t : vvtest::all_tiers)
            for (layout l : vvtest::all_layouts)
                for (const span_call& c : spans) expect_model(t, l, 0x01, img, model, c);
    }
}

// Float indices beyond 2^24 repeat and those near 2^31 wrap, so a group's positions need not be
// one apart: the unit-step copy still takes only columns of the row (an image flush against a
// guard page on either side), and every sample is a pixel of the row or the border colour.
TEST(NearestBorderSpans, UnitStepCopyStaysInTheRowForHugeIndices) {
    const span_call spans[] = {
        span_call(-16777212.0f, 1.5f, 1.0f, 0.0f, 16777217, 12), span_call(-16777200.0f, 1.5f, 1.0f, 0.0f, 16777217, 40),
        span_call(-16777216.0f, 0.5f, 1.0f, 0.0f, 16777215, 40), span_call(-2147483648.0f, 1.0f, 1.0f, 0.0f, 2147483646, 8),
        span_call(-2147483520.0f, 1.0f, 1.0f, 0.0f, 2147483647, 40), span_call(2147483648.0f, 1.0f, 1.0f, 0.0f, -2147483647 - 1, 9),
        span_call(-33554430.0f, 2.0f, 1.0f, 0.0f, 33554431, 16)};
    for (vvtest::placement p : {vvtest::placement::flush_back, vvtest::placement::flush_front}) {
        const vvtest::test_image img = counting_image(20, 3, p);
        for (tier t : vvtest::all_tiers)
            for (layout l : vvtest::all_layouts)
                for (const span_call& c : spans) {
                    const span_output out = run_span(t, l, 0x01, img.descriptor(), c);
                    EXPECT_TRUE(out.report.clean()) << out.report.describe();
                    EXPECT_TRUE(out.canaries_intact) << where(t, l, 0x01) << " " << c.describe();
                    const int row = int(c.origin[1]);
                    for (const ref::sample& s : out.samples) {
                        if (s.lane[0] == 0 && s.lane[3] == 0) continue;  // border colour
                        const int column = int(s.f(0)) - 1 - 64 * row;
                        EXPECT_TRUE(column >= 0 && column < 20 && s.f(1) == -(s.f(0) + 0.5f))
                            << where(t, l, 0x01) << " " << c.describe() << ": " << sample_text(s);
                    }
                }
    }
}

// __bzero and fill_pattern4 set exactly the bytes they are given, at any alignment.
TEST(NearestBorderSpans, FillRoutinesSetExactlyTheirBytes) {
    using bzero_fn = void (*)(void*, uintptr_t);
    using pattern_fn = void (*)(void*, const void*, uintptr_t);
    const auto bz = reinterpret_cast<bzero_fn>(const_cast<void*>(lib().symbol_address("__bzero")));
    const auto fp = reinterpret_cast<pattern_fn>(const_cast<void*>(lib().symbol_address("fill_pattern4")));
    ASSERT_NE(bz, nullptr);
    ASSERT_NE(fp, nullptr);
    const uint8_t pattern[4] = {0x11, 0x22, 0x33, 0x44};
    for (size_t offset = 0; offset < 4; ++offset)
        for (size_t bytes : {size_t(0), size_t(1), size_t(3), size_t(4), size_t(15), size_t(16), size_t(17),
                             size_t(64), size_t(67), size_t(1000)}) {
            // The block ends at a guard page: one byte too many faults.
            vvtest::guarded_region r(offset + bytes == 0 ? 1 : offset + bytes, vvtest::placement::flush_back, 0xEE);
            auto inside = [&](size_t i) { return i >= offset && i < offset + bytes; };
            std::memset(r.data(), 0xEE, r.size());
            bz(r.data() + offset, bytes);
            for (size_t i = 0; i < r.size(); ++i)
                EXPECT_EQ(r.data()[i], inside(i) ? 0x00 : 0xEE) << "bzero " << bytes << " at +" << offset << ", byte " << i;
            std::memset(r.data(), 0xEE, r.size());
            fp(r.data() + offset, pattern, bytes);
            for (size_t i = 0; i < r.size(); ++i)
                EXPECT_EQ(r.data()[i], inside(i) ? pattern[(i - offset) % 4] : 0xEE)
                    << "fill_pattern4 " << bytes << " at +" << offset << ", byte " << i;
        }
}

// The transposed all-border span fills exactly 16 * groups bytes of each array: arrays sized
// to the groups, each against a guard page, are filled whole and never overrun.
TEST(NearestBorderSpans, TransposedBorderFillCoversExactlyTheGroups) {
    const vvtest::test_image img = counting_image(8, 4);
    for (uintptr_t count : {uintptr_t(1), uintptr_t(4), uintptr_t(5), uintptr_t(23)}) {
        const uintptr_t bytes = 16 * ((count + 3) / 4);
        for (unsigned mode : modes)
            for (tier t : vvtest::all_tiers) {
                std::vector<vvtest::guarded_region> arrays;
                for (int c = 0; c < 4; ++c) {
                    arrays.emplace_back(bytes, vvtest::placement::flush_back, 0xEE);
                    std::memset(arrays.back().data(), 0xEE, bytes);
                }
                const float origin[4] = {-5.5f, 7.0f, 0, 0}, step[4] = {1.0f, 0.0f, 0, 0};
                uint32_t result = 1;
                const auto r = vvtest::call_read_span_transposed(
                    span_entry(t, layout::transposed, mode), img.descriptor(), 0, count,
                    reinterpret_cast<float*>(arrays[0].data()), reinterpret_cast<float*>(arrays[1].data()),
                    reinterpret_cast<float*>(arrays[2].data()), reinterpret_cast<float*>(arrays[3].data()), origin,
                    step, &result);
                EXPECT_TRUE(r.clean()) << r.describe();
                EXPECT_EQ(result, 0u);
                for (auto& a : arrays)
                    for (uintptr_t i = 0; i < bytes; ++i) EXPECT_EQ(a.data()[i], 0) << "count " << count << " byte " << i;
            }
    }
}

}  // namespace

namespace {

// The fills run R, G, B, then A: with array k read-only the call faults in the k-th fill, after
// the arrays before it were cleared and before the ones after it were touched. A child process
// makes the call on arrays in shared memory; the parent looks at what it left.
TEST(NearestBorderSpans, TransposedBorderFillRunsInChannelOrder) {
    const vvtest::test_image img = counting_image(8, 4);
    const size_t page = size_t(sysconf(_SC_PAGESIZE));
    const uintptr_t count = 40, bytes = 16 * ((count + 3) / 4);
    for (unsigned mode : {nearest_border_unnormalized, nearest_border_normalized})
        for (tier t : vvtest::all_tiers)
            for (int locked = 0; locked < 4; ++locked) {
                void* shared = mmap(nullptr, 4 * page, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
                ASSERT_NE(shared, MAP_FAILED);
                auto array = [&](int k) { return static_cast<uint8_t*>(shared) + k * page; };
                std::memset(shared, 0xEE, 4 * page);
                const pid_t child = fork();
                ASSERT_GE(child, 0);
                if (child == 0) {
                    mprotect(array(locked), page, PROT_READ);
                    const float origin[4] = {-5.5f, -3.0f, 0, 0}, step[4] = {1.0f, 0.0f, 0, 0};
                    uint32_t result = 0;
                    vvtest::call_read_span_transposed(span_entry(t, layout::transposed, mode), img.descriptor(), 0,
                                                      count, reinterpret_cast<float*>(array(0)),
                                                      reinterpret_cast<float*>(array(1)),
                                                      reinterpret_cast<float*>(array(2)),
                                                      reinterpret_cast<float*>(array(3)), origin, step, &result);
                    _exit(0);
                }
                int status = 0;
                ASSERT_EQ(waitpid(child, &status, 0), child);
                EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGSEGV) << "array " << locked;
                for (int k = 0; k < 4; ++k) {
                    size_t cleared = 0, untouched = 0;
                    for (uintptr_t i = 0; i < bytes; ++i) {
                        cleared += array(k)[i] == 0;
                        untouched += array(k)[i] == 0xEE;
                    }
                    if (k < locked) EXPECT_EQ(cleared, bytes) << where(t, layout::transposed, mode) << " array " << k;
                    else EXPECT_EQ(untouched, bytes) << where(t, layout::transposed, mode) << " array " << k;
                }
                munmap(shared, 4 * page);
            }
}

}  // namespace
