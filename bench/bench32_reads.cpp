// The 32-bit build's read bench: the read entries through their table slots beside the call
// forms they are measured against, ratios printed in one run. (No 32-bit Google Benchmark
// package exists, so this program times itself; it is built by the x86 preset only.)
//
//   taskset -c 9 build/x86/bench/bench32_reads [--rounds N] [substring ...]
//   VELVANE_BASELINE_LIBRARY=/other/tree/build/x86/src/libvelvane.so taskset -c 9 build/x86/bench/bench32_reads
//
// Every line is one case: its forms timed interleaved (each round runs every form once, the
// order rotating from round to round), each form's figure the fastest of the rounds, in ns per
// sample. The figure in parentheses after a form is the case's first form's time over that
// form's: above 1 that form is faster than the first. Before timing, every form's output is
// compared bit for bit with the first form's (the transposed layouts after transposing back); a
// case whose forms disagree is reported and not timed. The summary at the end gives, per section,
// tier and form, the range of those ratios over the cases. Substrings select cases by name.
//
// Cases (all through the table slots of this build's library, called as a host's compiled code
// calls them: bench/read_calls_i386.S):
//   read4_2d  four-sample 2D read, plain slot, beside the transposed slot and four single-sample
//             reads of the same sampler (the single filtered reads for the linear samplers);
//   read4_3d  the same for 3D;
//   read1_arr the filtered 2D array read, four per group;
//   read8_2d  eight-sample read beside two four-sample calls of the same sampler and layout;
//   span      span read beside the group loop of four-sample calls over the same positions:
//             bilinear row and stepped spans, nearest unit-step spans, group loops.
// With VELVANE_BASELINE_LIBRARY set, every slot form also runs through that library's slot.
#include <dlfcn.h>
#include <immintrin.h>
#include <time.h>
#include <velvane/velvane.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "bench_descriptor.hpp"
#include "host/library.hpp"

extern "C" {
#define VV_LOOP(name) void name(velvane::table_entry, const velvane::image_descriptor*, const float*, float*, size_t)
VV_LOOP(vvbench32_read1_calls_x4_sse);
VV_LOOP(vvbench32_read1_calls_x4_avx);
VV_LOOP(vvbench32_read4_2d_calls_sse);
VV_LOOP(vvbench32_read4_2d_calls_avx);
VV_LOOP(vvbench32_read4_3d_calls_sse);
VV_LOOP(vvbench32_read4_3d_calls_avx);
VV_LOOP(vvbench32_read8_calls_sse);
VV_LOOP(vvbench32_read8_calls_avx);
VV_LOOP(vvbench32_read4_pairs_plain_sse);
VV_LOOP(vvbench32_read4_pairs_transposed_sse);
VV_LOOP(vvbench32_read4_pairs_plain_avx);
VV_LOOP(vvbench32_read4_pairs_transposed_avx);
#undef VV_LOOP
#define VV_GROUP_LOOP(name) \
    void name(velvane::table_entry, const velvane::image_descriptor*, const float* setup, float* const* dst, size_t)
VV_GROUP_LOOP(vvbench32_group_calls_plain_sse);
VV_GROUP_LOOP(vvbench32_group_calls_transposed_sse);
VV_GROUP_LOOP(vvbench32_group_calls_plain_avx);
VV_GROUP_LOOP(vvbench32_group_calls_transposed_avx);
#undef VV_GROUP_LOOP
}

namespace {

using vvtest::layout;
using vvtest::tier;
using call_loop = void (*)(velvane::table_entry, const velvane::image_descriptor*, const float*, float*, size_t);
using group_loop = void (*)(velvane::table_entry, const velvane::image_descriptor*, const float*, float* const*,
                            size_t);
using span_plain_fn = int (*)(const velvane::image_descriptor*, int32_t, uintptr_t, float*, __m128, __m128);
using span_transposed_fn = int (*)(const velvane::image_descriptor*, int32_t, uintptr_t, float*, float*, float*,
                                   float*, __m128, __m128);

bool avx(tier t) { return t == tier::avx10; }

// ---------------------------------------------------------------------------------------------
// Images

struct image {
    int width, height, depth;
    velvane::pixel* pixels;
    alignas(16) velvane::constant_block_a block_a;
    alignas(16) velvane::constant_block_b block_b;
    velvane::image_descriptor descriptor{};

    image(int w, int h, int d, velvane::pixel (*value)(int, int, int)) : width(w), height(h), depth(d) {
        pixels = static_cast<velvane::pixel*>(aligned_alloc(64, sizeof(velvane::pixel) * size_t(w) * h * d));
        for (int z = 0; z < d; ++z)
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) pixels[(size_t(z) * h + y) * w + x] = value(x, y, z);
        velvane::fill_constant_blocks(block_a, block_b);
        descriptor = dense_image_descriptor(pixels, w, h, d, block_a, block_b);
    }
};

image& picture() {  // the 2D reads: R = x + 100 y, G = -(x + y)
    static image* i = new image(256, 256, 1, [](int x, int y, int) {
        return velvane::pixel{float(x + 100 * y), -float(x + y)};
    });
    return *i;
}
image& volume() {  // the 3D and array reads: R = x + 100 y + 10000 z, G = -(x + y)
    static image* i = new image(32, 32, 16, [](int x, int y, int z) {
        return velvane::pixel{float(x + 100 * y + 10000 * z), -float(x + y)};
    });
    return *i;
}
constexpr int max_span = 4096;
velvane::pixel span_pixel(int x, int y, int) { return velvane::pixel{float(x + 1), float(-y - 1)}; }
image& row_image() {  // wide enough for a step-3 span of the longest count
    static image* i = new image(3 * max_span + 64, 4, 1, span_pixel);
    return *i;
}
image& square_image() {  // a diagonal span of the longest count stays inside
    static image* i = new image(max_span + 32, max_span + 32, 1, span_pixel);
    return *i;
}

// Positions in [0, 1) from a fixed seed.
struct unit_stream {
    uint32_t state;
    float next() {
        state = state * 1664525u + 1013904223u;
        return float(state >> 8) / float(1 << 24);
    }
};

// 64-byte aligned floats, zeroed (so their pages are mapped before timing).
float* floats(size_t count) {
    float* p = static_cast<float*>(aligned_alloc(64, (count * sizeof(float) + 63) / 64 * 64));
    std::memset(p, 0, count * sizeof(float));
    return p;
}

// ---------------------------------------------------------------------------------------------
// Forms and cases

// One way of doing a case's work. `run` does one batch; `output`/`output_bytes` is what the
// batch leaves (compared with the first form's), `as_first` the output rearranged into the first
// form's layout (null: as it is).
struct form {
    std::string name;
    std::function<void()> run;
    const void* output;
    size_t output_bytes;
    std::function<std::vector<uint8_t>(const std::vector<uint8_t>&)> as_first;
    double best = 1e300;
};

struct bench_case {
    std::string section, name, tier_tag;
    std::string kind;  // what the summary groups the case's ratios by, beside section and tier
    double samples;  // per batch
    std::vector<form> forms;
};

std::vector<bench_case> cases;
int rounds = 60;

float* span_buffers[4];
constexpr int max_span_floats = 4 * max_span;

std::vector<uint8_t> snapshot(form& f) {
    std::memset(const_cast<void*>(f.output), 0xA5, f.output_bytes);
    for (float* b : span_buffers)
        if (b) std::memset(b, 0xA5, max_span_floats * sizeof(float));
    f.run();
    const uint8_t* p = static_cast<const uint8_t*>(f.output);
    std::vector<uint8_t> bytes(p, p + f.output_bytes);
    return f.as_first ? f.as_first(bytes) : bytes;
}

double now_ns() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) * 1e9 + double(t.tv_nsec);
}

// Four-by-four float transposes of each 64-byte group: channels R, G, B, A of four samples
// back into the four samples.
std::vector<uint8_t> transposed_groups(const std::vector<uint8_t>& in) {
    std::vector<uint8_t> out(in.size());
    for (size_t g = 0; g + 64 <= in.size(); g += 64)
        for (int c = 0; c < 4; ++c)
            for (int s = 0; s < 4; ++s) std::memcpy(&out[g + 16 * s + 4 * c], &in[g + 16 * c + 4 * s], 4);
    return out;
}
struct summary_key {
    std::string section, kind, tier_tag, form;
    bool operator<(const summary_key& o) const {
        return std::tie(section, kind, tier_tag, form) < std::tie(o.section, o.kind, o.tier_tag, o.form);
    }
};
std::map<summary_key, std::vector<double>> ratios;

void run_case(bench_case& c) {
    std::printf("%-72s", (c.section + "/" + c.name).c_str());
    const std::vector<uint8_t> first = snapshot(c.forms[0]);
    for (size_t i = 1; i < c.forms.size(); ++i)
        if (snapshot(c.forms[i]) != first) {
            std::printf("  OUTPUTS DIFFER: %s vs %s, not timed\n", c.forms[i].name.c_str(), c.forms[0].name.c_str());
            return;
        }
    // Batches of about 20 us of the first form.
    double t0 = now_ns();
    c.forms[0].run();
    const double one = std::max(now_ns() - t0, 1.0);
    const int repeat = std::max(1, int(20000.0 / one));
    for (int r = 0; r < rounds; ++r)
        for (size_t k = 0; k < c.forms.size(); ++k) {
            form& f = c.forms[(k + size_t(r)) % c.forms.size()];
            t0 = now_ns();
            for (int i = 0; i < repeat; ++i) f.run();
            f.best = std::min(f.best, (now_ns() - t0) / (double(repeat) * c.samples));
        }
    for (size_t i = 0; i < c.forms.size(); ++i) {
        std::printf("  %s %.3f", c.forms[i].name.c_str(), c.forms[i].best);
        if (i > 0) {
            const double ratio = c.forms[0].best / c.forms[i].best;
            std::printf(" (%.2f)", ratio);
            ratios[{c.section, c.kind, c.tier_tag, c.forms[0].name + " / " + c.forms[i].name}].push_back(ratio);
        }
    }
    std::printf("\n");
    std::fflush(stdout);
}

// ---------------------------------------------------------------------------------------------
// Libraries and entries

const velvane::table_entry* baseline_table(tier t, layout l) {
    static void* handle = [] {
        const char* path = std::getenv("VELVANE_BASELINE_LIBRARY");
        void* h = path ? dlopen(path, RTLD_NOW | RTLD_LOCAL) : nullptr;
        if (path && !h) std::fprintf(stderr, "VELVANE_BASELINE_LIBRARY: %s\n", dlerror());
        return h;
    }();
    if (!handle) return nullptr;
    return static_cast<const velvane::table_entry*>(dlsym(handle, vvtest::table_name(t, l).c_str()));
}

struct slot {
    unsigned plain_block, transposed_block;
};
constexpr slot read4_2d_slot{velvane::plain_entry::read4_2d_ff, velvane::transposed_entry::read4_2d_ff};
constexpr slot read4_3d_slot{velvane::plain_entry::read4_3d_ff, velvane::transposed_entry::read4_3d_ff};
constexpr slot read8_2d_slot{velvane::plain_entry::read8_2d_ff, velvane::transposed_entry::read8_2d_ff};
constexpr slot span_slot{velvane::plain_entry::read_array_2d_ff, velvane::transposed_entry::read_array_2d_ff};

unsigned index_of(slot s, layout l, unsigned mode) {
    return (l == layout::plain ? s.plain_block : s.transposed_block) + mode;
}
velvane::table_entry entry_of(slot s, tier t, layout l, unsigned mode) {
    return vvtest::loaded_library::get().entry(t, l, index_of(s, l, mode));
}
velvane::table_entry single_entry(unsigned block, tier t, unsigned mode) {
    return vvtest::loaded_library::get().entry(t, layout::transposed, block + mode);
}

// A form of this library's slot, and the same through the baseline's when one is loaded.
template <class Make>
void add_slot_forms(bench_case& c, const std::string& name, slot s, tier t, layout l, unsigned mode, Make make) {
    c.forms.push_back(make(name, entry_of(s, t, l, mode)));
    if (const velvane::table_entry* b = baseline_table(t, l))
        c.forms.push_back(make("baseline_" + name, b[index_of(s, l, mode)]));
}

struct sampler_case {
    const char* name;
    unsigned mode;
};
constexpr unsigned mode(velvane::address_mode a, bool normalized, velvane::filter_mode f) {
    return velvane::sampler_mode(a, normalized, f);
}
constexpr sampler_case samplers_2d[] = {
    {"nearest_normalized_clamp_edge", mode(velvane::clamp_edge, true, velvane::filter_nearest)},
    {"nearest_unnormalized_clamp", mode(velvane::clamp, false, velvane::filter_nearest)},
    {"linear_unnormalized_clamp", mode(velvane::clamp, false, velvane::filter_linear)},
    {"linear_normalized_clamp_edge", mode(velvane::clamp_edge, true, velvane::filter_linear)},
    {"linear_normalized_repeat", mode(velvane::clamp_repeat, true, velvane::filter_linear)},
};
bool normalized(unsigned m) { return (m & 8u) != 0; }

constexpr int groups_per_batch = 256;

// ---------------------------------------------------------------------------------------------
// Four-sample reads and the single-sample reads beside them

enum class spacing { run, half, scattered };
const char* spacing_name(spacing s) { return s == spacing::run ? "run" : s == spacing::half ? "half_pixel" : "scattered"; }
std::string filter_spacing(unsigned m, spacing s) {
    return std::string((m & 16u) ? "linear " : "nearest ") + spacing_name(s);
}

// Per group x[4], y[4], z[4] (four-sample calls) and the same as four coordinate vectors
// (single-sample calls); z = 0 for 2D, a layer or depth for 3D and arrays.
struct positions {
    float* lanes;   // 12 per group
    float* single;  // 16 per group
    positions(const image& img, bool norm, spacing s, bool three_d) {
        lanes = floats(12 * groups_per_batch);
        single = floats(16 * groups_per_batch);
        unit_stream random{4242};
        for (int g = 0; g < groups_per_batch; ++g) {
            const float x0 = random.next() * float(img.width - 8) + 1.0f, y0 = random.next() * float(img.height - 2) + 0.5f;
            const float z0 = three_d ? random.next() * float(img.depth - 1) + 0.5f : 0.0f;
            for (int i = 0; i < 4; ++i) {
                float px = x0 + (s == spacing::run ? 1.0f : 0.5f) * float(i), py = y0, pz = z0;
                if (s == spacing::scattered) {
                    px = random.next() * float(img.width);
                    py = random.next() * float(img.height);
                    if (three_d) pz = random.next() * float(img.depth);
                }
                const float p[3] = {norm ? px / float(img.width) : px, norm ? py / float(img.height) : py,
                                    norm ? pz / float(img.depth) : pz};
                for (int a = 0; a < 3; ++a) {
                    lanes[12 * g + 4 * a + i] = p[a];
                    single[16 * g + 4 * i + a] = p[a];
                }
            }
        }
    }
};

form loop_form(const std::string& name, call_loop loop, velvane::table_entry e, const image& img, const float* in,
               float* out, size_t out_floats, size_t calls) {
    const velvane::image_descriptor* d = &img.descriptor;
    return form{name, [=] { loop(e, d, in, out, calls); }, out, out_floats * 4, nullptr};
}

void add_read4_cases(bool three_d) {
    const spacing spacings[] = {spacing::run, spacing::half, spacing::scattered};
    image& img = three_d ? volume() : picture();
    for (const sampler_case& sc : samplers_2d)
        for (spacing s : spacings) {
            if (three_d && s == spacing::half) continue;
            const positions* p = new positions(img, normalized(sc.mode), s, three_d);
            for (tier t : vvtest::all_tiers) {
                bench_case c{three_d ? "read4_3d" : "read4_2d",
                             std::string(sc.name) + "/" + spacing_name(s) + "/" + vvtest::tier_tag(t),
                             vvtest::tier_tag(t), filter_spacing(sc.mode, s), 4.0 * groups_per_batch, {}};
                const call_loop read4 = three_d ? (avx(t) ? vvbench32_read4_3d_calls_avx : vvbench32_read4_3d_calls_sse)
                                                : (avx(t) ? vvbench32_read4_2d_calls_avx : vvbench32_read4_2d_calls_sse);
                const slot s4 = three_d ? read4_3d_slot : read4_2d_slot;
                for (layout l : vvtest::all_layouts) {
                    add_slot_forms(c, std::string(vvtest::layout_name(l)) + "_slot", s4, t, l, sc.mode,
                                   [&](const std::string& name, velvane::table_entry e) {
                                       form f = loop_form(name, read4, e, img, p->lanes, floats(16 * groups_per_batch),
                                                          16 * groups_per_batch, groups_per_batch);
                                       if (l == layout::transposed) f.as_first = transposed_groups;
                                       return f;
                                   });
                }
                const unsigned single_block =
                    three_d ? velvane::transposed_entry::read_3d_ff : velvane::transposed_entry::read_2d_ff;
                c.forms.push_back(loop_form("single_sample_x4",
                                            avx(t) ? vvbench32_read1_calls_x4_avx : vvbench32_read1_calls_x4_sse,
                                            single_entry(single_block, t, sc.mode), img, p->single,
                                            floats(16 * groups_per_batch), 16 * groups_per_batch, groups_per_batch));
                cases.push_back(std::move(c));
            }
        }
}

// The filtered 2D array read, four calls per group (layers 0 to 15 of the volume).
void add_array_cases() {
    image& img = volume();
    for (const sampler_case& sc : {sampler_case{"linear_normalized_clamp_edge", samplers_2d[3].mode},
                                   sampler_case{"linear_unnormalized_clamp", samplers_2d[2].mode}}) {
        const positions* p = new positions(img, normalized(sc.mode), spacing::scattered, true);
        // the layer coordinate is unnormalized in every sampler
        for (int g = 0; g < groups_per_batch; ++g)
            for (int i = 0; i < 4; ++i) p->single[16 * g + 4 * i + 2] = float((g + i) % img.depth);
        for (tier t : vvtest::all_tiers) {
            bench_case c{"read1_arr", std::string(sc.name) + "/" + vvtest::tier_tag(t), vvtest::tier_tag(t),
                         "linear", 4.0 * groups_per_batch, {}};
            const call_loop loop = avx(t) ? vvbench32_read1_calls_x4_avx : vvbench32_read1_calls_x4_sse;
            const unsigned block = velvane::transposed_entry::read_2d_arr_ff;
            c.forms.push_back(loop_form("single_sample_x4", loop, single_entry(block, t, sc.mode), img, p->single,
                                        floats(16 * groups_per_batch), 16 * groups_per_batch, groups_per_batch));
            if (const velvane::table_entry* b = baseline_table(t, layout::transposed))
                c.forms.push_back(loop_form("baseline_single_sample_x4", loop, b[block + sc.mode], img, p->single,
                                            floats(16 * groups_per_batch), 16 * groups_per_batch, groups_per_batch));
            cases.push_back(std::move(c));
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Eight-sample reads

void add_read8_cases() {
    image& img = picture();
    for (const sampler_case& sc : samplers_2d)
        for (spacing s : {spacing::run, spacing::half}) {
            const positions p(img, normalized(sc.mode), s, false);
            // Call n: the four positions of group n, then those of group n + 1: x[8], y[8].
            float* coords = floats(16 * groups_per_batch);
            for (int n = 0; n < groups_per_batch; ++n)
                for (int half = 0; half < 2; ++half)
                    for (int k = 0; k < 4; ++k) {
                        const int from = (n + half) % groups_per_batch;
                        coords[16 * n + 4 * half + k] = p.lanes[12 * from + k];
                        coords[16 * n + 8 + 4 * half + k] = p.lanes[12 * from + 4 + k];
                    }
            for (tier t : vvtest::all_tiers)
                for (layout l : vvtest::all_layouts) {
                    bench_case c{"read8_2d",
                                 std::string(sc.name) + "/" + spacing_name(s) + "/" + vvtest::tier_tag(t) + "/" +
                                     vvtest::layout_name(l),
                                 vvtest::tier_tag(t), filter_spacing(sc.mode, s), 8.0 * groups_per_batch, {}};
                    const bool plain = l == layout::plain;
                    const auto make = [&](call_loop loop) {
                        return [&, loop](const std::string& name, velvane::table_entry e) {
                            return loop_form(name, loop, e, img, coords, floats(32 * groups_per_batch),
                                             32 * groups_per_batch, groups_per_batch);
                        };
                    };
                    add_slot_forms(c, "eight_sample_slot", read8_2d_slot, t, l, sc.mode,
                                   make(avx(t) ? vvbench32_read8_calls_avx : vvbench32_read8_calls_sse));
                    const call_loop pairs = avx(t) ? (plain ? vvbench32_read4_pairs_plain_avx
                                                            : vvbench32_read4_pairs_transposed_avx)
                                                   : (plain ? vvbench32_read4_pairs_plain_sse
                                                            : vvbench32_read4_pairs_transposed_sse);
                    c.forms.push_back(make(pairs)("four_sample_slot_x2", entry_of(read4_2d_slot, t, l, sc.mode)));
                    cases.push_back(std::move(c));
                }
        }
}

// ---------------------------------------------------------------------------------------------
// Span reads

struct span_case {
    const char* kind;  // row, stepped, nearest unit step or general, group loop
    const char* name;
    unsigned mode;
    float x0, y0, sx, sy;
    bool square;  // the diagonal spans run on the square image
    bool unit;    // normalized modes: positions divided by the image size
};
constexpr unsigned linear_edge = mode(velvane::clamp_edge, false, velvane::filter_linear),
                   linear_border = mode(velvane::clamp, false, velvane::filter_linear),
                   nearest_border = mode(velvane::clamp, false, velvane::filter_nearest);
constexpr span_case span_cases[] = {
    {"bilinear row", "bilinear_row_step1", linear_edge, 8.75f, 1.25f, 1.0f, 0.0f, false, false},
    {"bilinear row", "bilinear_row_step-1", linear_edge, 8.75f, 1.25f, -1.0f, 0.0f, false, false},
    {"bilinear row", "bilinear_row_step2", linear_edge, 8.75f, 1.25f, 2.0f, 0.0f, false, false},
    {"bilinear row", "bilinear_border_row_step1", linear_border, 8.75f, 1.25f, 1.0f, 0.0f, false, false},
    {"bilinear stepped", "bilinear_stepped", linear_edge, 8.75f, 8.25f, 1.0f, 1.0f, true, false},
    {"nearest unit step", "nearest_border_unit_step", nearest_border, 8.5f, 1.5f, 1.0f, 0.0f, false, false},
    {"nearest general", "nearest_border_stepped", nearest_border, 8.5f, 8.5f, 1.0f, 1.0f, true, false},
    // group loops
    {"group loop nearest", "groups_nearest_clamp_none", mode(velvane::clamp_none, false, velvane::filter_nearest), 8.5f, 8.5f, 1.0f, 1.0f,
     true, false},
    {"group loop nearest", "groups_nearest_clamp_edge", mode(velvane::clamp_edge, false, velvane::filter_nearest), 8.5f, 1.5f, 1.0f, 0.0f,
     false, false},
    {"group loop nearest", "groups_nearest_normalized_clamp_edge", mode(velvane::clamp_edge, true, velvane::filter_nearest), 8.5f, 8.5f,
     1.0f, 1.0f, true, true},
    {"group loop nearest", "groups_nearest_normalized_repeat", mode(velvane::clamp_repeat, true, velvane::filter_nearest), 8.5f, 1.5f,
     1.0f, 0.0f, false, true},
    {"group loop linear", "groups_linear_clamp_none", mode(velvane::clamp_none, false, velvane::filter_linear), 8.75f, 8.25f, 1.0f, 1.0f,
     true, false},
    {"group loop linear", "groups_linear_normalized_clamp", mode(velvane::clamp, true, velvane::filter_linear), 8.75f, 1.25f, 1.0f, 0.0f,
     false, true},
    {"group loop linear", "groups_linear_normalized_clamp_edge", mode(velvane::clamp_edge, true, velvane::filter_linear), 8.75f, 8.25f,
     1.0f, 1.0f, true, true},
};
constexpr int span_counts[] = {1024, 4096};

void add_span_cases() {
    for (float*& b : span_buffers) b = floats(max_span_floats);
    for (const span_case& sc : span_cases)
        for (int count : span_counts) {
            image& img = sc.square ? square_image() : row_image();
            const float w = sc.unit ? float(img.width) : 1.0f, h = sc.unit ? float(img.height) : 1.0f;
            const float x0 = sc.x0 / w, y0 = sc.y0 / h, dx = sc.sx / w, dy = sc.sy / h;
            const float origin_x = sc.sx < 0 ? x0 - dx * float(count + 3) : x0;
            // The group loop's setup: x0, y0, dx, dy broadcast, K of group 0 (start index 0),
            // the lane step.
            float* setup = floats(24);
            for (int i = 0; i < 4; ++i) {
                setup[i] = origin_x;
                setup[4 + i] = y0;
                setup[8 + i] = dx;
                setup[12 + i] = dy;
                setup[16 + i] = float(i);
                setup[20 + i] = 4.0f;
            }
            const __m128 origin = _mm_setr_ps(origin_x, y0, 0, 0), step = _mm_setr_ps(dx, dy, 0, 0);
            const uintptr_t n = uintptr_t(count);
            const velvane::image_descriptor* d = &img.descriptor;
            for (tier t : vvtest::all_tiers)
                for (layout l : vvtest::all_layouts) {
                    const bool plain = l == layout::plain;
                    bench_case c{"span",
                                 std::string(sc.name) + "/" + std::to_string(count) + "/" + vvtest::tier_tag(t) + "/" +
                                     vvtest::layout_name(l),
                                 vvtest::tier_tag(t), sc.kind, double(count), {}};
                    float* const* dst = span_buffers;
                    // What a span leaves: the sample array (plain) or the four channel arrays,
                    // gathered into one snapshot as groups of R, G, B, A vectors.
                    const auto output = [=]() -> std::function<std::vector<uint8_t>(const std::vector<uint8_t>&)> {
                        if (plain) return nullptr;
                        return [=](const std::vector<uint8_t>&) {
                            std::vector<uint8_t> g(size_t(count) * 16);
                            for (int k = 0; k < count / 4; ++k)
                                for (int ch = 0; ch < 4; ++ch) std::memcpy(&g[64 * k + 16 * ch], dst[ch] + 4 * k, 16);
                            return g;
                        };
                    };
                    const auto span_form = [&](const std::string& name, velvane::table_entry e) {
                        form f{name, nullptr, dst[0], size_t(count) * 16, output()};
                        if (plain) {
                            const auto read = reinterpret_cast<span_plain_fn>(e);
                            f.run = [=] { read(d, 0, n, dst[0], origin, step); };
                        } else {
                            const auto read = reinterpret_cast<span_transposed_fn>(e);
                            f.run = [=] { read(d, 0, n, dst[0], dst[1], dst[2], dst[3], origin, step); };
                        }
                        return f;
                    };
                    add_slot_forms(c, "span_slot", span_slot, t, l, sc.mode, span_form);
                    const group_loop groups = avx(t) ? (plain ? vvbench32_group_calls_plain_avx
                                                              : vvbench32_group_calls_transposed_avx)
                                                     : (plain ? vvbench32_group_calls_plain_sse
                                                              : vvbench32_group_calls_transposed_sse);
                    const velvane::table_entry read4 = entry_of(read4_2d_slot, t, l, sc.mode);
                    c.forms.push_back(form{"four_sample_calls",
                                           [=] { groups(read4, d, setup, dst, n / 4); }, dst[0], size_t(count) * 16,
                                           output()});
                    cases.push_back(std::move(c));
                }
        }
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> filters;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--rounds") == 0 && i + 1 < argc) rounds = std::atoi(argv[++i]);
        else filters.push_back(argv[i]);
    }
    add_read4_cases(false);
    add_read4_cases(true);
    add_array_cases();
    add_read8_cases();
    add_span_cases();
    std::printf("ns per sample, fastest of %d interleaved rounds; (r) = first form's time / this form's\n", rounds);
    bool differ = false;
    for (bench_case& c : cases) {
        const std::string name = c.section + "/" + c.name;
        if (!filters.empty() && std::none_of(filters.begin(), filters.end(),
                                             [&](const std::string& f) { return name.find(f) != std::string::npos; }))
            continue;
        run_case(c);
        differ |= c.forms[0].best == 1e300 && c.forms.size() > 1;
    }
    std::printf("\nsummary: section, kind, tier, first / other: range of ratios over the cases\n");
    for (const auto& [key, values] : ratios) {
        const auto [lo, hi] = std::minmax_element(values.begin(), values.end());
        std::printf("%-10s %-20s %-6s %-44s %.2f-%.2f (%zu cases)\n", key.section.c_str(), key.kind.c_str(),
                    key.tier_tag.c_str(),
                    key.form.c_str(), *lo, *hi, values.size());
    }
    return differ ? 1 : 0;
}
