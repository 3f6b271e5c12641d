// The shape of the built bilinear span kernels where the shape is the point: in the AVX tier the
// plain-layout kernels' second row pass reads two stored samples back as one 256-bit value,
// blends them in 256-bit registers and stores them whole (a 256-bit load and a 256-bit store of
// the same address with a 256-bit subtract and add between them). This looks at the
// disassembly of the built library, kernel by kernel.

#include "host/code_paths.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct line {
    std::string mnemonic, operands;
};

// The instructions of one function of the library, operands without the spaces around them.
std::vector<line> disassembly_of(const std::vector<vvtest::function_code>& listing, const std::string& symbol) {
    std::vector<line> code;
    for (const vvtest::function_code& f : listing) {
        if (f.name != symbol) continue;
        for (const auto& [address, insn] : f.lines) code.push_back({insn.mnemonic, vvtest::bare_operands(insn)});
    }
    return code;
}

// "MEM,%ymmN" of a 256-bit load, or "%ymmN,MEM" of a 256-bit store: the memory operand.
std::string memory_of(const line& l, bool load) {
    if (l.mnemonic != "vmovups" && l.mnemonic != "vmovaps") return "";
    const size_t comma = l.operands.rfind(',');
    if (comma == std::string::npos) return "";
    const std::string first = l.operands.substr(0, comma), second = l.operands.substr(comma + 1);
    const std::string& reg = load ? second : first;
    const std::string& mem = load ? first : second;
    if (!vvtest::starts_with(reg, "%ymm") || mem.find('(') == std::string::npos) return "";
    return mem;
}

// A 256-bit value read from memory, blended with 256-bit arithmetic and stored back where it
// came from, within a few instructions.
bool has_wide_read_back_blend(const std::vector<line>& code) {
    for (size_t i = 0; i < code.size(); ++i) {
        const std::string from = memory_of(code[i], true);
        if (from.empty()) continue;
        bool sub = false, add = false;
        for (size_t j = i + 1; j < code.size() && j < i + 24; ++j) {
            sub |= code[j].mnemonic == "vsubps" && code[j].operands.find("%ymm") != std::string::npos;
            add |= code[j].mnemonic == "vaddps" && code[j].operands.find("%ymm") != std::string::npos;
            if (sub && add && memory_of(code[j], false) == from) return true;
        }
    }
    return false;
}

TEST(SpanCodeShape, AvxPlainSecondPassBlendsTwoSamplesPerRegister) {
    std::string error;
    const std::vector<vvtest::function_code>& listing = vvtest::library_code(error);
    ASSERT_TRUE(error.empty()) << error;
    for (const char* kernel : {"__read_array_2d_ff_unnormalized_linear_clamp_velvane_AVX10",
                               "__read_array_2d_ff_unnormalized_linear_clamp_edge_velvane_AVX10"}) {
        const std::vector<line> code = disassembly_of(listing, kernel);
        ASSERT_GT(code.size(), 100u) << "no disassembly of " << kernel;
        EXPECT_TRUE(has_wide_read_back_blend(code)) << kernel;
    }
}

}  // namespace
