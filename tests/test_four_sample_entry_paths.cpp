// The four-sample read entries hand their results to the host in registers: from the table slot
// through every function it jumps to, up to each return, there is no call; no result register's
// final value is loaded from the stack, directly or through register copies; and no lane move
// forms a result from the stack. So no result vector is stored and reloaded on the way. Read
// from the built file's disassembly: it holds for the code the host runs, in the build that
// runs the test. A call of the very next instruction (how 32-bit code finds its own address to
// reach constants) is a call like any other: the 32-bit entries form their constants in
// registers or read them from the descriptor's blocks.

#include "host/code_paths.hpp"
#include "host/disassembly.hpp"
#include "host/library.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

using vvtest::function_code;
using vvtest::instruction;
using vvtest::joined;
using vvtest::starts_with;

// The number of a vector register operand (%xmmN or %ymmN), else -1.
int vector_register(const std::string& operand) {
    if (operand.size() < 5 || operand[0] != '%' || (operand[1] != 'x' && operand[1] != 'y') ||
        operand.compare(2, 2, "mm") != 0)
        return -1;
    return std::atoi(operand.c_str() + 4);
}

// Instructions that move lanes without computing on them: a result they write holds whatever
// their sources held.
bool moves_lanes(const std::string& mnemonic) {
    const std::string m = vvtest::without_vex_prefix(mnemonic);
    static const char* const prefixes[] = {"mov", "unpck", "punpck", "shuf", "pshuf", "insert", "blend",
                                           "pblend", "perm", "broadcast", "extract", "palignr", "pinsr"};
    for (const char* p : prefixes)
        if (starts_with(m, p) && m != "movmskps" && m != "movmskpd") return true;
    return false;
}

// A copy of a whole register into another.
bool copies_register(const std::string& mnemonic, const std::vector<std::string>& ops) {
    static const std::set<std::string> copies = {"movaps", "movups", "movapd", "movupd", "movdqa", "movdqu"};
    const std::string m = vvtest::without_vex_prefix(mnemonic);
    return copies.count(m) && ops.size() == 2 && vector_register(ops[0]) >= 0;
}

// Instructions whose last operand is read, not written.
bool writes_nothing(const std::string& mnemonic) {
    const std::string m = vvtest::without_vex_prefix(mnemonic);
    return starts_with(m, "ucomis") || starts_with(m, "comis") || starts_with(m, "ptest") ||
           starts_with(m, "testp");
}

struct path_report {
    std::vector<std::string> faults;  // one line each: function, address, what
    std::set<std::string> functions;  // every function the path runs through
};

class path_checker {
public:
    path_checker(const std::vector<function_code>& code, int result_registers)
        : paths_(code), results_(result_registers) {}

    path_report check(uint64_t entry) {
        report_ = {};
        paths_.walk(
            entry, [&](const function_code& f, std::vector<uint64_t>& leaves_for) { check_function(f, leaves_for); },
            [&](uint64_t at) { fault("?", at, "a jump to an address where no function starts"); });
        return report_;
    }

private:
    struct decoded {
        uint64_t address;
        const instruction* insn;
        std::vector<std::string> ops;
        std::vector<size_t> successors;
    };

    void fault(const std::string& function, uint64_t address, const std::string& what) {
        report_.faults.push_back(function + " at " + vvtest::hex_address(address) + ": " + what);
    }

    bool is_stack_operand(const std::string& op, bool frame_pointer) const {
        if (op.find("(%rsp") != std::string::npos || op.find("(%esp") != std::string::npos) return true;
        return frame_pointer && (op.find("(%rbp") != std::string::npos || op.find("(%ebp") != std::string::npos);
    }

    void check_function(const function_code& f, std::vector<uint64_t>& pending) {
        report_.functions.insert(f.name);
        std::vector<decoded> code;
        std::map<uint64_t, size_t> index;
        for (const auto& [address, insn] : f.lines) {
            index[std::stoull(address, nullptr, 16)] = code.size();
            code.push_back({std::stoull(address, nullptr, 16), &insn, vvtest::operand_list(insn), {}});
        }
        bool frame_pointer = false;
        for (const decoded& d : code) {
            const std::string& m = d.insn->mnemonic;
            if (starts_with(m, "mov") && d.ops.size() == 2 &&
                ((d.ops[0] == "%rsp" && d.ops[1] == "%rbp") || (d.ops[0] == "%esp" && d.ops[1] == "%ebp")))
                frame_pointer = true;
        }

        // Control flow; only the code reachable from the symbol is checked (padding is not).
        std::vector<bool> reachable(code.size(), false);
        std::vector<std::vector<size_t>> predecessors(code.size());
        std::vector<size_t> returns;
        std::vector<size_t> work{0};
        while (!work.empty() && !code.empty()) {
            const size_t i = work.back();
            work.pop_back();
            if (reachable[i]) continue;
            reachable[i] = true;
            decoded& d = code[i];
            const std::string& m = d.insn->mnemonic;
            const bool last = i + 1 == code.size();
            auto next = [&] {
                if (last) fault(f.name, d.address, "runs off the end of the function");
                else d.successors.push_back(i + 1);
            };
            auto target = [&] {
                uint64_t to = 0;
                if (!vvtest::direct_target(*d.insn, to)) {
                    fault(f.name, d.address, "an indirect jump: " + m + d.insn->operands);
                    return;
                }
                if (const auto it = index.find(to); it != index.end()) d.successors.push_back(it->second);
                else pending.push_back(to);  // a jump into another function: its code is on the path
            };
            if (starts_with(m, "ret")) {
                returns.push_back(i);
            } else if (m == "ud2") {
            } else if (starts_with(m, "call")) {
                fault(f.name, d.address, "a call: " + m + d.insn->operands);
                next();
            } else if (starts_with(m, "jmp")) {
                target();
            } else if (m[0] == 'j') {
                target();
                next();
            } else {
                next();
            }
            for (size_t s : d.successors) work.push_back(s);
        }
        for (size_t i = 0; i < code.size(); ++i)
            if (reachable[i])
                for (size_t s : code[i].successors) predecessors[s].push_back(i);

        // Where each result register's value at a return was formed.
        for (size_t r : returns)
            for (int reg = 0; reg < results_; ++reg) {
                std::set<std::pair<size_t, int>> visited;
                std::vector<std::pair<size_t, int>> states{{r, reg}};  // value of reg before code[i]
                while (!states.empty()) {
                    const auto [i, want] = states.back();
                    states.pop_back();
                    if (!visited.insert({i, want}).second) continue;
                    for (size_t p : predecessors[i]) {
                        const decoded& d = code[p];
                        const std::string& m = d.insn->mnemonic;
                        const bool defines = !d.ops.empty() && vector_register(d.ops.back()) == want &&
                                             !writes_nothing(m);
                        if (!defines) {
                            states.push_back({p, want});
                            continue;
                        }
                        if (!moves_lanes(m)) continue;  // computed here
                        for (size_t k = 0; k + 1 < d.ops.size(); ++k)
                            if (is_stack_operand(d.ops[k], frame_pointer))
                                fault(f.name, d.address,
                                      "result register " + std::to_string(reg) + " is reloaded from the stack: " + m +
                                          d.insn->operands);
                        if (copies_register(m, d.ops)) states.push_back({p, vector_register(d.ops[0])});
                    }
                }
            }
    }

    vvtest::code_paths paths_;
    const int results_;
    path_report report_;
};

// The checker on small hand-written functions, so that a checker which finds nothing cannot pass
// the library's entries.
TEST(FourSampleEntryPaths, CheckerFindsCallsAndReloadedResults) {
    const std::string text = R"(
0000000000001000 <adapter>:
    1000:	push   %rbp
    1001:	mov    %rsp,%rbp
    1004:	sub    $0x40,%rsp
    1008:	call   2000 <good>
    100d:	movaps (%rsp),%xmm0
    1011:	movaps 0x10(%rsp),%xmm1
    1016:	vinsertf128 $0x1,0x20(%rsp),%ymm2,%ymm2
    101e:	movaps %xmm2,%xmm3
    1021:	leave
    1022:	ret
0000000000002000 <good>:
    2000:	movaps %xmm0,%xmm2
    2003:	addps  %xmm1,%xmm2
    2006:	movaps %xmm2,0x10(%rsp)
    200b:	movaps %xmm2,%xmm0
    200e:	mulps  0x10(%rsp),%xmm1
    2013:	movaps 0x10(%rsp),%xmm5
    2018:	unpcklps %xmm5,%xmm2
    201b:	movaps %xmm1,%xmm3
    201e:	ret
    201f:	movaps (%rsp),%xmm0
0000000000003000 <entry>:
    3000:	mov    %rdi,%rax
    3003:	jmp    4000 <branchy>
0000000000004000 <branchy>:
    4000:	test   %eax,%eax
    4002:	je     400d <branchy+0xd>
    4004:	movaps %xmm4,%xmm5
    4007:	jmp    4012 <branchy+0x12>
    400d:	movups -0x10(%rsp),%xmm5
    4012:	movaps %xmm5,%xmm1
    4015:	ucomiss %xmm2,%xmm1
    4018:	ret
0000000000005000 <program_counter>:
    5000:	call   5005 <program_counter+0x5>
    5005:	pop    %eax
    5006:	call   *%ecx
    5008:	ret
)";
    const std::vector<function_code> code = vvtest::parse_disassembly(text);
    ASSERT_EQ(code.size(), 5u);
    const auto faults = [&](uint64_t entry) { return path_checker(code, 4).check(entry).faults; };

    // The old shape: a call, then all four results reloaded (the last through a copy of a
    // half-reloaded register). A called function is no part of the path: the call is the fault.
    const std::vector<std::string> adapter = faults(0x1000);
    EXPECT_EQ(adapter.size(), 5u) << joined(adapter);
    for (const char* line : {"adapter at 1008: a call", "adapter at 100d: result register 0",
                             "adapter at 1011: result register 1", "adapter at 1016: result register 2",
                             "adapter at 1016: result register 3"})
        EXPECT_NE(joined(adapter).find(line), std::string::npos) << line << "\n" << joined(adapter);
    EXPECT_EQ(path_checker(code, 4).check(0x1000).functions, (std::set<std::string>{"adapter"}));
    EXPECT_EQ(path_checker(code, 2).check(0x1000).faults.size(), 3u) << "two result registers";

    // A result kept in a register after its value was stored, a stored temporary read back
    // into arithmetic or a shuffle (the 32-bit build's eight registers spill temporaries),
    // unreachable padding: nothing to report.
    EXPECT_TRUE(faults(0x2000).empty()) << joined(faults(0x2000));

    // Through the tail jump: the reload on one branch reaches result 1 through a copy; the other
    // branch is clean, and the compare writes nothing.
    const std::vector<std::string> branchy = faults(0x3000);
    ASSERT_EQ(branchy.size(), 1u) << joined(branchy);
    EXPECT_NE(branchy[0].find("branchy at 400d: result register 1"), std::string::npos) << branchy[0];

    // The program-counter idiom is a call, and so is an indirect one.
    const std::vector<std::string> program_counter = faults(0x5000);
    EXPECT_EQ(program_counter.size(), 2u) << joined(program_counter);
    for (const char* line : {"program_counter at 5000: a call", "program_counter at 5006: a call"})
        EXPECT_NE(joined(program_counter).find(line), std::string::npos) << line << "\n" << joined(program_counter);
}

struct family {
    const char* name;
    unsigned plain_block, transposed_block;
};

// Every kernel of the family's two blocks (the slots whose symbol is a four-sample read, the
// others holding trap entries), in every tier.
void check_entry_paths(const family& fam) {
    const vvtest::loaded_library& lib = vvtest::loaded_library::get();
    std::string error;
    const std::vector<function_code>& code = vvtest::library_code(error);
    ASSERT_TRUE(error.empty()) << error;

    for (vvtest::tier t : vvtest::all_tiers) {
        // The AVX tier returns two 256-bit registers, the SSE tiers four 128-bit ones.
        path_checker checker(code, t == vvtest::tier::avx10 ? 2 : 4);
        for (vvtest::layout l : vvtest::all_layouts) {
            const unsigned block = l == vvtest::layout::plain ? fam.plain_block : fam.transposed_block;
            unsigned kernels = 0;
            for (unsigned mode = 0; mode < 256; ++mode) {
                const vvtest::loaded_library::slot_code code = lib.code_of(t, l, block + mode);
                const std::string& name = code.name;
                if (!starts_with(name, fam.name)) continue;
                ++kernels;
                const path_report report = checker.check(code.address);
                std::string path;
                for (const std::string& f : report.functions) path += " " + f;
                SCOPED_TRACE(name + " runs through" + path);
                EXPECT_FALSE(report.functions.empty());
                for (const std::string& f : report.faults) ADD_FAILURE() << f;
            }
            EXPECT_EQ(kernels, 16u) << fam.name << " " << vvtest::tier_tag(t) << " " << vvtest::layout_name(l);
        }
    }
}

TEST(FourSampleEntryPaths, TwoDimensionalReadsReturnInRegisters) {
    check_entry_paths({"__read4_2d_", velvane::plain_entry::read4_2d_ff, velvane::transposed_entry::read4_2d_ff});
}

TEST(FourSampleEntryPaths, ThreeDimensionalReadsReturnInRegisters) {
    check_entry_paths({"__read4_3d_", velvane::plain_entry::read4_3d_ff, velvane::transposed_entry::read4_3d_ff});
}

}  // namespace
