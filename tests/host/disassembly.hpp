// The built library's code as objdump prints it, split by function symbol: what the tests that
// look at instructions (tier instruction sets, the shape of the four-sample entry paths) read.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace vvtest {

struct instruction {
    std::string mnemonic;  // AT&T, prefixes dropped
    std::string operands;  // as printed, objdump's trailing "# ..." comment dropped
    bool evex_prefix = false;
};

struct function_code {
    std::string name;
    uint64_t address = 0;                                    // file address of the symbol
    std::vector<std::pair<std::string, instruction>> lines;  // hex address, instruction
};

// Small text helpers the tests that read the listing share.
bool starts_with(const std::string& s, const char* prefix);
bool ends_with(const std::string& s, const char* suffix);
// The lines, each on its own indented line: the body of a failure message.
std::string joined(const std::vector<std::string>& lines);
// The mnemonic without the leading "v" of its VEX form: "vmovups" and "movups" give "movups".
std::string without_vex_prefix(const std::string& mnemonic);

// The instruction's operands without the spaces objdump prints around them.
std::string bare_operands(const instruction& insn);
// The instruction's operands in AT&T order (sources first, destination last), split at the
// commas outside parentheses, without spaces: "$0x1", "0x4(%ecx,%edx,8)", "%xmm0". None for an
// instruction without operands.
std::vector<std::string> operand_list(const instruction& insn);

// Every function of the file at path, in address order. On failure `error` says why.
std::vector<function_code> disassemble(const std::string& path, std::string& error);
// The same from text in objdump's format ("<address> <name>:" lines, then instruction lines).
std::vector<function_code> parse_disassembly(const std::string& text);

}  // namespace vvtest
