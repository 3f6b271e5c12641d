#include "host/disassembly.hpp"

#include <cstdio>
#include <cstring>
#include <set>
#include <sstream>

namespace vvtest {
namespace {

std::set<std::string> words(const char* text) {
    std::istringstream in(text);
    std::set<std::string> out;
    for (std::string w; in >> w;) out.insert(w);
    return out;
}

// "{evex}" is not in this set because parse_line handles it separately and records it in the
// instruction.
const std::set<std::string>& instruction_prefixes() {
    static const std::set<std::string> s = words(
        "rep repz repe repnz repne lock data16 data32 addr16 addr32 cs ds es fs gs ss notrack bnd "
        "xacquire xrelease rex rex.W rex64 {vex} {vex3} {vex2} {disp8} {disp32} {load} {store}");
    return s;
}

void parse_line(std::string text, std::vector<function_code>& functions) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    // "0000000000001040 <name>:" starts a function.
    const size_t hex_end = text.find_first_not_of("0123456789abcdef");
    // Also requires the closing ">:", so other text that happens to begin with hex digits does not
    // open a function.
    if (hex_end != 0 && hex_end != std::string::npos && text.compare(hex_end, 2, " <") == 0 &&
        ends_with(text, ">:")) {
        // The 4 covers " <" in front of the name and ">:" behind it: for "0000000000001040
        // <name>:" hex_end is 16, the length 24, and 24 - 16 - 4 = 4 characters remain.
        functions.push_back({text.substr(hex_end + 2, text.size() - hex_end - 4),
                             std::stoull(text.substr(0, hex_end), nullptr, 16), {}});
        return;
    }
    // "    1040:\tmnemonic operands" is an instruction.
    const size_t first = text.find_first_not_of(' ');
    // Instruction lines are indented, so a line starting in column 0, such as an objdump message
    // or section title, is dropped, as is anything before the first function.
    if (functions.empty() || first == std::string::npos || first == 0) return;
    const size_t colon = text.find_first_not_of("0123456789abcdef", first);
    if (colon == first || colon == std::string::npos || text[colon] != ':') return;
    const std::string address = text.substr(first, colon - first);
    std::string body = text.substr(colon + 1);
    if (const size_t hash = body.find(" #"); hash != std::string::npos) body.resize(hash);
    if (const size_t tab = body.find('\t'); tab != std::string::npos) body[tab] = ' ';
    std::istringstream in(body);
    instruction insn;
    std::string word, mnemonic;
    // Skips prefixes up to the first other word: "lock cmpxchg %ecx,(%rdx)" yields the mnemonic
    // cmpxchg. A line with nothing but prefixes leaves it empty and is dropped below.
    while (in >> word) {
        if (word == "{evex}") {
            insn.evex_prefix = true;
            continue;
        }
        if (!instruction_prefixes().count(word)) {
            mnemonic = word;
            break;
        }
    }
    if (mnemonic.empty() || mnemonic == "(bad)") return;
    insn.mnemonic = mnemonic;
    // Takes the rest of the line with its spaces; bare_operands trims them on demand.
    std::getline(in, insn.operands);
    functions.back().lines.emplace_back(address, insn);
}

}  // namespace

bool starts_with(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

bool ends_with(const std::string& s, const char* suffix) {
    const size_t n = std::strlen(suffix);
    return s.size() >= n && s.compare(s.size() - n, n, suffix) == 0;
}

std::string joined(const std::vector<std::string>& lines) {
    std::string s;
    for (const std::string& line : lines) s += "\n  " + line;
    return s;
}

std::string without_vex_prefix(const std::string& mnemonic) {
    return !mnemonic.empty() && mnemonic[0] == 'v' ? mnemonic.substr(1) : mnemonic;
}

std::string bare_operands(const instruction& insn) {
    const size_t first = insn.operands.find_first_not_of(' ');
    if (first == std::string::npos) return "";
    return insn.operands.substr(first, insn.operands.find_last_not_of(' ') - first + 1);
}

std::vector<std::string> operand_list(const instruction& insn) {
    std::vector<std::string> out;
    std::string current;
    int depth = 0;
    for (char c : bare_operands(insn)) {
        if (c == '(') ++depth;
        if (c == ')') --depth;
        if (c == ',' && depth == 0) {
            out.push_back(current);
            current.clear();
        } else if (c != ' ') {
            current += c;
        }
    }
    if (!current.empty()) out.push_back(current);
    return out;
}

std::vector<function_code> parse_disassembly(const std::string& text) {
    std::vector<function_code> functions;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) parse_line(line, functions);
    return functions;
}

// error is written only on failure, so the caller should pass an empty string. Functions parsed
// before a failure are still returned.
std::vector<function_code> disassemble(const std::string& path, std::string& error) {
    const std::string command = "objdump -d --no-show-raw-insn -M att '" + path + "' 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    std::vector<function_code> functions;
    if (!pipe) {
        error = "popen failed";
        return functions;
    }
    char buffer[4096];
    while (fgets(buffer, sizeof buffer, pipe)) parse_line(buffer, functions);
    // The status is known only after pclose, so a failing objdump is noticed after its output has
    // been read.
    const int status = pclose(pipe);
    if (status != 0) error = "objdump exited with status " + std::to_string(status);
    return functions;
}

}  // namespace vvtest
