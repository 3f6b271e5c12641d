// Four- and eight-sample 2D reads, ns per call, in one run:
// - one four-sample read through its table slot (both layouts), beside the same kernel inlined
//   into the benchmark loop, four single-sample reads of the same sampler through their slot,
//   and four reads of the scalar reference model;
// - the slots called as a host's compiled code calls them (bench/read4_calls_x86_64.S): per
//   call, the descriptor and coordinate vectors loaded into the entry's registers, one indirect
//   call, the results stored from their registers to one 64-byte area, one loop step; *_slot and
//   single_sample_x4 (four such calls per group, each loading its 16-byte coordinate vector and
//   storing its sample) do that, and the inlined kernel's loop does the same loads and stores
//   around the kernel, in the same batches over the same groups;
// - the older forms beside them: *_slot_via_shim calls each four-sample entry through the
//   example host's C-callable shim (a call around the call, coordinates and results through
//   memory), single_sample_x4_via_c through a C function pointer in the benchmark's own loop;
// - for groups on one row one pixel apart (the run paths), half a pixel apart on one row (the
//   gather over shared rows) and scattered over the image (the gather over four rows each);
// - one eight-sample read through its slot beside two four-sample reads through theirs;
// - with VELVANE_BASELINE_LIBRARY naming another build of the library (say, of the branch this
//   one started from), the same four- and eight-sample reads through that library's slots, so
//   that a change of a kernel is measured against the kernel before it in the same run.
// Every benchmark of a group counts 4 samples per iteration (8 for the eight-sample pair), so
// items_per_second compares directly.
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <immintrin.h>

#include <cstdlib>

#include <string>

#include "bench_support.hpp"
#include "inlined_reads.hpp"

namespace {

velvane::pixel value(int x, int y, int) { return {float(x + 100 * y), -float(x + y)}; }

vvbench::bench_image& picture() {
    static vvbench::bench_image* instance = new vvbench::bench_image(256, 256, 1, value);
    return *instance;
}

enum class spacing { run, half, scattered };
const char* spacing_name(spacing s) {
    static const char* const names[] = {"run", "half_pixel", "scattered"};
    return names[int(s)];
}

// Groups of four positions: on one row one or half a pixel apart, or anywhere.
struct groups {
    float lanes[vvbench::position_count][3][4];  // per group: x[4], y[4], and an unused z[4]
    float single[vvbench::position_count][4][4];  // per group: (x_k, y_k, 0, 0) for k = 0 ... 3
    groups(bool normalized, spacing s) {
        const vvbench::bench_image& v = picture();
        vvbench::unit_stream random{4242};
        for (int g = 0; g < vvbench::position_count; ++g) {
            const float x0 = random.next() * float(v.width - 8) + 1.0f, y0 = random.next() * float(v.height - 2) + 0.5f;
            for (int i = 0; i < 4; ++i) {
                float px = x0 + (s == spacing::run ? 1.0f : 0.5f) * float(i), py = y0;
                if (s == spacing::scattered) px = random.next() * float(v.width), py = random.next() * float(v.height);
                lanes[g][0][i] = normalized ? px / float(v.width) : px;
                lanes[g][1][i] = normalized ? py / float(v.height) : py;
                lanes[g][2][i] = 0.0f;
                single[g][i][0] = lanes[g][0][i];
                single[g][i][1] = lanes[g][1][i];
                single[g][i][2] = single[g][i][3] = 0.0f;
            }
        }
    }
};

struct sampler_case {
    const char* name;
    unsigned mode;
};
constexpr sampler_case samplers[] = {
    {"nearest_normalized_clamp_edge", velvane::sampler_mode(velvane::clamp_edge, true, velvane::filter_nearest)},
    {"nearest_unnormalized_clamp", velvane::sampler_mode(velvane::clamp, false, velvane::filter_nearest)},
    {"nearest_normalized_mirrored_repeat",
     velvane::sampler_mode(velvane::clamp_mirrored_repeat, true, velvane::filter_nearest)},
    {"linear_unnormalized_clamp", velvane::sampler_mode(velvane::clamp, false, velvane::filter_linear)},
    {"linear_normalized_clamp_edge", velvane::sampler_mode(velvane::clamp_edge, true, velvane::filter_linear)},
    {"linear_normalized_repeat", velvane::sampler_mode(velvane::clamp_repeat, true, velvane::filter_linear)},
};

bool normalized(unsigned mode) { return (mode & 8u) != 0; }

// One four-sample read through `entry` per iteration, called directly, over all groups in turn.
void four_sample_reads_of(benchmark::State& state, vvtest::tier tier, unsigned mode, spacing s,
                          velvane::table_entry entry) {
    vvbench::bench_image& v = picture();
    const groups g(normalized(mode), s);
    alignas(32) float out[16];
    const bool avx = tier == vvtest::tier::avx10;
    const vvbench::call_loop loop = vvbench::read4_calls(2, avx);
    const float* data = &g.lanes[0][0][0];
    vvbench::run_call_loop(state, loop, entry, &v.descriptor, data, out, vvbench::position_count,
                           vvbench::read4_calls_agree(loop, entry, avx, &v.descriptor, data, vvbench::position_count));
    state.SetItemsProcessed(int64_t(state.iterations()) * 4);
}

// `calls` four-sample reads through `entry` per iteration, through the example host's shim, of
// groups i, i + 1, ...
void four_sample_reads_via_shim(benchmark::State& state, vvtest::tier tier, unsigned mode, spacing s, int calls,
                                velvane::table_entry entry) {
    vvbench::bench_image& v = picture();
    const groups g(normalized(mode), s);
    const bool avx = tier == vvtest::tier::avx10;
    alignas(32) float out[2][16];
    int i = 0;
    for (auto _ : state) {
        for (int c = 0, group = i; c < calls; ++c, group = vvbench::next_position(group))
            vvbench::call_read4(entry, avx, &v.descriptor, &g.lanes[group][0][0], out[c]);
        benchmark::DoNotOptimize(out);
        i = vvbench::next_position(i);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 4 * calls);
}

velvane::table_entry four_sample_entry(vvtest::tier tier, vvtest::layout layout, unsigned mode) {
    return vvbench::family_entry(vvtest::loaded_library::get(), tier, layout, velvane::plain_entry::read4_2d_ff,
                                 velvane::transposed_entry::read4_2d_ff, mode);
}

// The same through the slot of this build's library.
void four_sample_read(benchmark::State& state, vvtest::tier tier, vvtest::layout layout, unsigned mode, spacing s) {
    four_sample_reads_of(state, tier, mode, s, four_sample_entry(tier, layout, mode));
}

void four_sample_read_via_shim(benchmark::State& state, vvtest::tier tier, vvtest::layout layout, unsigned mode,
                               spacing s) {
    four_sample_reads_via_shim(state, tier, mode, s, 1, four_sample_entry(tier, layout, mode));
}

// The baseline library's table of the tier and layout, or null when VELVANE_BASELINE_LIBRARY is
// not set (or names nothing loadable).
const velvane::table_entry* baseline_table(vvtest::tier tier, vvtest::layout layout) {
    static void* handle = [] {
        const char* path = std::getenv("VELVANE_BASELINE_LIBRARY");
        return path ? dlopen(path, RTLD_NOW | RTLD_LOCAL) : nullptr;
    }();
    if (!handle) return nullptr;
    return static_cast<const velvane::table_entry*>(dlsym(handle, vvtest::table_name(tier, layout).c_str()));
}

velvane::table_entry baseline_entry(vvtest::tier tier, vvtest::layout layout, unsigned plain_block,
                                    unsigned transposed_block, unsigned mode) {
    return baseline_table(tier, layout)[vvbench::family_index(layout, plain_block, transposed_block, mode)];
}

void baseline_four_sample_read(benchmark::State& state, vvtest::tier tier, vvtest::layout layout, unsigned mode,
                               spacing s) {
    four_sample_reads_of(state, tier, mode, s,
                         baseline_entry(tier, layout, velvane::plain_entry::read4_2d_ff,
                                        velvane::transposed_entry::read4_2d_ff, mode));
}

vvbench::inlined_loop inlined_read4_2d(vvtest::tier tier) {
    switch (tier) {
    case vvtest::tier::sse3: return vvbench::sse3::inlined_read4_2d;
    case vvtest::tier::sse41: return vvbench::sse41::inlined_read4_2d;
    case vvtest::tier::avx10: return vvbench::avx10::inlined_read4_2d;
    }
    return nullptr;
}

void inlined_four_sample_read(benchmark::State& state, vvtest::tier tier, vvtest::layout layout, unsigned mode,
                              spacing s) {
    vvbench::bench_image& v = picture();
    const groups g(normalized(mode), s);
    inlined_read4_2d(tier)(state, mode, layout == vvtest::layout::transposed, &v.descriptor, &g.lanes[0][0][0]);
    state.SetItemsProcessed(int64_t(state.iterations()) * 4);
}

velvane::table_entry single_sample_entry(vvtest::tier tier, unsigned mode) {
    return vvtest::loaded_library::get().entry(tier, vvtest::layout::transposed,
                                               velvane::transposed_entry::read_2d_ff + mode);
}

// Four single-sample reads per iteration (one group), called directly.
void single_sample_reads(benchmark::State& state, vvtest::tier tier, unsigned mode, spacing s) {
    vvbench::bench_image& v = picture();
    const groups g(normalized(mode), s);
    alignas(32) float out[16];
    const vvbench::call_loop loop = vvbench::read1_calls_x4(tier == vvtest::tier::avx10);
    const velvane::table_entry entry = single_sample_entry(tier, mode);
    const float* data = &g.single[0][0][0];
    vvbench::run_call_loop(state, loop, entry, &v.descriptor, data, out, vvbench::position_count,
                           vvbench::read1_calls_agree(loop, entry, &v.descriptor, data, vvbench::position_count));
    state.SetItemsProcessed(int64_t(state.iterations()) * 4);
}

// The same through a C function pointer in this loop.
void single_sample_reads_via_c(benchmark::State& state, vvtest::tier tier, unsigned mode, spacing s) {
    vvbench::bench_image& v = picture();
    const groups g(normalized(mode), s);
    const auto read = reinterpret_cast<vvbench::read1_fn>(single_sample_entry(tier, mode));
    int i = 0;
    for (auto _ : state) {
        for (int k = 0; k < 4; ++k) {
            __m128 r = read(&v.descriptor, _mm_setr_ps(g.lanes[i][0][k], g.lanes[i][1][k], 0.0f, 0.0f));
            benchmark::DoNotOptimize(r);
        }
        i = vvbench::next_position(i);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 4);
}

void model_reads(benchmark::State& state, unsigned mode, spacing s) {
    vvbench::bench_image& v = picture();
    const groups g(normalized(mode), s);
    int i = 0;
    for (auto _ : state) {
        for (int k = 0; k < 4; ++k) {
            ref::result r = ref::read_2d_ff(v.model, mode, g.lanes[i][0][k], g.lanes[i][1][k]);
            benchmark::DoNotOptimize(r);
        }
        v.model.clear_log();
        i = vvbench::next_position(i);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 4);
}

// Eight positions per call: the four of group i, then the four of group i + 1.
struct groups8 {
    float coords[vvbench::position_count][16];  // x[8], y[8]
    groups8(bool normalized, spacing s) {
        const groups g(normalized, s);
        for (int i = 0; i < vvbench::position_count; ++i)
            for (int half = 0; half < 2; ++half)
                for (int k = 0; k < 4; ++k) {
                    const int from = (i + half) % vvbench::position_count;
                    coords[i][4 * half + k] = g.lanes[from][0][k];
                    coords[i][8 + 4 * half + k] = g.lanes[from][1][k];
                }
    }
};

void eight_sample_read_of(benchmark::State& state, vvtest::tier tier, unsigned mode, spacing s,
                          velvane::table_entry entry) {
    vvbench::bench_image& v = picture();
    const groups8 g(normalized(mode), s);
    alignas(32) float area[32];
    int i = 0;
    for (auto _ : state) {
        vvbench::call_read8(entry, tier == vvtest::tier::avx10, area, &v.descriptor, g.coords[i]);
        benchmark::DoNotOptimize(area);
        i = vvbench::next_position(i);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 8);
}

void eight_sample_read(benchmark::State& state, vvtest::tier tier, vvtest::layout layout, unsigned mode, spacing s) {
    eight_sample_read_of(state, tier, mode, s,
                         vvbench::family_entry(vvtest::loaded_library::get(), tier, layout,
                                               velvane::plain_entry::read8_2d_ff,
                                               velvane::transposed_entry::read8_2d_ff, mode));
}

void baseline_eight_sample_read(benchmark::State& state, vvtest::tier tier, vvtest::layout layout, unsigned mode,
                                spacing s) {
    eight_sample_read_of(state, tier, mode, s,
                         baseline_entry(tier, layout, velvane::plain_entry::read8_2d_ff,
                                        velvane::transposed_entry::read8_2d_ff, mode));
}

void two_four_sample_reads(benchmark::State& state, vvtest::tier tier, vvtest::layout layout, unsigned mode,
                           spacing s) {
    four_sample_reads_via_shim(state, tier, mode, s, 2, four_sample_entry(tier, layout, mode));
}

struct registration {
    registration() {
        for (const sampler_case& sc : samplers)
            for (spacing s : {spacing::run, spacing::half, spacing::scattered}) {
                const std::string tail = std::string(sc.name) + "/" + spacing_name(s);
                for (vvtest::tier t : vvtest::all_tiers) {
                    const std::string tier = vvtest::tier_tag(t);
                    for (vvtest::layout l : vvtest::all_layouts) {
                        const std::string layout = vvtest::layout_name(l);
                        benchmark::RegisterBenchmark(("read4_2d/" + tail + "/" + layout + "_slot/" + tier).c_str(),
                                                     four_sample_read, t, l, sc.mode, s);
                        benchmark::RegisterBenchmark(
                            ("read4_2d/" + tail + "/" + layout + "_slot_via_shim/" + tier).c_str(),
                            four_sample_read_via_shim, t, l, sc.mode, s);
                        benchmark::RegisterBenchmark(("read4_2d/" + tail + "/" + layout + "_inlined/" + tier).c_str(),
                                                     inlined_four_sample_read, t, l, sc.mode, s);
                        if (baseline_table(t, l))
                            benchmark::RegisterBenchmark(
                                ("read4_2d/" + tail + "/" + layout + "_baseline_slot/" + tier).c_str(),
                                baseline_four_sample_read, t, l, sc.mode, s);
                    }
                    benchmark::RegisterBenchmark(("read4_2d/" + tail + "/single_sample_x4/" + tier).c_str(),
                                                 single_sample_reads, t, sc.mode, s);
                    benchmark::RegisterBenchmark(("read4_2d/" + tail + "/single_sample_x4_via_c/" + tier).c_str(),
                                                 single_sample_reads_via_c, t, sc.mode, s);
                }
                benchmark::RegisterBenchmark(("read4_2d/" + tail + "/reference_model_x4").c_str(), model_reads,
                                             sc.mode, s);
            }
        for (const sampler_case& sc : samplers)
            for (spacing s : {spacing::run, spacing::half}) {
                const std::string tail = std::string(sc.name) + "/" + spacing_name(s);
                for (vvtest::tier t : vvtest::all_tiers)
                    for (vvtest::layout l : vvtest::all_layouts) {
                        const std::string name = tail + "/" + vvtest::layout_name(l) + "/" + vvtest::tier_tag(t);
                        benchmark::RegisterBenchmark(("read8_2d/" + name + "/eight_sample_slot").c_str(),
                                                     eight_sample_read, t, l, sc.mode, s);
                        benchmark::RegisterBenchmark(("read8_2d/" + name + "/four_sample_slot_x2").c_str(),
                                                     two_four_sample_reads, t, l, sc.mode, s);
                        if (baseline_table(t, l))
                            benchmark::RegisterBenchmark(("read8_2d/" + name + "/eight_sample_baseline_slot").c_str(),
                                                         baseline_eight_sample_read, t, l, sc.mode, s);
                    }
            }
    }
} registered;

}  // namespace

BENCHMARK_MAIN();
