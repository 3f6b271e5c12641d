// Four-sample 2D reads: ns per call of one four-sample read through its table slot, beside four
// single-sample reads of the same sampler through theirs and four reads of the scalar reference
// model, for groups on one row at consecutive columns (the run paths) and groups scattered over
// the image (the gathers), in one run.
#include <benchmark/benchmark.h>
#include <immintrin.h>

#include <string>

#include "host/library.hpp"
#include "bench_support.hpp"

namespace {

using read1_fn = __m128 (*)(const velvane::image_descriptor*, __m128);

velvane::pixel value(int x, int y, int) { return {float(x + 100 * y), -float(x + y)}; }

vvbench::bench_image& picture() {
    static vvbench::bench_image* instance = new vvbench::bench_image(256, 256, 1, value);
    return *instance;
}

// Calls a four-sample entry the way compiled code does (descriptor in rdi, x and y in xmm0-1)
// and stores its results: four xmm registers, or two ymm registers in the AVX tier. The frame
// is realigned and kept clear of the red zone around the call.
inline void call_read4(velvane::table_entry entry, bool avx, const velvane::image_descriptor* d, __m128 x,
                       __m128 y, float* out) {
    register __m128 x0 asm("xmm0") = x;
    register __m128 y0 asm("xmm1") = y;
    // The callee may change rdi; the results' address stays in a callee-saved register.
    register const velvane::image_descriptor* descriptor asm("rdi") = d;
    register float* results asm("r12") = out;
    if (avx) {
        asm volatile(
            "movq %%rsp, %%rbx\n\t"
            "subq $128, %%rsp\n\t"
            "andq $-16, %%rsp\n\t"
            "call *%[f]\n\t"
            "movq %%rbx, %%rsp\n\t"
            "vmovups %%ymm0, (%[out])\n\t"
            "vmovups %%ymm1, 32(%[out])\n\t"
            "vzeroupper\n\t"
            : "+x"(x0), "+x"(y0), "+r"(descriptor)
            : [f] "r"(entry), [out] "r"(results)
            : "rax", "rbx", "rcx", "rdx", "rsi", "r8", "r9", "r10", "r11", "xmm2", "xmm3", "xmm4", "xmm5", "xmm6", "xmm7",
              "xmm8", "xmm9", "xmm10", "xmm11", "xmm12", "xmm13", "xmm14", "xmm15", "memory", "cc");
    } else {
        asm volatile(
            "movq %%rsp, %%rbx\n\t"
            "subq $128, %%rsp\n\t"
            "andq $-16, %%rsp\n\t"
            "call *%[f]\n\t"
            "movq %%rbx, %%rsp\n\t"
            "movups %%xmm0, (%[out])\n\t"
            "movups %%xmm1, 16(%[out])\n\t"
            "movups %%xmm2, 32(%[out])\n\t"
            "movups %%xmm3, 48(%[out])\n\t"
            : "+x"(x0), "+x"(y0), "+r"(descriptor)
            : [f] "r"(entry), [out] "r"(results)
            : "rax", "rbx", "rcx", "rdx", "rsi", "r8", "r9", "r10", "r11", "xmm2", "xmm3", "xmm4", "xmm5", "xmm6", "xmm7",
              "xmm8", "xmm9", "xmm10", "xmm11", "xmm12", "xmm13", "xmm14", "xmm15", "memory", "cc");
    }
}

// Groups of four positions: on one row at consecutive columns, or anywhere.
struct groups {
    alignas(16) float x[vvbench::position_count][4];
    alignas(16) float y[vvbench::position_count][4];
    groups(bool normalized, bool run) {
        const vvbench::bench_image& v = picture();
        vvbench::unit_stream random{4242};
        for (int g = 0; g < vvbench::position_count; ++g) {
            const float x0 = random.next() * float(v.width - 8) + 1.0f, y0 = random.next() * float(v.height - 2) + 0.5f;
            for (int i = 0; i < 4; ++i) {
                float px = run ? x0 + float(i) : random.next() * float(v.width);
                float py = run ? y0 : random.next() * float(v.height);
                x[g][i] = normalized ? px / float(v.width) : px;
                y[g][i] = normalized ? py / float(v.height) : py;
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
    {"linear_unnormalized_clamp", velvane::sampler_mode(velvane::clamp, false, velvane::filter_linear)},
    {"linear_normalized_clamp_edge", velvane::sampler_mode(velvane::clamp_edge, true, velvane::filter_linear)},
    {"linear_normalized_repeat", velvane::sampler_mode(velvane::clamp_repeat, true, velvane::filter_linear)},
};

void four_sample_read(benchmark::State& state, vvtest::tier tier, unsigned mode, bool run) {
    vvbench::bench_image& v = picture();
    const groups g((mode & 8u) != 0, run);
    const velvane::table_entry entry = vvtest::loaded_library::get().entry(
        tier, vvtest::layout::transposed, velvane::transposed_entry::read4_2d_ff + mode);
    alignas(32) float out[16];
    int i = 0;
    for (auto _ : state) {
        call_read4(entry, tier == vvtest::tier::avx10, &v.descriptor, _mm_load_ps(g.x[i]), _mm_load_ps(g.y[i]), out);
        benchmark::DoNotOptimize(out);
        i = vvbench::next_position(i);
    }
}

void single_sample_reads(benchmark::State& state, vvtest::tier tier, unsigned mode, bool run) {
    vvbench::bench_image& v = picture();
    const groups g((mode & 8u) != 0, run);
    const auto read = reinterpret_cast<read1_fn>(vvtest::loaded_library::get().entry(
        tier, vvtest::layout::transposed, velvane::transposed_entry::read_2d_ff + mode));
    int i = 0;
    for (auto _ : state) {
        for (int k = 0; k < 4; ++k) {
            __m128 s = read(&v.descriptor, _mm_setr_ps(g.x[i][k], g.y[i][k], 0.0f, 0.0f));
            benchmark::DoNotOptimize(s);
        }
        i = vvbench::next_position(i);
    }
}

void model_reads(benchmark::State& state, unsigned mode, bool run) {
    vvbench::bench_image& v = picture();
    const groups g((mode & 8u) != 0, run);
    int i = 0;
    for (auto _ : state) {
        for (int k = 0; k < 4; ++k) {
            ref::result r = ref::read_2d_ff(v.model, mode, g.x[i][k], g.y[i][k]);
            benchmark::DoNotOptimize(r);
        }
        v.model.clear_log();
        i = vvbench::next_position(i);
    }
}

struct registration {
    registration() {
        for (const sampler_case& s : samplers)
            for (bool run : {true, false}) {
                const std::string tail = std::string(s.name) + (run ? "/run" : "/scattered");
                for (vvtest::tier t : vvtest::all_tiers) {
                    const std::string tier = vvtest::tier_tag(t);
                    benchmark::RegisterBenchmark(("read4_2d/" + tail + "/" + tier).c_str(), four_sample_read, t, s.mode, run);
                    benchmark::RegisterBenchmark(("4x_read_2d/" + tail + "/" + tier).c_str(), single_sample_reads, t,
                                                 s.mode, run);
                }
                benchmark::RegisterBenchmark(("4x_model/" + tail).c_str(), model_reads, s.mode, run);
            }
    }
} registered;

}  // namespace
BENCHMARK_MAIN();
