// Four-sample 3D reads, nearest and trilinear, in one run: per sampler and tier, one four-sample
// read through its table slot in each layout, the same kernel inlined into the benchmark loop,
// four single-sample 3D reads through their slot, and four reads by the scalar reference model.
// Every benchmark counts 4 samples per iteration, so items_per_second compares directly. The
// slots are called as a host's compiled code calls them (bench/read4_calls_x86_64.S): per call
// the descriptor and the x, y, z vectors loaded into the entry's registers, one indirect call,
// the results stored from their registers to one 64-byte area; the four single-sample calls of
// single_sample_x4 each load their coordinate vector and store their sample; the inlined loop
// loads and stores the same around the kernel, in the same batches over the same positions.
// slot_*_via_shim calls the four-sample entries through the example host's C-callable shim
// instead: a C call around the entry's own, coordinates and results passed through memory, so
// it shows what that wrapping costs. After the runs the ratios within this run are printed, of
// the median times and of the fastest repetitions (the same when the run does not repeat):
//   plain / transposed      time of the plain layout over the transposed one (slot, inlined, shim)
//   slot / inlined          time of a read through its slot over the inlined kernel's
//   single x4 / four        time of four single-sample reads over one four-sample read
// Run pinned to one core, interleaved and repeated, e.g.
//   taskset -c 3 build/x64/bench/bench_read4_3d --benchmark_repetitions=15 \
//       --benchmark_enable_random_interleaving=true --benchmark_min_time=0.05
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "bench_support.hpp"
#include "read4_3d_positions.hpp"

namespace vvbench {

read4_3d_positions::read4_3d_positions(bool normalized) {
    const bench_image& v = volume();
    const float size[3] = {float(v.width), float(v.height), float(v.depth)};
    unit_stream random{12345};
    for (int i = 0; i < position_count; ++i) {
        for (int a = 0; a < 3; ++a) {
            const float unit = random.next() * 1.1f - 0.05f;
            single[i][a] = normalized ? unit : unit * size[a];
            lanes[i / 4][a][i % 4] = single[i][a];
        }
        single[i][3] = 0.0f;
    }
}
static_assert(read4_3d_positions::position_count == position_count);

}  // namespace vvbench

namespace {

using vvbench::read4_3d_positions;
using vvbench::volume;

const read4_3d_positions& positions_for(unsigned mode) {
    static const read4_3d_positions normalized(true), unnormalized(false);
    return (mode & 8u) ? normalized : unnormalized;
}

struct sampler_case {
    const char* name;
    unsigned mode;
};
constexpr sampler_case samplers[] = {
    {"normalized_nearest_clamp_edge", velvane::sampler_mode(velvane::clamp_edge, true, velvane::filter_nearest)},
    {"unnormalized_nearest_clamp", velvane::sampler_mode(velvane::clamp, false, velvane::filter_nearest)},
    {"unnormalized_linear_clamp", velvane::sampler_mode(velvane::clamp, false, velvane::filter_linear)},
    {"normalized_linear_clamp_edge", velvane::sampler_mode(velvane::clamp_edge, true, velvane::filter_linear)},
    {"normalized_linear_repeat", velvane::sampler_mode(velvane::clamp_repeat, true, velvane::filter_linear)},
};

velvane::table_entry four_sample_entry(vvtest::tier tier, vvtest::layout layout, unsigned mode) {
    return vvbench::family_entry(vvtest::loaded_library::get(), tier, layout, velvane::plain_entry::read4_3d_ff,
                                 velvane::transposed_entry::read4_3d_ff, mode);
}

void four_sample_read(benchmark::State& state, vvtest::tier tier, vvtest::layout layout, unsigned mode) {
    vvbench::bench_image& v = volume();
    const read4_3d_positions& c = positions_for(mode);
    alignas(32) float out[16];
    const bool avx = tier == vvtest::tier::avx10;
    const vvbench::call_loop loop = vvbench::read4_calls(3, avx);
    const velvane::table_entry entry = four_sample_entry(tier, layout, mode);
    const float* data = &c.lanes[0][0][0];
    const int count = read4_3d_positions::call_count;
    vvbench::run_call_loop(state, loop, entry, &v.descriptor, data, out, count,
                           vvbench::read4_calls_agree(loop, entry, avx, &v.descriptor, data, count));
    state.SetItemsProcessed(int64_t(state.iterations()) * 4);
}

void four_sample_read_via_shim(benchmark::State& state, vvtest::tier tier, vvtest::layout layout, unsigned mode) {
    vvbench::bench_image& v = volume();
    const read4_3d_positions& c = positions_for(mode);
    const velvane::table_entry entry = four_sample_entry(tier, layout, mode);
    alignas(32) float out[16];
    int i = 0;
    for (auto _ : state) {
        vvbench::call_read4(entry, tier == vvtest::tier::avx10, &v.descriptor, &c.lanes[i][0][0], out);
        benchmark::DoNotOptimize(out);
        benchmark::ClobberMemory();
        i = read4_3d_positions::next_call(i);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 4);
}

void inlined_read(benchmark::State& state, vvbench::inlined_read4_3d_loop loop, unsigned mode) {
    vvbench::bench_image& v = volume();
    const read4_3d_positions& c = positions_for(mode);
    alignas(32) float out[16];
    while (state.KeepRunningBatch(read4_3d_positions::call_count))
        loop(&v.descriptor, c, out, read4_3d_positions::call_count);
    state.SetItemsProcessed(int64_t(state.iterations()) * 4);
}

void single_sample_reads(benchmark::State& state, vvtest::tier tier, unsigned mode) {
    vvbench::bench_image& v = volume();
    const read4_3d_positions& c = positions_for(mode);
    const velvane::table_entry read = vvtest::loaded_library::get().entry(
        tier, vvtest::layout::transposed, velvane::transposed_entry::read_3d_ff + mode);
    alignas(32) float out[16];
    const vvbench::call_loop loop = vvbench::read1_calls_x4(tier == vvtest::tier::avx10);
    const int count = read4_3d_positions::call_count;
    vvbench::run_call_loop(state, loop, read, &v.descriptor, c.single[0], out, count,
                           vvbench::read1_calls_agree(loop, read, &v.descriptor, c.single[0], count));
    state.SetItemsProcessed(int64_t(state.iterations()) * 4);
}

void model_reads(benchmark::State& state, unsigned mode) {
    vvbench::bench_image& v = volume();
    const read4_3d_positions& c = positions_for(mode);
    int i = 0;
    for (auto _ : state) {
        for (int k = 0; k < 4; ++k) {
            const float* p = c.single[4 * i + k];
            ref::result r = ref::read_3d_ff(v.model, mode, p[0], p[1], p[2]);
            benchmark::DoNotOptimize(r);
        }
        v.model.clear_log();
        i = read4_3d_positions::next_call(i);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 4);
}

// Benchmark names: read4_3d/<sampler>/<tier>/<what>, <what> one of the keys below.
const char* const slot_plain = "slot_plain";
const char* const slot_transposed = "slot_transposed";
const char* const shim_plain = "slot_plain_via_shim";
const char* const shim_transposed = "slot_transposed_via_shim";
const char* const inlined_plain = "inlined_plain";
const char* const inlined_transposed = "inlined_transposed";
const char* const single_x4 = "single_sample_x4";

struct registration {
    registration() {
        for (const sampler_case& s : samplers) {
            const std::string family = std::string("read4_3d/") + s.name + "/";
            for (vvtest::tier t : vvtest::all_tiers) {
                const std::string prefix = family + vvtest::tier_tag(t) + "/";
                benchmark::RegisterBenchmark((prefix + slot_plain).c_str(), four_sample_read, t,
                                             vvtest::layout::plain, s.mode);
                benchmark::RegisterBenchmark((prefix + slot_transposed).c_str(), four_sample_read, t,
                                             vvtest::layout::transposed, s.mode);
                benchmark::RegisterBenchmark((prefix + shim_plain).c_str(), four_sample_read_via_shim, t,
                                             vvtest::layout::plain, s.mode);
                benchmark::RegisterBenchmark((prefix + shim_transposed).c_str(), four_sample_read_via_shim, t,
                                             vvtest::layout::transposed, s.mode);
                const auto loops = t == vvtest::tier::sse3    ? vvbench::inlined_read4_3d_sse3
                                   : t == vvtest::tier::sse41 ? vvbench::inlined_read4_3d_sse41
                                                              : vvbench::inlined_read4_3d_avx10;
                benchmark::RegisterBenchmark((prefix + inlined_plain).c_str(), inlined_read, loops(s.mode, true),
                                             s.mode);
                benchmark::RegisterBenchmark((prefix + inlined_transposed).c_str(), inlined_read, loops(s.mode, false),
                                             s.mode);
                benchmark::RegisterBenchmark((prefix + single_x4).c_str(), single_sample_reads, t, s.mode);
            }
            benchmark::RegisterBenchmark((family + "reference_model_x4").c_str(), model_reads, s.mode);
        }
    }
} registered;

// The console output, then the ratios of this run from each benchmark's repetitions.
class ratio_reporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs)
            if (r.run_type == Run::RT_Iteration && !r.error_occurred)
                times_[r.run_name.str()].push_back(r.GetAdjustedRealTime());
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        table("medians", &ratio_reporter::median);
        // On a shared machine a repetition that met a busy neighbour runs slow; the fastest
        // repetition of each benchmark is the one that ran alone.
        table("fastest repetitions", &ratio_reporter::fastest);
    }

private:
    using statistic = double (ratio_reporter::*)(const std::string&) const;

    void table(const char* title, statistic of) const {
        std::printf("\nratios within this run (%s)\n", title);
        std::printf("%-40s %8s %8s %8s %8s %8s %8s %8s\n", "sampler/tier", "p/t", "p/t", "p/t", "slot/inl",
                    "slot/inl", "1x4/four", "1x4/four");
        std::printf("%-40s %8s %8s %8s %8s %8s %8s %8s\n", "", "slot", "inlined", "shim", "plain", "transp", "plain",
                    "transp");
        for (const sampler_case& s : samplers)
            for (vvtest::tier t : vvtest::all_tiers) {
                const std::string prefix = std::string("read4_3d/") + s.name + "/" + vvtest::tier_tag(t) + "/";
                const auto at = [&](const char* what) { return (this->*of)(prefix + what); };
                if (at(slot_plain) <= 0.0 && at(single_x4) <= 0.0) continue;  // filtered out
                const std::string row = std::string(s.name) + "/" + vvtest::tier_tag(t);
                std::printf("%-40s %8s %8s %8s %8s %8s %8s %8s\n", row.c_str(),
                            ratio(at(slot_plain), at(slot_transposed)).c_str(),
                            ratio(at(inlined_plain), at(inlined_transposed)).c_str(),
                            ratio(at(shim_plain), at(shim_transposed)).c_str(),
                            ratio(at(slot_plain), at(inlined_plain)).c_str(),
                            ratio(at(slot_transposed), at(inlined_transposed)).c_str(),
                            ratio(at(single_x4), at(slot_plain)).c_str(),
                            ratio(at(single_x4), at(slot_transposed)).c_str());
            }
    }
    double fastest(const std::string& name) const {
        const auto it = times_.find(name);
        if (it == times_.end() || it->second.empty()) return 0.0;
        return *std::min_element(it->second.begin(), it->second.end());
    }
    double median(const std::string& name) const {
        const auto it = times_.find(name);
        if (it == times_.end() || it->second.empty()) return 0.0;
        std::vector<double> v = it->second;
        std::sort(v.begin(), v.end());
        const size_t n = v.size();
        return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2.0;
    }
    static std::string ratio(double a, double b) {
        if (a <= 0.0 || b <= 0.0) return "-";
        char text[16];
        std::snprintf(text, sizeof text, "%.2f", a / b);
        return text;
    }
    std::map<std::string, std::vector<double>> times_;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    ratio_reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
