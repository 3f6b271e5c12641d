// Shared by the span read tests: calling a span read through its table slot (convention-checking
// stub, destination with canaries after the last whole group), the positions the samples are
// taken at, and the comparison with the reference model.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "host/library.hpp"
#include "host/model_image.hpp"
#include "host/span_calls.hpp"
#include "host/test_image.hpp"
#include "reference/model.hpp"

namespace spantest {

using vvtest::layout;
using vvtest::tier;

constexpr unsigned plain_block = 513;
constexpr unsigned transposed_block = 2563;

// The sixteen samplers of the span block.
constexpr std::array<unsigned, 16> span_modes{0x00, 0x01, 0x02, 0x08, 0x09, 0x0A, 0x0B, 0x0C,
                                              0x10, 0x11, 0x12, 0x18, 0x19, 0x1A, 0x1B, 0x1C};
constexpr unsigned nearest_border_unnormalized = 0x01, nearest_border_normalized = 0x09;
constexpr unsigned linear_border = 0x11, linear_edge = 0x12;

inline bool is_normalized(unsigned mode) { return (mode & 8) != 0; }
inline unsigned address_of_mode(unsigned mode) { return mode & 7; }

inline const vvtest::loaded_library& lib() { return vvtest::loaded_library::get(); }

inline velvane::table_entry span_entry(tier t, layout l, unsigned mode) {
    return lib().entry(t, l, (l == layout::plain ? plain_block : transposed_block) + mode);
}

struct span_call {
    float origin[4] = {0, 0, 0, 0};
    float step[4] = {0, 0, 0, 0};
    int32_t start = 0;
    uintptr_t count = 0;

    span_call() = default;
    span_call(float ox, float oy, float sx, float sy, int32_t s, uintptr_t n)
        : origin{ox, oy, 0, 0}, step{sx, sy, 0, 0}, start(s), count(n) {}
    uintptr_t groups() const { return (count + 3) >> 2; }
    std::string describe() const {
        std::ostringstream o;
        o.precision(9);
        o << "origin (" << origin[0] << ", " << origin[1] << ") step (" << step[0] << ", " << step[1]
          << ") start " << start << " count " << count;
        return o.str();
    }
};

constexpr uint32_t canary_bits = 0xA5A5A5A5u;
constexpr size_t canary_groups = 2;

struct alignas(16) quad {
    uint32_t u[4];
};

struct span_output {
    std::vector<ref::sample> samples;  // 4 * groups, in sample order
    vvtest::call_report report;
    uint32_t result = 0xFFFFFFFFu;
    bool canaries_intact = true;
};

// One call through the table slot, the destination followed by canary groups.
inline span_output run_span(tier t, layout l, unsigned mode, const velvane::image_descriptor* d,
                            const span_call& c) {
    const size_t groups = c.groups();
    const size_t total = groups + canary_groups;
    span_output out;
    out.samples.resize(4 * groups);
    const velvane::table_entry e = span_entry(t, l, mode);
    if (l == layout::plain) {
        std::vector<quad> dst(4 * total);
        for (auto& q : dst) q = {{canary_bits, canary_bits, canary_bits, canary_bits}};
        out.report = vvtest::call_read_span_plain(e, d, c.start, c.count, dst.data(), c.origin, c.step, &out.result);
        for (size_t j = 0; j < 4 * groups; ++j) std::memcpy(out.samples[j].lane, dst[j].u, 16);
        for (size_t j = 4 * groups; j < 4 * total; ++j)
            for (uint32_t v : dst[j].u) out.canaries_intact &= v == canary_bits;
    } else {
        std::array<std::vector<quad>, 4> ch;
        for (auto& a : ch) {
            a.resize(total);
            for (auto& q : a) q = {{canary_bits, canary_bits, canary_bits, canary_bits}};
        }
        auto f = [&](int i) { return reinterpret_cast<float*>(ch[i].data()); };
        out.report = vvtest::call_read_span_transposed(e, d, c.start, c.count, f(0), f(1), f(2), f(3), c.origin,
                                                       c.step, &out.result);
        for (size_t j = 0; j < 4 * groups; ++j)
            for (int k = 0; k < 4; ++k) out.samples[j].lane[k] = ch[k][j / 4].u[j % 4];
        for (auto& a : ch)
            for (size_t g = groups; g < total; ++g)
                for (uint32_t v : a[g].u) out.canaries_intact &= v == canary_bits;
    }
    return out;
}

// Where sample j of the call lies: origin + step * k, k = float(start + i) (wrapping sum) for
// the first group and 4.0 more per group in float arithmetic.
struct position {
    float x, y;
};
inline std::vector<position> span_positions(const span_call& c) {
    std::vector<position> p(4 * c.groups());
    float k[4];
    for (int i = 0; i < 4; ++i) k[i] = float(int32_t(uint32_t(c.start) + uint32_t(i)));
    for (size_t g = 0; g < c.groups(); ++g) {
        for (int i = 0; i < 4; ++i) {
            volatile float px = c.step[0] * k[i];
            volatile float py = c.step[1] * k[i];
            p[4 * g + i] = {c.origin[0] + px, c.origin[1] + py};
            k[i] = k[i] + 4.0f;
        }
    }
    return p;
}

// The library's sample agrees with the model's: any bits where the model is undefined, a NaN
// where the model has one, else equal as numbers (a zero may come back with the other sign where
// one read blends a collapsed axis and the other skips it).
inline bool same_sample(const ref::result& model, const ref::sample& got) {
    if (!model.defined) return true;
    for (int k = 0; k < 4; ++k) {
        const uint32_t m = model.value.lane[k], g = got.lane[k];
        if (ref::is_nan(ref::float_of(m))) {
            if (!ref::is_nan(ref::float_of(g))) return false;
        } else if (m != g && !((m | g) << 1 == 0)) {
            return false;
        }
    }
    return true;
}

inline std::string sample_text(const ref::sample& s) {
    std::ostringstream o;
    o.precision(9);
    o << "(" << s.f(0) << ", " << s.f(1) << ", " << s.f(2) << ", " << s.f(3) << ")";
    return o.str();
}

inline std::string where(tier t, layout l, unsigned mode) {
    std::ostringstream o;
    o << vvtest::tier_tag(t) << " " << vvtest::layout_name(l) << " mode 0x" << std::hex << mode;
    return o.str();
}

// The bilinear clamp-to-border span is all zeros, the extra samples of the last group
// included, when its requested samples lie wholly outside on x or on y: the first and last
// requested positions both at -0.5 or below, or both at extent + 0.5 or beyond.
inline bool wholly_outside(const span_call& c, const ref::image& img) {
    const float n = float(int32_t(uint32_t(c.start) + uint32_t(c.count) - 1u));
    for (int axis = 0; axis < 2; ++axis) {
        volatile float a = c.step[axis] * float(c.start), b = c.step[axis] * n;
        const float first = c.origin[axis] + a, last = c.origin[axis] + b;
        const float hi = first > last ? first : last, lo = first < last ? first : last;
        if (hi <= -0.5f || img.extent(axis) <= lo - 0.5f) return true;
    }
    return false;
}

// Every sample, the extra ones of the last group included, against the model at its position;
// the call's convention, result and canaries too. Returns the number of mismatching samples.
inline size_t expect_model(tier t, layout l, unsigned mode, const vvtest::test_image& img, const ref::image& model,
                           const span_call& c) {
    const span_output out = run_span(t, l, mode, img.descriptor(), c);
    EXPECT_TRUE(out.report.clean()) << where(t, l, mode) << " " << c.describe() << ": " << out.report.describe();
    EXPECT_EQ(out.result, 0u) << where(t, l, mode) << " " << c.describe();
    EXPECT_TRUE(out.canaries_intact) << where(t, l, mode) << " " << c.describe() << ": stored past the last group";
    const std::vector<position> p = span_positions(c);
    const bool zeros = mode == linear_border && wholly_outside(c, model);
    size_t bad = 0;
    for (size_t j = 0; j < p.size(); ++j) {
        ref::result m = ref::read_2d_ff(model, mode, p[j].x, p[j].y);
        if (zeros) m = ref::result{true, ref::border_colour()};
        if (!same_sample(m, out.samples[j])) {
            if (++bad <= 3)
                ADD_FAILURE() << where(t, l, mode) << " " << c.describe() << ": sample " << j << " at ("
                              << p[j].x << ", " << p[j].y << ") is " << sample_text(out.samples[j])
                              << ", model " << sample_text(m.value);
        }
    }
    return bad;
}

// Pixels with no zero channel, distinct everywhere: R = 1 + x + 64 y, G = -(R + 0.5).
inline vvtest::test_image counting_image(int w, int h, vvtest::placement where = vvtest::placement::flush_back) {
    return vvtest::test_image(vvtest::image_shape::two_d(w, h).placed(where), [](int x, int y, int) {
        const float r = float(1 + x + 64 * y);
        return velvane::pixel{r, -(r + 0.5f)};
    });
}

}  // namespace spantest
