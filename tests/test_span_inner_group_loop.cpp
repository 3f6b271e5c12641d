// The loop that the unnormalized bilinear general and fractional row spans run for groups whose
// corners all lie inside the image holds no test of its own per sample or per corner, and no call.
//
// The loop is found by running the kernel: each span is read twice, one instruction at a time,
// once with 12 and once with 28 inside groups. The instructions that ran more often in the longer
// call are the ones run per inside group (setup, the groups near the ends and the lead formed past
// the last group are the same in both calls). Their runs per added group give the conditional
// branches and instructions one inside group costs, whatever the compiler's unrolling or layout.
#include <gtest/gtest.h>

#include <sys/mman.h>

#include <array>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "host/code_paths.hpp"
#include "host/single_step.hpp"
#include "support/span_reads.hpp"

namespace {

using namespace spantest;

// Conditional branches an inside group may run. A test per sample would add 4, one per corner 16.
//
// General span, 2: another group remains; the next group is again a group of 2 x 2 blocks (its
// test is formed a group ahead).
constexpr unsigned general_branches = 2;
// General span, groups that are not 2 x 2 blocks inside the image (corners pinned by clamp to
// edge), 4: such a group passes the block loop's two tests (another group remains, the group
// is a block group) on its way, then the count of groups twice more, before its corners and
// after them.
constexpr unsigned general_corner_branches = 4;
// Fractional row span, 3, each depending on the group: another group remains; the next group
// has no lane at the far edge; every lane's two columns are neighbours (one test for the four
// lanes, which picks one offset per lane over two). What is fixed for the call (the direction,
// which edge is far; one row or two; whether the row's column offsets fit 32 bits) picks one
// copy of the loop before it starts and is not tested again per group (rows of 2^29 columns or
// more, not traced here, share one copy that tests them).
constexpr unsigned fractional_row_branches = 3;

struct loop_case {
    const char* name;
    int width, height;
    float ox, oy, sx, sy;
    unsigned branches;
    bool edge_only;  // clamp to edge alone: the span's samples lie outside the image
};

// Every sample of every group lies inside the image, its corners too, except in the last case:
// clamp to edge pins every corner into the image, so its general span loads every group's
// corners untested, far outside the image too (there every group is corner by corner).
constexpr std::array<loop_case, 5> cases{{
    {"general span", 40, 40, 4.3f, 5.7f, 0.07f, 0.05f, general_branches, false},
    {"fractional row span, two rows", 100, 8, 2.3f, 3.3f, 0.29f, 0.0f, fractional_row_branches, false},
    {"fractional row span, one row", 100, 8, 2.3f, 3.5f, 0.29f, 0.0f, fractional_row_branches, false},
    {"fractional row span, leftward", 100, 8, 90.3f, 3.3f, -0.29f, 0.0f, fractional_row_branches, false},
    {"general span beyond the left and bottom edges", 40, 40, -20.3f, 50.7f, -0.07f, 0.05f, general_corner_branches,
     true},
}};

constexpr uintptr_t short_groups = 12, long_groups = 28;

struct listed {
    const vvtest::instruction* insn;
    const vvtest::function_code* function;
};

// The library's instructions by their runtime address.
class runtime_code {
public:
    runtime_code() {
        for (const vvtest::function_code& f : vvtest::library_code(error_))
            for (const auto& [address, insn] : f.lines)
                at_[std::stoull(address, nullptr, 16) + lib().load_base()] = {&insn, &f};
    }
    const std::string& error() const { return error_; }
    uintptr_t begin() const { return at_.empty() ? 0 : at_.begin()->first; }
    uintptr_t end() const { return at_.empty() ? 0 : at_.rbegin()->first + 16; }
    const listed* find(uintptr_t runtime_address) const {
        const auto i = at_.find(runtime_address);
        return i == at_.end() ? nullptr : &i->second;
    }

private:
    std::map<uintptr_t, listed> at_;
    std::string error_;
};

// What one inside group runs, from the difference of the two traces.
struct group_cost {
    double instructions = 0, branches = 0;
    std::vector<std::string> faults;
    std::string branch_lines;  // the conditional branches, for a failure message
};

// One call through the table slot, traced; the destination is allocated before the trace starts.
vvtest::instruction_counts trace_span(const runtime_code& code, tier t, layout l, unsigned mode,
                                      const velvane::image_descriptor* d, const span_call& c, span_output& out) {
    const velvane::table_entry e = span_entry(t, l, mode);
    std::vector<quad> plain(l == layout::plain ? 4 * c.groups() : 0);
    std::array<std::vector<quad>, 4> channels;
    for (auto& a : channels) a.resize(l == layout::plain ? 0 : c.groups());
    auto f = [&](int i) { return reinterpret_cast<float*>(channels[i].data()); };
    return vvtest::count_instructions(code.begin(), code.end(), [&] {
        if (l == layout::plain)
            out.report =
                vvtest::call_read_span_plain(e, d, c.start, c.count, plain.data(), c.origin, c.step, &out.result);
        else
            out.report = vvtest::call_read_span_transposed(e, d, c.start, c.count, f(0), f(1), f(2), f(3), c.origin,
                                                           c.step, &out.result);
    });
}

group_cost inside_group_cost(const runtime_code& code, tier t, layout l, unsigned mode,
                             const velvane::image_descriptor* d, const loop_case& k) {
    group_cost cost;
    std::map<uint64_t, uint64_t> runs[2];
    for (int i = 0; i < 2; ++i) {
        const span_call c(k.ox, k.oy, k.sx, k.sy, 0, 4 * (i == 0 ? short_groups : long_groups));
        span_output out;
        const vvtest::instruction_counts trace = trace_span(code, t, l, mode, d, c, out);
        if (!trace.error.empty() || trace.overflowed || trace.at.empty()) {
            cost.faults.push_back("no trace: " + (trace.overflowed ? std::string("too long") : trace.error));
            return cost;
        }
        if (!out.report.clean() || out.result != 0) cost.faults.push_back("call: " + out.report.describe());
        runs[i] = trace.at;
    }
    const double added = double(long_groups - short_groups);
    for (const auto& [address, times] : runs[1]) {
        const auto before = runs[0].find(address);
        const uint64_t more = times - (before == runs[0].end() ? 0 : before->second);
        if (more == 0) continue;
        const listed* at = code.find(address);
        if (!at) {
            cost.faults.push_back("ran " + vvtest::hex_address(address) + ", which is no instruction of the listing");
            continue;
        }
        const std::string& m = at->insn->mnemonic;
        const std::string text = m + " " + vvtest::bare_operands(*at->insn);
        cost.instructions += double(more) / added;
        if (m.rfind("call", 0) == 0) cost.faults.push_back("a call in the loop: " + text);
        if (m[0] == 'j' && m != "jmp") {
            cost.branches += double(more) / added;
            std::ostringstream o;
            o << "\n  " << vvtest::hex_address(address - lib().load_base()) << " <" << at->function->name << "+0x"
              << std::hex << address - lib().load_base() - at->function->address << std::dec << ">: " << text << " ("
              << more << " more runs)";
            cost.branch_lines += o.str();
        }
    }
    return cost;
}

void expect_branch_free_groups(const runtime_code& code, tier t, layout l, unsigned mode,
                               const velvane::image_descriptor* d, const loop_case& k) {
    const group_cost cost = inside_group_cost(code, t, l, mode, d, k);
    const std::string what = where(t, l, mode) + ", " + k.name;
    for (const std::string& f : cost.faults) ADD_FAILURE() << what << ": " << f;
    // A loop at all: a group's corner loads alone are 8 or more instructions.
    EXPECT_GE(cost.instructions, 20.0) << what;
    EXPECT_LE(cost.branches, double(k.branches))
        << what << ": " << cost.branches << " conditional branches and " << cost.instructions
        << " instructions per group" << cost.branch_lines;
}

TEST(SpanInnerGroupLoop, NoPerSampleBranchAndNoCall) {
    const runtime_code code;
    ASSERT_TRUE(code.error().empty()) << code.error();
    for (const loop_case& k : cases) {
        const vvtest::test_image img = counting_image(k.width, k.height);
        for (tier t : vvtest::all_tiers)
            for (layout l : vvtest::all_layouts)
                for (unsigned mode : {linear_border, linear_edge})
                    if (mode == linear_edge || !k.edge_only)
                        expect_branch_free_groups(code, t, l, mode, img.descriptor(), k);
    }
}

#if defined(__x86_64__)
// An image whose last pixel lies 4 GiB or more past its first: the general span forms its
// corners' offsets with the whole pitch, one lane at a time, in a loop of its own. Row 1 starts
// 256 bytes below 4 GiB; only the pages the span reads are ever touched.
TEST(SpanInnerGroupLoop, NoPerSampleBranchWithOffsetsPast4GiB) {
    const runtime_code code;
    ASSERT_TRUE(code.error().empty()) << code.error();
    const uint64_t pitch = (uint64_t(1) << 32) - 256;
    const size_t bytes = pitch + 40 * 8;
    void* pixels = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (pixels == MAP_FAILED) GTEST_SKIP() << "no 4 GiB of address space to map";
    alignas(16) velvane::constant_block_a a{};
    alignas(16) velvane::constant_block_b b{};
    velvane::fill_constant_blocks(a, b);
    velvane::image_descriptor d{};
    const int32_t max_index[4] = {39, 1, 0, 0};
    const float extent[4] = {40.0f, 2.0f, 1.0f, 1.0f};
    for (int i = 0; i < 4; ++i) {
        d.max_index[i] = max_index[i];
        d.extent[i] = extent[i];
    }
    d.row_pitch = pitch;
    d.pixel_base = pixels;
    d.constant_block_a = &a;
    d.constant_block_b = &b;
    // Rows 0 and 1 blended in every group: 0.5 <= y < 1.5.
    const loop_case k{"general span, offsets past 4 GiB", 40, 2, 4.3f, 0.6f, 0.07f, 0.007f, general_branches, false};
    for (tier t : vvtest::all_tiers)
        for (layout l : vvtest::all_layouts)
            for (unsigned mode : {linear_border, linear_edge}) expect_branch_free_groups(code, t, l, mode, &d, k);
    munmap(pixels, bytes);
}
#endif

}  // namespace
