// The four-sample 3D reads are straight code that takes every lane out of its vector in
// registers: from each entry through every function it calls or jumps to, no branch closes a loop,
// no general-register load reads stack bytes that a whole-vector store wrote (a lane taken out
// of a vector through memory), and no stack access is indexed by a register (an array of lanes
// walked on the stack). Read from the built file's disassembly, in the build that runs the test.
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "host/code_paths.hpp"
#include "support/read4_3d.hpp"

namespace {

using namespace r43;

struct line {
    uint64_t address;
    std::string mnemonic, operands;
};

// One function of the listing, operands without the spaces around them.
std::vector<line> lines_of(const vvtest::function_code& f) {
    std::vector<line> out;
    for (const auto& [address, insn] : f.lines)
        out.push_back({std::stoull(address, nullptr, 16), insn.mnemonic, vvtest::bare_operands(insn)});
    return out;
}

using vvtest::starts_with;

// The target of a direct call or jump.
bool direct_target(const line& l, uint64_t& address) { return vvtest::direct_target({l.mnemonic, l.operands}, address); }

// Whether some path through the function runs an instruction twice.
bool has_loop(const std::vector<line>& code) {
    std::map<uint64_t, size_t> at;
    for (size_t i = 0; i < code.size(); ++i) at[code[i].address] = i;
    std::vector<int> state(code.size(), 0);  // 0 unseen, 1 on the current path, 2 done
    std::vector<std::pair<size_t, int>> stack{{0, 0}};
    const auto successors = [&](size_t i) {
        std::vector<size_t> next;
        const line& l = code[i];
        uint64_t target = 0;
        const bool branch = l.mnemonic[0] == 'j';
        if (branch && direct_target(l, target) && at.count(target)) next.push_back(at[target]);
        if (l.mnemonic != "jmp" && !starts_with(l.mnemonic, "ret") && l.mnemonic != "ud2" && i + 1 < code.size())
            next.push_back(i + 1);
        return next;
    };
    state[0] = 1;
    while (!stack.empty()) {
        auto& [i, k] = stack.back();
        const std::vector<size_t> next = successors(i);
        if (k == int(next.size())) {
            state[i] = 2;
            stack.pop_back();
            continue;
        }
        const size_t j = next[k++];
        if (state[j] == 1) return true;
        if (state[j] == 0) {
            state[j] = 1;
            stack.push_back({j, 0});
        }
    }
    return false;
}

// What the function does with the stack, in address order: the faults described, one each.
std::vector<std::string> stack_lane_faults(const std::vector<line>& code) {
    static const std::regex slot(R"((-?0x[0-9a-f]+)?\(%[er]sp(,%\w+,\d)?\))");
    static const std::set<std::string> vector_stores = {"movaps", "movups", "movdqa", "movdqu", "vmovaps",
                                                        "vmovups", "vmovdqa", "vmovdqu"};
    static const std::set<std::string> scalar_loads = {"mov", "movl", "movq", "movslq", "movzbl", "movzwl"};
    std::map<int64_t, bool> written_by_vector;  // stack byte -> its last store was a whole vector
    std::vector<std::string> faults;
    for (const line& l : code) {
        std::smatch m;
        if (!std::regex_search(l.operands, m, slot)) continue;
        const std::string where = vvtest::hex_address(l.address) + ": " + l.mnemonic + " " + l.operands;
        if (m[2].matched) {
            faults.push_back("indexed stack access at " + where);
            continue;
        }
        const int64_t offset = m[1].matched ? std::stoll(m[1].str(), nullptr, 16) : 0;
        const size_t comma = l.operands.rfind(',');
        const bool store = comma != std::string::npos && l.operands.find('(', comma) != std::string::npos;
        if (store) {
            const bool whole = vector_stores.count(l.mnemonic) != 0;
            const int bytes = l.operands.find("%ymm") == 0 ? 32 : 16;
            for (int b = 0; b < (whole ? bytes : 8); ++b) written_by_vector[offset + b] = whole;
        } else if (scalar_loads.count(l.mnemonic) && comma != std::string::npos &&
                   l.operands.find("mm", comma) == std::string::npos && written_by_vector[offset]) {
            faults.push_back("a lane loaded from a vector stored on the stack at " + where);
        }
    }
    return faults;
}

// The functions f enters at their start by a direct call or jump, for code_paths::walk.
void add_direct_targets(const vvtest::code_paths& paths, const vvtest::function_code& f,
                        const std::vector<line>& code, std::vector<uint64_t>& leaves_for) {
    for (const line& c : code) {
        uint64_t target = 0;
        if ((c.mnemonic == "call" || c.mnemonic == "jmp") && direct_target(c, target) && target != f.address &&
            paths.at(target))
            leaves_for.push_back(target);
    }
}

TEST(Read4_3dShape, StraightCodeWithLanesTakenInRegisters) {
    std::string error;
    const vvtest::code_paths& paths = vvtest::library_paths(error);
    EXPECT_TRUE(error.empty()) << error;
    std::map<std::string, std::vector<std::string>> checked;  // function -> its faults
    for (tier t : vvtest::all_tiers)
        for (vvtest::layout l : vvtest::all_layouts)
            for (unsigned mode : modes) {
                const std::string kernel = kernel_name(t, l, mode);
                const vvtest::function_code* entry = paths.named(kernel);
                if (!entry) {
                    checked[kernel].push_back("no code listed");
                    continue;
                }
                // Every function a direct call or jump enters at its start.
                paths.walk(
                    entry->address,
                    [&](const vvtest::function_code& f, std::vector<uint64_t>& leaves_for) {
                        if (checked.count(f.name)) return;
                        std::vector<std::string>& faults = checked[f.name];
                        const std::vector<line> code = lines_of(f);
                        if (code.empty()) {
                            faults.push_back("no code listed");
                            return;
                        }
                        if (has_loop(code)) faults.push_back("a loop");
                        for (const std::string& fault : stack_lane_faults(code)) faults.push_back(fault);
                        add_direct_targets(paths, f, code, leaves_for);
                    },
                    [](uint64_t) {});
            }
    EXPECT_GE(checked.size(), 96u);
    for (const auto& [symbol, faults] : checked)
        for (const std::string& f : faults) ADD_FAILURE() << symbol << ": " << f;
}

// The AVX plain trilinear bodies outside clamp hold 16 row starts and 8 x indices: taken out of
// their vectors all at once, they outnumber the free general registers and the body saved six
// of the host's. Taken out pair by pair beside their loads, at most one is saved.
#if defined(__x86_64__)
TEST(Read4_3dShape, AvxPlainTrilinearBodiesSaveAtMostOneRegister) {
    std::string error;
    const vvtest::code_paths& paths = vvtest::library_paths(error);
    EXPECT_TRUE(error.empty()) << error;
    int checked = 0;
    for (unsigned mode : modes) {
        if (!(mode & 16u) || (mode & 7u) == 1u) continue;  // nearest, or clamp to border
        const std::string kernel = kernel_name(tier::avx10, vvtest::layout::plain, mode);
        const vvtest::function_code* entry = paths.named(kernel);
        ASSERT_NE(entry, nullptr) << kernel;
        int saved = 0;
        paths.walk(
            entry->address,
            [&](const vvtest::function_code& f, std::vector<uint64_t>& leaves_for) {
                const std::vector<line> code = lines_of(f);
                for (const line& c : code) saved += c.mnemonic == "push" || c.mnemonic == "pushq";
                add_direct_targets(paths, f, code, leaves_for);
            },
            [](uint64_t) {});
        EXPECT_LE(saved, 1) << kernel;
        ++checked;
    }
    EXPECT_EQ(checked, 6);
}
#endif

}  // namespace
