// Shared by the filtered-read tests: calls through the table slots, images built from reference
// model images, images whose only readable pixels are a chosen set, and sample comparisons.
#pragma once

#include "host/call.hpp"
#include "host/cross_build.hpp"
#include "host/library.hpp"
#include "host/test_image.hpp"
#include "reference/model.hpp"

#include <gtest/gtest.h>
#include <immintrin.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace ftest {

using velvane::image_descriptor;
using vvtest::tier;

constexpr float nan_f = std::numeric_limits<float>::quiet_NaN();
constexpr float inf_f = std::numeric_limits<float>::infinity();

// Linear samplers: slot of each, in the order of a sampler block.
constexpr unsigned linear_slots[] = {16, 17, 18, 24, 25, 26, 27, 28};
constexpr unsigned slot_none = 16, slot_clamp = 17, slot_edge = 18;
constexpr unsigned slot_none_n = 24, slot_clamp_n = 25, slot_edge_n = 26, slot_repeat_n = 27,
                   slot_mirrored_n = 28;

// ---- faults ------------------------------------------------------------------------------

// A read outside the memory a kernel may touch faults; the handler names the call that did it
// before the process dies, so the failing test says which kernel and coordinate.
inline char fault_context[256] = "no call in progress";

inline void fault_handler(int) {
    const char prefix[] = "\nfault (read outside the permitted memory) during: ";
    ssize_t ignored = write(2, prefix, sizeof prefix - 1);
    ignored = write(2, fault_context, strlen(fault_context));
    ignored = write(2, "\n", 1);
    (void)ignored;
    _exit(86);
}

inline void install_fault_reporter() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    struct sigaction sa {};
    sa.sa_handler = fault_handler;
    sigaction(SIGSEGV, &sa, nullptr);
    sigaction(SIGBUS, &sa, nullptr);
}

// ---- samples -----------------------------------------------------------------------------

struct lanes {
    uint32_t u[4];
    float f(int i) const { return ref::float_of(u[i]); }
};

inline lanes lanes_of(float r, float g, float b, float a) {
    return {{ref::bits_of(r), ref::bits_of(g), ref::bits_of(b), ref::bits_of(a)}};
}
inline lanes lanes_of(const ref::sample& s) { return {{s.lane[0], s.lane[1], s.lane[2], s.lane[3]}}; }

// Bit-identical, except that any NaN equals any NaN (which NaN comes out where NaNs meet is
// not fixed).
inline bool same(const lanes& a, const lanes& b) {
    for (int i = 0; i < 4; ++i) {
        if (ref::is_nan(a.f(i)) && ref::is_nan(b.f(i))) continue;
        if (a.u[i] != b.u[i]) return false;
    }
    return true;
}

inline std::string show(const lanes& s) {
    char text[160];
    snprintf(text, sizeof text, "(%.9g, %.9g, %.9g, %.9g) [%08X %08X %08X %08X]", s.f(0), s.f(1), s.f(2), s.f(3),
             s.u[0], s.u[1], s.u[2], s.u[3]);
    return text;
}

inline std::string show_coord(const float c[4]) {
    char text[96];
    snprintf(text, sizeof text, "(%.9g, %.9g, %.9g, %.9g)", c[0], c[1], c[2], c[3]);
    return text;
}

// NaNs folded to one pattern, for records compared across builds.
inline lanes canonical(lanes s) {
    for (auto& v : s.u)
        if (ref::is_nan(ref::float_of(v))) v = 0x7FC00000u;
    return s;
}

// ---- calls -------------------------------------------------------------------------------

inline const vvtest::loaded_library& library() { return vvtest::loaded_library::get(); }

inline velvane::table_entry slot_entry(tier t, unsigned index) {
    return library().entry(t, vvtest::layout::transposed, index);
}

// One call through table entry `index` with the convention-checking stub.
inline lanes read1(tier t, unsigned index, const image_descriptor* d, const float c[4]) {
    install_fault_reporter();
    snprintf(fault_context, sizeof fault_context, "entry %u of %s, coordinate (%.9g, %.9g, %.9g, %.9g)", index,
             vvtest::table_name(t, vvtest::layout::transposed).c_str(), c[0], c[1], c[2], c[3]);
    lanes out{};
    const vvtest::call_report report = vvtest::call_read1(slot_entry(t, index), d, c, out.u);
    EXPECT_TRUE(report.clean()) << fault_context << ": " << report.describe();
    return out;
}

// ---- images ------------------------------------------------------------------------------

enum class kind { image_1d, image_2d, image_3d, array_1d, array_2d };

inline bool has_layers(kind k) { return k == kind::array_1d || k == kind::array_2d; }
inline bool has_slices(kind k) { return k == kind::image_3d || has_layers(k); }
inline bool is_1d(kind k) { return k == kind::image_1d || k == kind::array_1d; }

// R = 1 + x + 10y + 100z, G = -R: the fixture of the worked examples.
inline ref::image counting(kind k, int w, int h = 1, int d = 1) {
    ref::image img = ref::make_counting_image(w, is_1d(k) ? 1 : h, has_slices(k) ? d : 1);
    img.zero_row_pitch = is_1d(k);
    return img;
}

inline vvtest::image_shape shape_of(kind k, const ref::image& img, vvtest::placement where) {
    vvtest::image_shape s;
    switch (k) {
    case kind::image_1d: s = vvtest::image_shape::one_d(img.width); break;
    case kind::image_2d: s = vvtest::image_shape::two_d(img.width, img.height); break;
    case kind::image_3d: s = vvtest::image_shape::three_d(img.width, img.height, img.depth); break;
    case kind::array_1d: s = vvtest::image_shape::one_d_array(img.width, img.depth); break;
    case kind::array_2d: s = vvtest::image_shape::two_d_array(img.width, img.height, img.depth); break;
    }
    return s.placed(where);
}

// The model's image in guarded memory, with garbage in every descriptor lane the kind leaves
// unused (and, in the 32-bit build, in the high words of the pitches). A row pitch of 0 is the
// image's own, rows packed.
inline vvtest::test_image device_image(kind k, const ref::image& img,
                                       vvtest::placement where = vvtest::placement::flush_back,
                                       uint64_t row_pitch = 0) {
    vvtest::image_shape shape = shape_of(k, img, where);
    if (row_pitch) shape = shape.with_row_pitch(row_pitch);
    vvtest::test_image t = vvtest::test_image::from_bits(shape, [&](int x, int y, int z) {
        const velvane::pixel& p = img.at(x, y, z);
        return vvtest::pixel_bits{ref::bits_of(p.r), ref::bits_of(p.g)};
    });
    t.set_lane3(0x5A5A5A5A, 0x7FC01234u);
    if (!has_slices(k)) {
        t.set_lane2(-7, 0xFFC00BADu);
        t.set_descriptor_slice_pitch(0xBAD0BAD8u);
    }
#if defined(__i386__)
    t.set_pitch_high_words(0xA5A5A5A5u);
#endif
    return t;
}

// An image of which only some rows can be read, each row alone between unreadable pages, and
// within those rows either column `lo` follows an unreadable page (guard_before) or column `hi`
// precedes one. A kernel touching any other row, a column before lo or a column after hi faults.
class row_window {
public:
    row_window(kind k, const ref::image& img, const std::set<std::pair<int, int>>& rows, int lo, int hi,
               bool guard_before)
        : page_(size_t(sysconf(_SC_PAGESIZE))) {
        const int slot_rows = is_1d(k) ? 1 : img.height;
        const size_t slots = size_t(slot_rows) * size_t(img.depth);
        map_bytes_ = (2 * slots + 1) * page_;
        map_ = static_cast<uint8_t*>(mmap(nullptr, map_bytes_, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
        if (map_ == MAP_FAILED) throw std::runtime_error("mmap");
        const size_t pitch = 2 * page_;
        // Column lo at the start of its row's page, or column hi at the end of it.
        const intptr_t column_shift = guard_before ? -intptr_t(8 * lo) : intptr_t(page_) - intptr_t(8 * (hi + 1));
        uint8_t* base = map_ + page_ + column_shift;
        for (const auto& row : rows) {
            const int y = is_1d(k) ? 0 : row.first, z = row.second;
            const size_t slot = size_t(z) * size_t(slot_rows) + size_t(y);
            uint8_t* page = map_ + page_ * (1 + 2 * slot);
            mprotect(page, page_, PROT_READ | PROT_WRITE);
            for (int x = 0; x < img.width; ++x) {
                uint8_t* p = base + slot * pitch + 8 * size_t(x);
                if (p >= page && p + 8 <= page + page_) std::memcpy(p, &img.at(x, is_1d(k) ? 0 : y, z), 8);
            }
            mprotect(page, page_, PROT_READ);
        }
        velvane::fill_constant_blocks(block_a_, block_b_);
        descriptor_.max_index[0] = img.width - 1;
        descriptor_.max_index[1] = img.height - 1;
        descriptor_.max_index[2] = has_slices(k) ? img.depth - 1 : -7;
        descriptor_.max_index[3] = 0x5A5A5A5A;
        descriptor_.extent[0] = float(img.width);
        descriptor_.extent[1] = float(img.height);
        descriptor_.extent[2] = has_slices(k) ? float(img.depth) : nan_f;
        descriptor_.extent[3] = nan_f;
        descriptor_.row_pitch = is_1d(k) ? 0 : pitch;
        descriptor_.slice_pitch = has_slices(k) ? pitch * size_t(slot_rows) : 0xBAD0BAD8u;
        descriptor_.pixel_base = base;
        descriptor_.constant_block_a = &block_a_;
        descriptor_.constant_block_b = &block_b_;
    }
    ~row_window() { munmap(map_, map_bytes_); }
    row_window(const row_window&) = delete;
    row_window& operator=(const row_window&) = delete;

    const image_descriptor* descriptor() const { return &descriptor_; }

private:
    size_t page_;
    uint8_t* map_ = nullptr;
    size_t map_bytes_ = 0;
    alignas(16) velvane::constant_block_a block_a_;
    alignas(16) velvane::constant_block_b block_b_;
    velvane::image_descriptor descriptor_{};
};

using pixel_list = std::vector<std::array<int, 3>>;  // (x, y, z or layer)

// Two images whose only readable pixels are the rows of `pixels` between their lowest and
// highest column: `before` with a guard before the lowest column, `after` after the highest. An
// empty list leaves no pixel readable.
class pixel_windows {
public:
    pixel_windows(kind k, const ref::image& img, const pixel_list& pixels)
        : pixel_windows(k, img, rows_of(pixels)) {}

    const row_window before, after;

private:
    struct rows_and_columns {
        std::set<std::pair<int, int>> rows;
        int lo = 0, hi = 0;
    };
    static rows_and_columns rows_of(const pixel_list& pixels) {
        rows_and_columns r;
        for (size_t n = 0; n < pixels.size(); ++n) {
            r.rows.insert({pixels[n][1], pixels[n][2]});
            r.lo = n == 0 ? pixels[n][0] : std::min(r.lo, pixels[n][0]);
            r.hi = n == 0 ? pixels[n][0] : std::max(r.hi, pixels[n][0]);
        }
        return r;
    }
    pixel_windows(kind k, const ref::image& img, const rows_and_columns& r)
        : before(k, img, r.rows, r.lo, r.hi, true), after(k, img, r.rows, r.lo, r.hi, false) {}
};

// Reads through `index` on both images of pixel_windows; both samples must agree, and the one
// returned is theirs.
inline lanes read_only_these(tier t, unsigned index, kind k, const ref::image& img, const pixel_list& pixels,
                             const float c[4]) {
    const pixel_windows w(k, img, pixels);
    const lanes a = read1(t, index, w.before.descriptor(), c);
    const lanes b = read1(t, index, w.after.descriptor(), c);
    EXPECT_TRUE(same(a, b)) << "entry " << index << " at " << show_coord(c) << ": " << show(a) << " vs " << show(b);
    return a;
}

// The pixels the model fetched since its log was cleared.
inline pixel_list fetched(const ref::image& img) {
    pixel_list out;
    for (const auto& f : img.log) out.push_back({f.x, f.y, f.z});
    return out;
}

// ---- model -------------------------------------------------------------------------------

inline unsigned block_of(kind k) {
    switch (k) {
    case kind::image_1d: return velvane::transposed_entry::read_1d_ff;
    case kind::image_2d: return velvane::transposed_entry::read_2d_ff;
    case kind::image_3d: return velvane::transposed_entry::read_3d_ff;
    case kind::array_1d: return velvane::transposed_entry::read_1d_arr_ff;
    case kind::array_2d: return velvane::transposed_entry::read_2d_arr_ff;
    }
    return 0;
}

// The model's read for what stands in slot `slot` of the block of kind k: blocks 0 and 1792
// hold their own 1D kernels in the clamp slots and the 2D (2D-array) kernels elsewhere.
inline ref::result model_read(kind k, unsigned slot, const ref::image& img, const float c[4]) {
    const bool clamp_slot = (slot & 7u) == velvane::clamp;
    const bool normalized = (slot & 8u) != 0;
    img.clear_log();
    switch (k) {
    case kind::image_1d:
        return clamp_slot ? ref::read_1d_ff_linear_clamp(img, normalized, c[0], c[1]) : ref::read_2d_ff(img, slot, c[0], c[1]);
    case kind::image_2d: return ref::read_2d_ff(img, slot, c[0], c[1]);
    case kind::image_3d: return ref::read_3d_ff(img, slot, c[0], c[1], c[2]);
    case kind::array_1d:
        return clamp_slot ? ref::read_1d_arr_ff_linear_clamp(img, normalized, c[0], c[1], c[2])
                          : ref::read_2d_arr_ff(img, slot, c[0], c[1], c[2]);
    case kind::array_2d: return ref::read_2d_arr_ff(img, slot, c[0], c[1], c[2]);
    }
    return {};
}

// ---- coordinates -------------------------------------------------------------------------

// A small generator (the tests need the same sequence in both builds).
struct lcg {
    uint32_t state;
    explicit lcg(uint32_t seed) : state(seed) {}
    uint32_t next() {
        state = state * 1664525u + 1013904223u;
        return state;
    }
    uint32_t below(uint32_t n) { return uint32_t((uint64_t(next()) * n) >> 32); }
};

// Coordinate lanes aimed at the arithmetic's limits, for an axis of `size` pixels: special
// values, arbitrary bits and magnitudes, and positions around both edges.
inline float hostile_value(lcg& g, float size) {
    static const float edges[] = {nan_f, -nan_f, inf_f, -inf_f, 3e9f, -3e9f, 1e30f, -1e30f, 3.4e38f, -3.4e38f,
                                  2147483648.0f, -2147483648.0f, 2147483520.0f, -2147483520.0f, 4294967296.0f,
                                  8388608.0f, 8388607.5f, -8388608.5f, 16777217.0f, 1e-45f, -1e-45f, -0.0f, 0.0f,
                                  -0.5f, -1.0f, -1.5f, -0.75f, 0.25f, 0.49999997f, 0.5f, 1.0f, 1.0000001f,
                                  0.99999994f};
    switch (g.below(6)) {
    case 0: return edges[g.below(sizeof edges / sizeof edges[0])];
    case 1: return ref::float_of(g.next());                              // any bits
    case 2: return float(int32_t(g.next())) / float(1u << g.below(31));  // any magnitude
    case 3: return size + float(int(g.below(64)) - 32) / 8.0f;           // around the far edge
    case 4: return float(int(g.below(64)) - 32) / 8.0f;                  // around the near edge
    default: return (float(g.below(4096)) / 4096.0f) * 1.5f - 0.25f;     // normalized range
    }
}

// One coordinate lane for an axis of `size` pixels: mostly in and around the image in steps of
// 1/16 pixel (centres, edges, halves), sometimes a value from the list of specials.
inline float axis_value(lcg& g, float size, bool normalized, bool allow_specials) {
    static const float specials[] = {0.0f,   -0.0f,  0.5f,    1.0f,     -0.5f,    -1.0f,    -1e-30f, -1e-10f,
                                     1e-10f, nan_f,  inf_f,   -inf_f,   3e9f,     -3e9f,    1e30f,   -1e30f,
                                     8388608.0f, -8388608.5f, 2147483648.0f, -2147483648.0f, 16777216.0f,
                                     -0.0625f, 1.0000001f, 0.99999994f};
    const uint32_t pick = g.below(16);
    if (allow_specials && pick == 0) return specials[g.below(sizeof specials / sizeof specials[0])];
    const float sixteenths = float(int(g.below(uint32_t(size * 16 + 64))) - 32) / 16.0f;
    return normalized ? sixteenths / size : sixteenths;
}

}  // namespace ftest
