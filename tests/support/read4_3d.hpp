// Shared by the four-sample 3D read tests: calls through the plain and transposed table slots
// with the convention-checking stub, per-sample views of both layouts, test images and
// coordinate generators.
#pragma once

#include "support/filtered_reads.hpp"
#include "host/read4_calls.hpp"

namespace r43 {

using ftest::inf_f;
using ftest::lanes;
using ftest::lanes_of;
using ftest::lcg;
using ftest::nan_f;
using velvane::image_descriptor;
using vvtest::tier;

// The 16 valid sampler modes of a float-coordinate block.
constexpr unsigned modes[] = {0x00, 0x01, 0x02, 0x08, 0x09, 0x0A, 0x0B, 0x0C,
                              0x10, 0x11, 0x12, 0x18, 0x19, 0x1A, 0x1B, 0x1C};

inline unsigned block_start(vvtest::layout l) {
    return l == vvtest::layout::plain ? velvane::plain_entry::read4_3d_ff : velvane::transposed_entry::read4_3d_ff;
}

inline std::string table_of(tier t, vvtest::layout l) { return vvtest::table_name(t, l); }

// The kernel a valid mode's slot holds, written out from the naming rule; empty for the trap slots.
inline std::string kernel_name(tier t, vvtest::layout l, unsigned mode) {
    bool valid = false;
    for (unsigned m : modes) valid = valid || m == mode;
    if (!valid) return "";
    static const char* const address[] = {"clamp_none", "clamp", "clamp_edge", "clamp_repeat",
                                          "clamp_mirrored_repeat"};
    std::string name = "__read4_3d_ff_";
    name += (mode & 8u) ? "normalized_" : "unnormalized_";
    name += (mode & 16u) ? "linear_" : "nearest_";
    name += address[mode & 7u];
    if (l == vvtest::layout::transposed) name += "_transposed";
    return name + "_velvane_" + vvtest::tier_tag(t);
}

// Coordinates of one call: lane i of each vector for sample i.
struct coords4 {
    float x[4], y[4], z[4];
};

inline coords4 same_in_every_lane(float x, float y, float z) {
    return {{x, x, x, x}, {y, y, y, y}, {z, z, z, z}};
}

inline std::string show(const coords4& c, int lane) {
    char text[96];
    snprintf(text, sizeof text, "(%.9g, %.9g, %.9g)", c.x[lane], c.y[lane], c.z[lane]);
    return text;
}

// Four samples, s[i] for sample i, whichever layout they came in.
struct four_lanes {
    lanes s[4];
};

// One call through slot `index` of the table of (t, l), checked against the convention; the
// results in the layout's own order (plain: samples; transposed: channels R, G, B, A).
inline four_lanes call_slot(tier t, vvtest::layout l, unsigned index, const image_descriptor* d, const coords4& c) {
    ftest::install_fault_reporter();
    snprintf(ftest::fault_context, sizeof ftest::fault_context,
             "entry %u of %s, lanes x (%.9g %.9g %.9g %.9g) y (%.9g %.9g %.9g %.9g) z (%.9g %.9g %.9g %.9g)", index,
             table_of(t, l).c_str(), c.x[0], c.x[1], c.x[2], c.x[3], c.y[0], c.y[1], c.y[2], c.y[3], c.z[0], c.z[1],
             c.z[2], c.z[3]);
    alignas(16) float coord[3][4];
    for (int i = 0; i < 4; ++i) {
        coord[0][i] = c.x[i];
        coord[1][i] = c.y[i];
        coord[2][i] = c.z[i];
    }
    four_lanes out{};
    const bool avx = t == tier::avx10;
    const vvtest::call_report report =
        vvtest::call_read4(ftest::library().entry(t, l, index), avx, d, coord, 3, out.s);
    EXPECT_TRUE(report.clean()) << ftest::fault_context << ": " << report.describe();
    return out;
}

inline four_lanes transposed_to_samples(const four_lanes& channels) {
    four_lanes out{};
    for (int i = 0; i < 4; ++i)
        for (int ch = 0; ch < 4; ++ch) out.s[i].u[ch] = channels.s[ch].u[i];
    return out;
}

// Both layouts of one tier: the transposed results must be the plain ones transposed, bit for
// bit (NaN payloads aside). Returns the samples.
inline four_lanes read4_layouts(tier t, unsigned mode, const image_descriptor* d, const coords4& c) {
    const four_lanes plain = call_slot(t, vvtest::layout::plain, block_start(vvtest::layout::plain) + mode, d, c);
    const four_lanes transposed = transposed_to_samples(
        call_slot(t, vvtest::layout::transposed, block_start(vvtest::layout::transposed) + mode, d, c));
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(ftest::same(plain.s[i], transposed.s[i]))
            << vvtest::tier_tag(t) << " mode " << mode << " sample " << i << " at " << show(c, i) << ": plain "
            << ftest::show(plain.s[i]) << ", transposed " << ftest::show(transposed.s[i]);
    return plain;
}
inline four_lanes read4_all(tier t, unsigned mode, const image_descriptor* d, const coords4& c) {
    return read4_layouts(t, mode, d, c);
}

// All three tiers and both layouts; they must agree bit for bit (NaN payloads aside).
inline four_lanes read4_checked(unsigned mode, const image_descriptor* d, const coords4& c) {
    const four_lanes first = read4_layouts(tier::sse3, mode, d, c);
    for (tier t : {tier::sse41, tier::avx10}) {
        const four_lanes other = read4_layouts(t, mode, d, c);
        for (int i = 0; i < 4; ++i)
            EXPECT_TRUE(ftest::same(first.s[i], other.s[i]))
                << vvtest::tier_tag(t) << " mode " << mode << " sample " << i << " at " << show(c, i) << ": "
                << ftest::show(other.s[i]) << ", SSE3 " << ftest::show(first.s[i]);
    }
    return first;
}

// read4_checked on both images of ftest::pixel_windows (only the rows of `pixels` readable);
// both must agree.
inline four_lanes read4_only_these(unsigned mode, const ref::image& img, const ftest::pixel_list& pixels,
                                   const coords4& c) {
    const ftest::pixel_windows w(ftest::kind::image_3d, img, pixels);
    const four_lanes a = read4_checked(mode, w.before.descriptor(), c);
    const four_lanes b = read4_checked(mode, w.after.descriptor(), c);
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(ftest::same(a.s[i], b.s[i])) << "mode " << mode << " sample " << i << " at " << show(c, i);
    return a;
}

// A four-sample result against the single-sample model's: the same bits (any NaN for a NaN),
// except that where the model skipped a collapsed axis and passed a -0.0 on, the blend of that
// axis gives +0.0. Nothing else may differ.
inline bool same_number(const lanes& got, const lanes& model) {
    for (int i = 0; i < 4; ++i) {
        if (ref::is_nan(got.f(i)) && ref::is_nan(model.f(i))) continue;
        if (got.u[i] == model.u[i]) continue;
        if (model.u[i] == 0x80000000u && got.u[i] == 0u) continue;
        return false;
    }
    return true;
}

// ---- images ----------------------------------------------------------------------------------

inline lanes pixel_sample(const ref::image& img, int x, int y, int z) {
    const velvane::pixel& p = img.at(x, y, z);
    return lanes{{ref::bits_of(p.r), ref::bits_of(p.g), 0u, ref::bits_of(1.0f)}};
}

// R = 100z + 10y + x, G = R + 0.5.
inline ref::image decimal_image(int w, int h, int d) {
    ref::image img(w, h, d);
    for (int z = 0; z < d; ++z)
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const float r = float(100 * z + 10 * y + x);
                img.at(x, y, z) = {r, r + 0.5f};
            }
    return img;
}

// Varied finite values with -0.0 and +0.0 in some pixels' channels: the zeros whose sign the
// trilinear kernels may change where they blend an axis the single-sample read skips.
inline ref::image signed_zero_image(int w, int h, int d) {
    ref::image img(w, h, d);
    for (int z = 0; z < d; ++z)
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const int k = x + 3 * y + 7 * z;
                const float r = k % 4 == 1 ? -0.0f : float(k * 37 % 23) - 11.25f;
                const float g = k % 5 == 2 ? 0.0f : (k % 5 == 3 ? -0.0f : 1.0f / float(k + 1));
                img.at(x, y, z) = {r, g};
            }
    return img;
}

// ---- coordinates -----------------------------------------------------------------------------

// One coordinate lane inside the contract of `mode` for an axis of `size` pixels: positions in
// and around the image in sixteenths of a pixel, sometimes a special value the mode accepts.
inline float contract_value(lcg& g, unsigned mode, float size) {
    const unsigned am = mode & 7u;
    const bool linear = mode & 16u, normalized = mode & 8u;
    if (am == velvane::clamp_none && linear) {
        for (int attempt = 0; attempt < 8; ++attempt) {
            const float u = 0.5f + float(g.below(uint32_t((size - 1) * 16) + 1)) / 16.0f;
            const float c = normalized ? u / size : u;
            const float back = normalized ? c * size : c;
            if (back >= 0.5f && back <= size - 0.5f) return c;
        }
        return normalized ? 0.5f : size * 0.5f;
    }
    static const float finite[] = {0.0f, -0.0f, 1e-30f, -1e-30f, 1e-45f, 0.49999997f, 3e9f, -3e9f, 1e30f,
                                   -1e30f, 8388608.5f, 2147483648.0f, -2147483648.0f, 16777217.0f, 1e38f};
    static const float non_finite[] = {nan_f, inf_f, -inf_f};
    if (g.below(8) == 0) {
        const bool any = am == velvane::clamp_edge || (am == velvane::clamp && !linear);
        if (any && g.below(2) == 0) return non_finite[g.below(3)];
        const float v = finite[g.below(sizeof finite / sizeof finite[0])];
        // A normalized product that overflows is an infinite position: NaN under trilinear
        // clamp, outside what the single-sample read agrees with.
        if (linear && normalized && !std::isfinite(v * size)) return 0.0f;
        if (am == velvane::clamp_none && v <= -1.0f * (normalized ? 1.0f / size : 1.0f)) return 0.0f;
        return v;
    }
    float u = float(int(g.below(uint32_t(size * 16 + 64))) - 32) / 16.0f;
    if (am == velvane::clamp_none && u <= -1.0f) u = -0.5f;
    return normalized ? u / size : u;
}

inline void contract_position(lcg& g, unsigned mode, const ref::image& img, coords4& c, int lane) {
    c.x[lane] = contract_value(g, mode, float(img.width));
    c.y[lane] = contract_value(g, mode, float(img.height));
    c.z[lane] = contract_value(g, mode, float(img.depth));
}

// Any value, for samplers that take every float: specials, arbitrary bits, huge magnitudes.
inline float wide_value(lcg& g, float size, bool normalized) {
    static const float specials[] = {nan_f,  -nan_f,  inf_f,          -inf_f,          3e9f,  -3e9f, 1e38f,
                                     -1e38f, -0.0f,   2147483648.0f,  -2147483648.0f,  -0.5f, 0.5f,  1e-45f};
    switch (g.below(5)) {
    case 0: return specials[g.below(sizeof specials / sizeof specials[0])];
    case 1: return ref::float_of(g.next());
    default: {
        const float u = float(int(g.below(uint32_t(size * 16 + 64))) - 32) / 16.0f;
        return normalized ? u / size : u;
    }
    }
}

// Pixel centres of four distinct pixels of a 4 x 4 x 4 image, lane 1 at pixel (1, 2, 1);
// normalized modes get them divided by 4 (exact).
inline coords4 inside_centres(unsigned mode, int size) {
    coords4 c{{0.5f, 1.5f, 2.5f, 3.5f}, {0.5f, 2.5f, 1.5f, 3.5f}, {3.5f, 1.5f, 0.5f, 2.5f}};
    if (mode & 8u)
        for (int i = 0; i < 4; ++i) {
            c.x[i] /= float(size);
            c.y[i] /= float(size);
            c.z[i] /= float(size);
        }
    return c;
}

}  // namespace r43
