// The loop that the unnormalized bilinear general and fractional row spans run for groups whose
// corners all lie inside the image holds no test of its own per sample or per corner, and no call.
//
// The loop is found by running the kernel: each span is read twice, one instruction at a time,
// once with 32 and once with 64 inside groups. The instructions that ran more often in the longer
// call are the ones run per inside group (setup, the groups near the ends and the lead formed past
// the last group are the same in both calls). Their runs per added group give the conditional
// branches and instructions one inside group costs, whatever the compiler's unrolling or layout.
//
// A group needs at most three conditional branches (written next to the bound below); a per-sample
// test would add at least 4 and a per-corner one 16.
#include <gtest/gtest.h>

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

// Per inside group, in every tier, layout and build:
// - whether another group remains (the count of groups);
// - whether the next group goes on in this loop: the general span's next group is a 2 x 2 block
//   group (formed a group ahead), the fractional row span's next group has no lane at the far edge;
// - the fractional row span only: whether every lane's two columns are neighbours, which picks
//   one offset per lane over two (one test for the group's four lanes, never per lane).
// The compiler may fold two of them into one; it may not add one.
constexpr unsigned branch_bound = 3;

struct loop_case {
    const char* name;
    int width, height;
    float ox, oy, sx, sy;
};

// Every sample of every group lies inside the image, its corners too, for 64 groups.
constexpr std::array<loop_case, 4> cases{{
    {"general span", 40, 40, 4.3f, 5.7f, 0.07f, 0.05f},
    {"fractional row span, two rows", 100, 8, 2.3f, 3.3f, 0.29f, 0.0f},
    {"fractional row span, one row", 100, 8, 2.3f, 3.5f, 0.29f, 0.0f},
    {"fractional row span, leftward", 100, 8, 90.3f, 3.3f, -0.29f, 0.0f},
}};

constexpr uintptr_t short_groups = 32, long_groups = 64;

struct listed {
    const vvtest::instruction* insn;
    const std::string* function;
};

class library_code {
public:
    library_code() {
        listing_ = vvtest::disassemble(lib().path(), error_);
        for (const vvtest::function_code& f : listing_)
            for (const auto& [address, insn] : f.lines)
                at_[std::stoull(address, nullptr, 16) + lib().load_base()] = {&insn, &f.name};
    }
    const std::string& error() const { return error_; }
    uintptr_t begin() const { return at_.empty() ? 0 : at_.begin()->first; }
    uintptr_t end() const { return at_.empty() ? 0 : at_.rbegin()->first + 16; }
    const listed* find(uintptr_t runtime_address) const {
        const auto i = at_.find(runtime_address);
        return i == at_.end() ? nullptr : &i->second;
    }

private:
    std::vector<vvtest::function_code> listing_;
    std::map<uintptr_t, listed> at_;
    std::string error_;
};

// What one inside group runs, from the difference of the two traces.
struct group_cost {
    double instructions = 0, branches = 0;
    std::vector<std::string> faults;
    std::string branch_lines;  // the conditional branches, for a failure message
};

vvtest::instruction_counts trace_span(const library_code& code, tier t, layout l, unsigned mode,
                                      const vvtest::test_image& img, const span_call& c, span_output& out) {
    const velvane::table_entry e = span_entry(t, l, mode);
    const size_t n = 4 * c.groups();
    std::vector<quad> plain(l == layout::plain ? n : 0);
    std::array<std::vector<quad>, 4> channels;
    for (auto& a : channels) a.resize(l == layout::plain ? 0 : c.groups());
    auto f = [&](int i) { return reinterpret_cast<float*>(channels[i].data()); };
    return vvtest::count_instructions(code.begin(), code.end(), [&] {
        if (l == layout::plain)
            out.report = vvtest::call_read_span_plain(e, img.descriptor(), c.start, c.count, plain.data(), c.origin,
                                                      c.step, &out.result);
        else
            out.report = vvtest::call_read_span_transposed(e, img.descriptor(), c.start, c.count, f(0), f(1), f(2),
                                                           f(3), c.origin, c.step, &out.result);
    });
}

group_cost inside_group_cost(const library_code& code, tier t, layout l, unsigned mode, const loop_case& k) {
    group_cost cost;
    const vvtest::test_image img = counting_image(k.width, k.height);
    std::map<uint64_t, uint64_t> runs[2];
    for (int i = 0; i < 2; ++i) {
        const span_call c(k.ox, k.oy, k.sx, k.sy, 0, 4 * (i == 0 ? short_groups : long_groups));
        span_output out;
        const vvtest::instruction_counts trace = trace_span(code, t, l, mode, img, c, out);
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
        const listed* l = code.find(address);
        if (!l) {
            cost.faults.push_back("ran " + vvtest::hex_address(address) + ", which is no instruction of the listing");
            continue;
        }
        const std::string& m = l->insn->mnemonic;
        cost.instructions += double(more) / added;
        if (m.rfind("call", 0) == 0) cost.faults.push_back("a call: " + m + " " + vvtest::bare_operands(*l->insn));
        if (m[0] == 'j' && m != "jmp") {
            cost.branches += double(more) / added;
            std::ostringstream o;
            o << "\n  " << *l->function << "+0x" << std::hex << address - lib().load_base() << std::dec << ": " << m
              << " " << vvtest::bare_operands(*l->insn) << " (" << more << " more runs)";
            cost.branch_lines += o.str();
        }
    }
    return cost;
}

TEST(SpanInnerGroupLoop, NoPerSampleBranchAndNoCall) {
    const library_code code;
    ASSERT_TRUE(code.error().empty()) << code.error();
    for (tier t : vvtest::all_tiers)
        for (layout l : vvtest::all_layouts)
            for (unsigned mode : {linear_border, linear_edge})
                for (const loop_case& k : cases) {
                    const group_cost cost = inside_group_cost(code, t, l, mode, k);
                    const std::string what = where(t, l, mode) + ", " + k.name;
                    for (const std::string& f : cost.faults) ADD_FAILURE() << what << ": " << f;
                    // A loop at all: a group costs dozens of instructions (16 corners' loads alone).
                    EXPECT_GE(cost.instructions, 20.0) << what;
                    EXPECT_LE(cost.branches, double(branch_bound))
                        << what << ": " << cost.branches << " conditional branches per group, "
                        << cost.instructions << " instructions" << cost.branch_lines;
                    std::printf("%s: %.2f branches, %.2f instructions per group\n", what.c_str(), cost.branches,
                                cost.instructions);
                }
}

}  // namespace
