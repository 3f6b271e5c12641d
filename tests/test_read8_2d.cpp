// Eight-sample 2D reads through their table slots (plain block 770, transposed block 5897),
// every tier: the result area holds the two four-sample reads of lanes 0-3 and 4-7 in the
// layout's order, nothing around it is touched, the address comes back (and the 32-bit build's
// callee removes the result area's stack slot: the stub checks the stack on every call).
#include "support/read4_2d.hpp"

namespace {

using namespace r4test;

constexpr uint8_t canary = 0xC3, stale = 0x5A;

// The caller's result area with 64 canary bytes on each side and stale bytes inside.
struct guarded_area {
    alignas(32) uint8_t bytes[64 + 128 + 64];
    guarded_area() {
        std::memset(bytes, canary, sizeof bytes);
        std::memset(area(), stale, 128);
    }
    uint8_t* area() { return bytes + 64; }
    bool canaries_intact() const {
        for (size_t k = 0; k < sizeof bytes; ++k)
            if ((k < 64 || k >= 64 + 128) && bytes[k] != canary) return false;
        return true;
    }
};

// One eight-sample read; raw receives the 128 bytes of the result area.
void read8(tier t, layout l, unsigned mode, const image_descriptor* d, const float x[8], const float y[8],
           uint32_t raw[32]) {
    install_fault_reporter();
    snprintf(fault_context, sizeof fault_context, "read8 %s, x0 %.9g, y0 %.9g", where(t, l, mode).c_str(), x[0], y[0]);
    guarded_area g;
    uintptr_t returned = 0;
    const vvtest::call_report report = vvtest::call_read8(library().entry(t, l, read8_block(l) + mode),
                                                          t == tier::avx10, g.area(), d, x, y, &returned);
    EXPECT_TRUE(report.clean()) << fault_context << ": " << report.describe();
    EXPECT_EQ(returned, reinterpret_cast<uintptr_t>(g.area())) << fault_context;
    EXPECT_TRUE(g.canaries_intact()) << fault_context;
    std::memcpy(raw, g.area(), 128);
}

// Sample i of an eight-sample result area.
lanes sample_of(layout l, const uint32_t raw[32], int i) {
    lanes s{};
    for (int c = 0; c < 4; ++c) s.u[c] = l == layout::plain ? raw[4 * i + c] : raw[8 * c + i];
    return s;
}

void random_eight(lcg& g, int w, int h, bool normalized, float x[8], float y[8]) {
    for (int half = 0; half < 2; ++half) {
        const float x0 = axis_value(g, float(w), false, g.below(6) == 0), y0 = axis_value(g, float(h), false, false);
        const uint32_t shape = g.below(3);  // 0: run, 1: every other column, 2: independent
        for (int i = 0; i < 4; ++i) {
            float px = shape == 0 ? x0 + float(i) : shape == 1 ? x0 + float(2 * i) : axis_value(g, float(w), false, true);
            float py = shape == 2 ? axis_value(g, float(h), false, true) : y0;
            if (normalized) {
                px /= float(w);
                py /= float(h);
            }
            x[4 * half + i] = px;
            y[4 * half + i] = py;
        }
    }
}

TEST(Read8_2d, ResultAreaHoldsTheTwoFourSampleReadsInLayoutOrder) {
    std::vector<lanes> record;
    const ref::image img = counting(kind::image_2d, 16, 8);
    const vvtest::test_image dev = device_image(kind::image_2d, img);
    for (unsigned mode : modes) {
        lcg g(0x8A5u + 131u * mode);
        for (int n = 0; n < 60; ++n) {
            float x[8], y[8];
            random_eight(g, 16, 8, (mode & 8u) != 0, x, y);
            for (tier t : vvtest::all_tiers)
                for (layout l : vvtest::all_layouts) {
                    uint32_t raw[32];
                    read8(t, l, mode, dev.descriptor(), x, y, raw);
                    uint32_t first[16], second[16];
                    read4(t, l, mode, dev.descriptor(), x, y, first);
                    read4(t, l, mode, dev.descriptor(), x + 4, y + 4, second);
                    // 16-byte value k of each four-sample read and where the layout puts it.
                    for (int k = 0; k < 4; ++k) {
                        const int at_first = l == layout::plain ? 4 * k : 8 * k;
                        const int at_second = l == layout::plain ? 16 + 4 * k : 8 * k + 4;
                        lanes a{}, b{}, fa{}, fb{};
                        std::memcpy(a.u, raw + at_first, 16);
                        std::memcpy(b.u, raw + at_second, 16);
                        std::memcpy(fa.u, first + 4 * k, 16);
                        std::memcpy(fb.u, second + 4 * k, 16);
                        EXPECT_TRUE(same(a, fa)) << where(t, l, mode) << " value " << k << " of samples 0-3: " << show(a)
                                                 << " vs " << show(fa);
                        EXPECT_TRUE(same(b, fb)) << where(t, l, mode) << " value " << k << " of samples 4-7: " << show(b)
                                                 << " vs " << show(fb);
                    }
                    for (int i = 0; i < 8; ++i) {
                        const int h = i / 4;
                        const ref::result model = model_lane(img, mode, x + 4 * h, y + 4 * h, i % 4);
                        EXPECT_TRUE(agrees(model, sample_of(l, raw, i), is_linear(mode)))
                            << where(t, l, mode) << " sample " << i << " at (" << x[i] << ", " << y[i] << "): " << show(sample_of(l, raw, i)) << " model " << show(lanes_of(model.value));
                        if (t == tier::sse3) record.push_back(canonical(sample_of(l, raw, i)));
                    }
                }
        }
    }
    std::string detail;
    EXPECT_NE(vvtest::cross_build_check("read8_2d_table", vvtest::as_bytes(record), &detail),
              vvtest::cross_build_outcome::different)
        << detail;
}

// Byte positions by hand: plain sample 5 at bytes 80-95; transposed R[5] at 20-23 and A[5] at
// 116-119. Samples 0-3 a run and 4-7 a gather: with `ones` = (2, 3, 4, 5) the transposed A[8]
// is (2, 3, 4, 5, 1, 1, 1, 1); each half decides its path alone.
TEST(Read8_2d, LayoutBytesAndPerHalfPathsByHand) {
    const ref::image img = counting(kind::image_2d, 16, 8);  // R = 1 + x + 10y
    const vvtest::test_image dev = device_image(kind::image_2d, img);
    const float ones[4] = {2.0f, 3.0f, 4.0f, 5.0f};
    const ones_descriptor marked(dev.descriptor(), ones);
    const float x[8] = {1.5f, 2.5f, 3.5f, 4.5f, 9.5f, 5.5f, 12.5f, 7.5f};
    const float y[8] = {2.5f, 2.5f, 2.5f, 2.5f, 2.5f, 2.5f, 2.5f, 2.5f};
    for (unsigned mode : {0u, 1u, 2u, 16u, 17u, 18u})
        for (tier t : vvtest::all_tiers) {
            uint32_t plain[32], transposed[32];
            read8(t, layout::plain, mode, marked.descriptor(), x, y, plain);
            read8(t, layout::transposed, mode, marked.descriptor(), x, y, transposed);
            float p[32], q[32];
            std::memcpy(p, plain, 128);
            std::memcpy(q, transposed, 128);
            EXPECT_EQ(p[20], 26.0f) << where(t, layout::plain, mode);   // bytes 80-83: R of pixel (5, 2)
            EXPECT_EQ(p[21], -26.0f) << where(t, layout::plain, mode);
            EXPECT_EQ(plain[22], 0u) << where(t, layout::plain, mode);
            EXPECT_EQ(p[23], 1.0f) << where(t, layout::plain, mode);    // bytes 92-95
            EXPECT_EQ(q[5], 26.0f) << where(t, layout::transposed, mode);  // bytes 20-23
            EXPECT_EQ(q[13], -26.0f) << where(t, layout::transposed, mode);
            const float want_a[8] = {2, 3, 4, 5, 1, 1, 1, 1};
            for (int i = 0; i < 8; ++i) {
                EXPECT_EQ(transposed[16 + i], 0u) << where(t, layout::transposed, mode) << " B " << i;
                EXPECT_EQ(q[24 + i], want_a[i]) << where(t, layout::transposed, mode) << " A " << i;  // A[5]: bytes 116-119
            }
        }
}

// Nearest clamp: lanes 4-7 outside give four border samples; one outside lane in the second
// half leaves the first half's run (alpha from `ones`) alone.
TEST(Read8_2d, HalvesAreIndependentUnderClamp) {
    const ref::image img = counting(kind::image_2d, 16, 8);
    const vvtest::test_image dev = device_image(kind::image_2d, img);
    const float ones[4] = {2.0f, 3.0f, 4.0f, 5.0f};
    const ones_descriptor marked(dev.descriptor(), ones);
    const float y[8] = {2.5f, 2.5f, 2.5f, 2.5f, 2.5f, 2.5f, 2.5f, 2.5f};
    const float outside_x[8] = {1.5f, 2.5f, 3.5f, 4.5f, -1.0f, 16.0f, nan_f, -inf_f};
    const float one_out_x[8] = {1.5f, 2.5f, 3.5f, 4.5f, 5.5f, 17.0f, 7.5f, 8.5f};
    for (unsigned mode : {1u, 9u}) {
        const float scale = mode == 9u ? 1.0f / 16.0f : 1.0f, yscale = mode == 9u ? 1.0f / 8.0f : 1.0f;
        float xa[8], xb[8], ys[8];
        for (int i = 0; i < 8; ++i) {
            xa[i] = outside_x[i] * scale;
            xb[i] = one_out_x[i] * scale;
            ys[i] = y[i] * yscale;
        }
        for (tier t : vvtest::all_tiers) {
            uint32_t raw[32];
            read8(t, layout::plain, mode, marked.descriptor(), xa, ys, raw);
            for (int i = 4; i < 8; ++i)
                for (int c = 0; c < 4; ++c) EXPECT_EQ(sample_of(layout::plain, raw, i).u[c], 0u) << where(t, layout::plain, mode);
            EXPECT_EQ(sample_of(layout::plain, raw, 0).f(0), 22.0f);
            read8(t, layout::transposed, mode, marked.descriptor(), xb, ys, raw);
            const float want_a[8] = {2, 3, 4, 5, 1, 0, 1, 1};
            for (int i = 0; i < 8; ++i)
                EXPECT_EQ(sample_of(layout::transposed, raw, i).f(3), want_a[i]) << where(t, layout::transposed, mode) << " " << i;
            EXPECT_EQ(sample_of(layout::transposed, raw, 5).u[0], 0u);
        }
    }
}

}  // namespace
