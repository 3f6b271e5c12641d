/*
 * Indexes the library's disassembled functions by address and by name, and reads direct branch
 * targets from operand text, so a test can follow a path from function to function. The listing is
 * produced on first request and kept for the process; the indexes point into it.
 */
#include "host/code_paths.hpp"

#include "host/library.hpp"

#include <cstdio>

namespace vvtest {

bool direct_target(const instruction& insn, uint64_t& address) {
    const size_t first = insn.operands.find_first_not_of(' ');
    if (first == std::string::npos) return false;
    const size_t end = insn.operands.find_first_not_of("0123456789abcdef", first);
    if (end == first) return false;  // "*%ecx", "*0x8(%eax)": indirect
    // After the digits only a " <name>" part or spaces may follow: "1006 <name+0x6>" gives 0x1006,
    // while "10(%eax)" is refused.
    if (end != std::string::npos && insn.operands.compare(end, 2, " <") != 0 &&
        insn.operands.find_first_not_of(' ', end) != std::string::npos)
        return false;
    address = std::stoull(insn.operands.substr(first, end - first), nullptr, 16);
    return true;
}

std::string hex_address(uint64_t address) {
    char text[32];
    std::snprintf(text, sizeof text, "%llx", static_cast<unsigned long long>(address));
    return text;
}

// Stores pointers to the elements, so the vector must outlive this object and must not be resized.
code_paths::code_paths(const std::vector<function_code>& code) {
    for (const function_code& f : code) {
        by_address_[f.address] = &f;
        by_name_.emplace(f.name, &f);
    }
}

const function_code* code_paths::at(uint64_t address) const {
    const auto f = by_address_.find(address);
    return f == by_address_.end() ? nullptr : f->second;
}

const function_code* code_paths::named(const std::string& name) const {
    const auto f = by_name_.find(name);
    return f == by_name_.end() ? nullptr : f->second;
}

namespace {

struct disassembled_library {
    std::string error;
    std::vector<function_code> code;
    // error is declared before code, so it is already constructed when disassemble writes to it.
    disassembled_library() : code(disassemble(loaded_library::get().path(), error)) {}
};

const disassembled_library& disassembled() {
    static const disassembled_library library;
    return library;
}

}  // namespace

const std::vector<function_code>& library_code(std::string& error) {
    error = disassembled().error;
    return disassembled().code;
}

const code_paths& library_paths(std::string& error) {
    static const code_paths paths(library_code(error));
    // The initializer above runs only once, so later calls get their error text here.
    error = disassembled().error;
    return paths;
}

}  // namespace vvtest
