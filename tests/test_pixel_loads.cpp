// An 8-byte pixel is one load in every build: no function of the built library reads a pixel's
// first word with a 4-byte load and then inserts its second word, the 4 bytes after it, into
// lane 1 of the same register (movd or movss, then pinsrd or insertps from memory). A 64-bit
// integer load comes out that way in a 32-bit build, where the compiler has no 64-bit integer
// register to load it through.
//
// Only image memory holds pixels: a split reload of the kernel's own spill (an operand based on
// the stack pointer) is no pixel load.
//
// The run path's pixels that are read as 4-byte loads by design (two plain 4-byte loads, lanes
// joined by an unpack) are not this pattern; the run-load test checks their shape.

#include "host/code_paths.hpp"
#include "host/disassembly.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

namespace {

using vvtest::function_code;
using vvtest::instruction;

// A memory operand split into its displacement and the rest ("(%ecx,%edx,8)").
struct memory_operand {
    long displacement = 0;
    std::string address;
};

bool parse_memory(const std::string& operand, memory_operand& m) {
    static const std::regex memory(R"((-?(?:0x[0-9a-f]+|\d+))?(\([%\w,]*\)))");
    std::smatch match;
    if (!std::regex_match(operand, match, memory)) return false;
    m.displacement = match[1].matched ? std::strtol(match[1].str().c_str(), nullptr, 0) : 0;
    m.address = match[2].str();
    return true;
}

bool is_xmm(const std::string& operand) { return operand.rfind("%xmm", 0) == 0; }

bool on_the_stack(const memory_operand& m) { return m.address.rfind("(%esp", 0) == 0 || m.address.rfind("(%rsp", 0) == 0; }

// A 4-byte vector load of lane 0: "movd MEM,%xmmN" or "movss MEM,%xmmN" (VEX forms too).
bool four_byte_load(const instruction& insn, const std::vector<std::string>& ops, memory_operand& from) {
    const std::string m = vvtest::without_vex_prefix(insn.mnemonic);
    return (m == "movd" || m == "movss") && ops.size() == 2 && is_xmm(ops[1]) && parse_memory(ops[0], from);
}

// An insert of 4 bytes from memory into lane 1: "pinsrd $0x1,MEM,%xmmN" or "insertps $0x10,
// MEM,%xmmN" (lane 1, no zeroing), or the VEX forms with a source register before the
// destination. `into` is the register the inserted value is merged with.
bool lane1_insert(const instruction& insn, const std::vector<std::string>& ops, memory_operand& from,
                  std::string& into) {
    const std::string m = vvtest::without_vex_prefix(insn.mnemonic);
    const bool vex = insn.mnemonic != m;
    if (m != "pinsrd" && m != "insertps") return false;
    if (ops.size() != (vex ? 4u : 3u) || !parse_memory(ops[1], from)) return false;
    const long selector = std::strtol(ops[0].c_str() + 1, nullptr, 0);
    if (m == "pinsrd" ? (selector & 3) != 1 : selector != 0x10) return false;
    into = ops[2];
    return is_xmm(into);
}

// The destination register of an instruction that writes a vector register, else "".
std::string written_xmm(const std::vector<std::string>& ops) {
    return !ops.empty() && is_xmm(ops.back()) ? ops.back() : "";
}

// Each split pixel load of the function: "<address>: <first load> / <insert>".
std::vector<std::string> split_pixel_loads(const function_code& f) {
    std::vector<std::string> found;
    for (size_t i = 0; i < f.lines.size(); ++i) {
        const instruction& insn = f.lines[i].second;
        const std::vector<std::string> ops = vvtest::operand_list(insn);
        memory_operand second;
        std::string into;
        if (!lane1_insert(insn, ops, second, into) || on_the_stack(second)) continue;
        // The last instruction before it that wrote the merged register.
        for (size_t j = i; j-- > 0;) {
            const instruction& before = f.lines[j].second;
            const std::vector<std::string> before_ops = vvtest::operand_list(before);
            if (written_xmm(before_ops) != into) continue;
            memory_operand first;
            if (four_byte_load(before, before_ops, first) && first.address == second.address &&
                first.displacement + 4 == second.displacement)
                found.push_back(f.lines[i].first + ": " + before.mnemonic + " " + vvtest::bare_operands(before) +
                                " / " + insn.mnemonic + " " + vvtest::bare_operands(insn));
            break;
        }
    }
    return found;
}

// The finder on small listings: the split forms are found, one-load forms and inserts of
// other bytes are not.
TEST(PixelLoads, SplitLoadFinderSeesTheSplitForms) {
    const std::string text =
        "00001000 <split_sse>:\n"
        "    1000:\tmovd   (%ecx,%edx,8),%xmm0\n"
        "    1005:\tpinsrd $0x1,0x4(%ecx,%edx,8),%xmm0\n"
        "00001010 <split_vex>:\n"
        "    1010:\tvmovd  0x10(%eax),%xmm2\n"
        "    1015:\tvpinsrd $0x1,0x14(%eax),%xmm2,%xmm3\n"
        "00001020 <split_insertps>:\n"
        "    1020:\tmovss  -0x8(%esi),%xmm1\n"
        "    1025:\tinsertps $0x10,-0x4(%esi),%xmm1\n"
        "00001030 <one_load>:\n"
        "    1030:\tmovsd  (%ecx,%edx,8),%xmm0\n"
        "    1035:\tvmovq  0x8(%eax),%xmm1\n"
        "    103a:\tmovhps 0x10(%eax),%xmm1\n"
        "00001040 <not_a_pixel>:\n"
        "    1040:\tmovd   (%ecx),%xmm0\n"
        "    1045:\tpinsrd $0x1,0x4(%edx),%xmm0\n"
        "    104a:\tmovd   (%ecx),%xmm1\n"
        "    104f:\tpinsrd $0x2,0x4(%ecx),%xmm1\n"
        "    1054:\tmovd   (%ecx),%xmm2\n"
        "    1059:\tpaddd  %xmm3,%xmm2\n"
        "    105d:\tpinsrd $0x1,0x4(%ecx),%xmm2\n"
        "    1062:\tmovss  (%ecx),%xmm4\n"
        "    1066:\tmovss  0x4(%ecx),%xmm5\n"
        "    106a:\tunpcklps %xmm5,%xmm4\n"
        "    106e:\tmovd   0xcc(%esp),%xmm6\n"
        "    1074:\tpinsrd $0x1,0xd0(%esp),%xmm6\n";
    const std::vector<function_code> listing = vvtest::parse_disassembly(text);
    ASSERT_EQ(listing.size(), 5u);
    const std::vector<size_t> expected = {1, 1, 1, 0, 0};
    for (size_t k = 0; k < listing.size(); ++k)
        EXPECT_EQ(split_pixel_loads(listing[k]).size(), expected[k]) << listing[k].name;
}

TEST(PixelLoads, EveryEightBytePixelIsOneLoad) {
    std::string error;
    const std::vector<function_code>& code = vvtest::library_code(error);
    ASSERT_TRUE(error.empty()) << error;
    ASSERT_GT(code.size(), 1000u);
    std::vector<std::string> offenders;
    size_t splits = 0;
    for (const function_code& f : code) {
        const std::vector<std::string> found = split_pixel_loads(f);
        if (found.empty()) continue;
        splits += found.size();
        if (offenders.size() < 20) offenders.push_back(f.name + " (" + std::to_string(found.size()) + "), " + found[0]);
    }
    EXPECT_EQ(splits, 0u) << "pixels loaded as two 4-byte loads, in the first functions:\n"
                          << vvtest::joined(offenders);
}

}  // namespace
