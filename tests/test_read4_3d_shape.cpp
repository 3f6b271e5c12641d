// The four-sample 3D reads are straight code that takes every lane out of its vector in
// registers: from each entry through every function it calls or jumps to, no branch closes a loop,
// no general-register load reads stack bytes that a whole-vector store wrote (a lane taken out
// of a vector through memory), and no stack access is indexed by a register (an array of lanes
// walked on the stack). Read from the built file's disassembly, in the build that runs the test.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "support/read4_3d.hpp"

namespace {

using namespace r43;

struct line {
    uint64_t address;
    std::string mnemonic, operands;
};

// objdump's listing of one symbol, AT&T syntax, names as in the symbol table.
std::vector<line> listing(const std::string& path, const std::string& symbol) {
    const std::string command =
        "objdump -d --no-show-raw-insn -M att '--disassemble=" + symbol + "' '" + path + "' 2>/dev/null";
    std::vector<line> out;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return out;
    static const std::regex instruction(R"(^\s*([0-9a-f]+):\s+(\S+)\s*([^#]*?)\s*(#.*)?$)");
    char buffer[4096];
    while (fgets(buffer, sizeof buffer, pipe)) {
        std::string text(buffer);
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
        std::smatch m;
        if (std::regex_match(text, m, instruction)) out.push_back({std::stoull(m[1], nullptr, 16), m[2], m[3]});
    }
    pclose(pipe);
    return out;
}

bool starts_with(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

// The target of a direct call or jump: address and symbol ("call da170 <name>").
bool direct_target(const line& l, uint64_t& address, std::string& symbol) {
    static const std::regex target(R"(^([0-9a-f]+) <([^+>]+)(\+0x[0-9a-f]+)?>$)");
    std::smatch m;
    if (!std::regex_match(l.operands, m, target)) return false;
    address = std::stoull(m[1], nullptr, 16);
    symbol = m[3].matched ? "" : std::string(m[2]);  // a function start, or a place inside one
    return true;
}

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
        std::string symbol;
        const bool branch = l.mnemonic[0] == 'j';
        if (branch && direct_target(l, target, symbol) && at.count(target)) next.push_back(at[target]);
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
        const std::string where = std::to_string(l.address) + ": " + l.mnemonic + " " + l.operands;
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

TEST(Read4_3dShape, StraightCodeWithLanesTakenInRegisters) {
    const vvtest::loaded_library& lib = ftest::library();
    std::map<std::string, std::vector<std::string>> checked;  // function -> its faults
    for (tier t : vvtest::all_tiers)
        for (vvtest::layout l : vvtest::all_layouts)
            for (unsigned mode : modes) {
                std::vector<std::string> pending{kernel_name(t, l, mode)};
                while (!pending.empty()) {
                    const std::string symbol = pending.back();
                    pending.pop_back();
                    if (checked.count(symbol)) continue;
                    const std::vector<line> code = listing(lib.path(), symbol);
                    std::vector<std::string>& faults = checked[symbol];
                    if (code.empty()) {
                        faults.push_back("no code listed");
                        continue;
                    }
                    if (has_loop(code)) faults.push_back("a loop");
                    for (const std::string& f : stack_lane_faults(code)) faults.push_back(f);
                    for (const line& c : code) {
                        uint64_t target = 0;
                        std::string callee;
                        if ((c.mnemonic == "call" || c.mnemonic == "jmp") && direct_target(c, target, callee) &&
                            !callee.empty() && callee != symbol)
                            pending.push_back(callee);
                    }
                }
            }
    EXPECT_GE(checked.size(), 96u);
    for (const auto& [symbol, faults] : checked)
        for (const std::string& f : faults) ADD_FAILURE() << symbol << ": " << f;
}

}  // namespace
