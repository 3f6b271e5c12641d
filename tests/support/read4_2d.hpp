// Shared by the four- and eight-sample 2D read tests: calls through the table slots with the
// convention-checking stubs, results as four samples whatever the layout, the model's samples,
// and descriptors whose `ones` entry the test chooses.
#pragma once

#include "support/filtered_reads.hpp"
#include "host/read4_calls.hpp"

namespace r4test {

using namespace ftest;
using velvane::image_descriptor;
using vvtest::layout;

// Samplers as the header spells them.
using velvane::sampler_mode;
using velvane::clamp_none, velvane::clamp, velvane::clamp_edge, velvane::clamp_repeat,
    velvane::clamp_mirrored_repeat, velvane::filter_nearest, velvane::filter_linear;
constexpr bool unnormalized = false, normalized = true;

// Every valid sampler of the blocks: nearest, then linear; the repeat modes take normalized
// coordinates only.
constexpr unsigned modes[] = {
    sampler_mode(clamp_none, unnormalized, filter_nearest),
    sampler_mode(clamp, unnormalized, filter_nearest),
    sampler_mode(clamp_edge, unnormalized, filter_nearest),
    sampler_mode(clamp_none, normalized, filter_nearest),
    sampler_mode(clamp, normalized, filter_nearest),
    sampler_mode(clamp_edge, normalized, filter_nearest),
    sampler_mode(clamp_repeat, normalized, filter_nearest),
    sampler_mode(clamp_mirrored_repeat, normalized, filter_nearest),
    sampler_mode(clamp_none, unnormalized, filter_linear),
    sampler_mode(clamp, unnormalized, filter_linear),
    sampler_mode(clamp_edge, unnormalized, filter_linear),
    sampler_mode(clamp_none, normalized, filter_linear),
    sampler_mode(clamp, normalized, filter_linear),
    sampler_mode(clamp_edge, normalized, filter_linear),
    sampler_mode(clamp_repeat, normalized, filter_linear),
    sampler_mode(clamp_mirrored_repeat, normalized, filter_linear),
};

// The fields of a mode (address mode in bits 0-2, normalized coordinates in bit 3, filter in
// bits 4-5).
inline unsigned address_mode_of(unsigned mode) { return mode & 7u; }
inline bool is_normalized(unsigned mode) { return (mode & 8u) != 0; }
inline bool is_linear(unsigned mode) { return (mode >> 4 & 3u) == filter_linear; }
inline bool is_clamp(unsigned mode) { return address_mode_of(mode) == clamp; }

inline unsigned read4_block(layout l) {
    return l == layout::plain ? velvane::plain_entry::read4_2d_ff : velvane::transposed_entry::read4_2d_ff;
}
inline unsigned read8_block(layout l) {
    return l == layout::plain ? velvane::plain_entry::read8_2d_ff : velvane::transposed_entry::read8_2d_ff;
}

// A 2D image of the model's pixels for these tests; a row pitch of 0 packs the rows.
inline vvtest::test_image device_2d(const ref::image& img, uint64_t row_pitch = 0,
                                    vvtest::placement where = vvtest::placement::flush_back) {
    return device_image(kind::image_2d, img, where, row_pitch);
}

inline std::string where(tier t, layout l, unsigned mode) {
    return std::string(vvtest::tier_tag(t)) + " " + vvtest::layout_name(l) + " mode " + std::to_string(mode);
}

// Four samples, sample i in s[i], whichever layout the kernel returned.
struct four {
    lanes s[4];
};

// raw: the four 16-byte results as the kernel returned them (plain: samples; transposed:
// channels R, G, B, A).
inline four as_samples(layout l, const uint32_t raw[16]) {
    four out{};
    for (int i = 0; i < 4; ++i)
        for (int c = 0; c < 4; ++c) out.s[i].u[c] = l == layout::plain ? raw[4 * i + c] : raw[4 * c + i];
    return out;
}

// One call of the four-sample read of `mode` through its table slot; the convention is checked.
inline four read4(tier t, layout l, unsigned mode, const image_descriptor* d, const float x[4], const float y[4],
                  uint32_t raw_out[16] = nullptr) {
    install_fault_reporter();
    snprintf(fault_context, sizeof fault_context,
             "read4 %s, x (%.9g, %.9g, %.9g, %.9g), y (%.9g, %.9g, %.9g, %.9g)", where(t, l, mode).c_str(), x[0],
             x[1], x[2], x[3], y[0], y[1], y[2], y[3]);
    float coords[8];
    std::memcpy(coords, x, 16);
    std::memcpy(coords + 4, y, 16);
    uint32_t raw[16];
    const vvtest::call_report report = vvtest::call_read4(library().entry(t, l, read4_block(l) + mode),
                                                          t == tier::avx10, d, coords, 2, raw);
    EXPECT_TRUE(report.clean()) << fault_context << ": " << report.describe();
    if (raw_out) std::memcpy(raw_out, raw, sizeof raw);
    return as_samples(l, raw);
}

// The library's sample against the model's single-sample read. Where a four-sample read blends
// an axis that the single-sample read skips, a zero may come back with the other sign: linear
// samplers compare zeros as numbers.
inline bool agrees(const ref::result& model, const lanes& got, bool linear) {
    if (!model.defined) return true;
    for (int c = 0; c < 4; ++c) {
        const float m = model.f(c), g = got.f(c);
        if (ref::is_nan(m) && ref::is_nan(g)) continue;
        if (model.u(c) == got.u[c]) continue;
        if (linear && m == 0.0f && g == 0.0f) continue;
        return false;
    }
    return true;
}

// The model of lane i of a four-sample read: the single-sample read, except where the lane's
// weight on an axis is NaN (a NaN or infinite position under clamp) and the group blends that
// axis: the lane is then NaN in every channel, where the single-sample read may skip the blend
// (a collapsed axis, or a row whose corners are all border).
inline bool group_collapses(const ref::image& img, unsigned mode, const float c[4], int axis) {
    for (int i = 0; i < 4; ++i)
        if (!ref::filter_axis(c[i], img.extent(axis), img.max_index(axis), address_mode_of(mode), is_normalized(mode)).pair.collapsed)
            return false;
    return true;
}

inline ref::result model_lane(const ref::image& img, unsigned mode, const float x[4], const float y[4], int i) {
    ref::result r = ref::read_2d_ff(img, mode, x[i], y[i]);
    if (!is_linear(mode) || !r.defined) return r;
    const float* c[2] = {x, y};
    for (int axis = 0; axis < 2; ++axis) {
        const ref::filtered_axis a =
            ref::filter_axis(c[axis][i], img.extent(axis), img.max_index(axis), address_mode_of(mode), is_normalized(mode));
        if (ref::is_nan(a.t) && !group_collapses(img, mode, c[axis], axis)) {
            const float nan = std::numeric_limits<float>::quiet_NaN();
            r.value = ref::make_sample(nan, nan, nan, nan);
        }
    }
    return r;
}

// A copy of a descriptor whose constant block A has `ones` set to chosen values (and every
// other entry as the host filled it), to show which path served a transposed read.
class ones_descriptor {
public:
    ones_descriptor(const image_descriptor* base, const float ones[4]) : descriptor_(*base) {
        std::memcpy(&block_a_, base->constant_block_a, sizeof block_a_);
        for (int lane = 0; lane < 4; ++lane) block_a_.entry[velvane::constant_a_ones].f[lane] = ones[lane];
        descriptor_.constant_block_a = &block_a_;
    }
    ones_descriptor(const ones_descriptor&) = delete;
    ones_descriptor& operator=(const ones_descriptor&) = delete;
    const image_descriptor* descriptor() const { return &descriptor_; }
    // A host block whose lane_index is not (0, 1, 2, 3), for the memory-safety tests.
    void set_lane_index(const int32_t lanes_[4]) {
        for (int lane = 0; lane < 4; ++lane) block_a_.entry[velvane::constant_a_lane_index].i[lane] = lanes_[lane];
    }

private:
    alignas(16) velvane::constant_block_a block_a_;
    alignas(16) image_descriptor descriptor_;
};

// Canonical bytes of four samples for records compared across builds.
inline void append_record(std::vector<lanes>& out, const four& f) {
    for (const lanes& s : f.s) out.push_back(canonical(s));
}

}  // namespace r4test
