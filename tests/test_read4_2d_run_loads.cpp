// How the four-sample 2D reads load their runs of consecutive pixels, read from the built file's
// disassembly: the loads whose displacements from one address tile exactly the bytes of a run,
// each with its width.
// - Nearest, four pixels: the plain SSE3 kernels read the run pixel by pixel; the AVX kernels and
//   the transposed SSE3 kernels read pixels 0 and 1 as one 16-byte load and pixels 2 and 3 pixel
//   by pixel; the SSE4.1 kernels as two 16-byte loads. A pixel is one 8-byte load in the x86-64
//   build and two 4-byte loads in the 32-bit build, except the first pixel of a run read pixel by
//   pixel, which is one 8-byte load in both.
// - Bilinear row run blended in x, five pixels: the AVX and SSE3 kernels read each pixel once,
//   two 16-byte loads and one 8-byte load per row.

#include "host/code_paths.hpp"
#include "host/disassembly.hpp"
#include "host/library.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

using vvtest::function_code;
using vvtest::starts_with;

// Byte offset and width of one load.
using load = std::pair<long, int>;
using pattern = std::vector<load>;

std::string text_of(const pattern& p) {
    std::string s;
    for (const load& l : p) s += " +" + std::to_string(l.first) + ":" + std::to_string(l.second);
    return s.empty() ? " (none)" : s;
}

// The memory source of an instruction (an operand with parentheses that some other operand
// follows), split into its displacement and the rest ("(%rax,%rcx,1)"); false if there is none.
bool memory_source(const std::string& operands, long& displacement, std::string& address) {
    static const std::regex memory(R"((-?(?:0x[0-9a-f]+|\d+))?(\([%\w,]*\)),)");
    std::smatch m;
    if (!std::regex_search(operands, m, memory)) return false;
    displacement = m[1].matched ? std::strtol(m[1].str().c_str(), nullptr, 0) : 0;
    address = m[2].str();
    return true;
}

// Bytes a vector instruction reads from its memory source.
int load_width(const std::string& mnemonic, const std::string& operands) {
    const std::string m = vvtest::without_vex_prefix(mnemonic);
    static const std::set<std::string> four = {"movss", "movd", "insertps", "pinsrd", "broadcastss"};
    static const std::set<std::string> eight = {"movsd", "movq", "movlps", "movhps", "movlpd", "movhpd",
                                                "movddup", "broadcastsd"};
    if (four.count(m)) return 4;
    if (eight.count(m)) return 8;
    return operands.find("%ymm") != std::string::npos ? 32 : 16;
}

bool vector_instruction(const std::string& operands) { return operands.find("mm") != std::string::npos; }

// A general register's name without its width: "%rcx" and "%ecx" give "cx", "%r8d" gives "8".
std::string register_core(const std::string& name) {
    std::string r = name[0] == '%' ? name.substr(1) : name;
    if (r.size() > 1 && r[0] == 'r' && std::isdigit(static_cast<unsigned char>(r[1]))) {
        size_t n = 1;
        while (n < r.size() && std::isdigit(static_cast<unsigned char>(r[n]))) ++n;
        return r.substr(1, n - 1);
    }
    if (r.size() == 3 && (r[0] == 'r' || r[0] == 'e')) return r.substr(1);
    return r;
}

std::set<std::string> registers_in(const std::string& address) {
    std::set<std::string> out;
    for (size_t at = address.find('%'); at != std::string::npos; at = address.find('%', at + 1)) {
        size_t end = at + 1;
        while (end < address.size() && std::isalnum(static_cast<unsigned char>(address[end]))) ++end;
        out.insert(register_core(address.substr(at, end - at)));
    }
    return out;
}

// The run's loads in the functions the entry jumps through: vector loads from one address
// (displacements aside), within one stretch of straight code in which no register of the
// address changes, that together cover exactly bytes 0 to `bytes` - 1, each byte once. Every
// such group.
std::vector<pattern> run_patterns(const vvtest::code_paths& paths, uint64_t entry, long bytes) {
    std::vector<pattern> found;
    paths.walk(entry, [&](const function_code& f, std::vector<uint64_t>& leaves_for) {
        std::set<uint64_t> targets;
        for (const auto& [where, insn] : f.lines) {
            uint64_t target = 0;
            if (starts_with(insn.mnemonic, "j") && vvtest::direct_target(insn, target)) {
                targets.insert(target);
                if (paths.at(target)) leaves_for.push_back(target);
            }
        }
        std::map<std::string, pattern> open;  // loads so far from each address
        const auto close = [&](const std::string& address) {
            pattern loads = open[address];
            open.erase(address);
            std::sort(loads.begin(), loads.end());
            long next = 0;
            bool tiles = !loads.empty();
            for (const load& l : loads) {
                tiles = tiles && l.first == next;
                next = l.first + l.second;
            }
            if (tiles && next == bytes) found.push_back(loads);
        };
        const auto close_all = [&] {
            while (!open.empty()) close(open.begin()->first);
        };
        for (const auto& [where, insn] : f.lines) {
            if (targets.count(std::strtoull(where.c_str(), nullptr, 16))) close_all();
            if (starts_with(insn.mnemonic, "j") || starts_with(insn.mnemonic, "ret")) {
                close_all();
                continue;
            }
            long displacement = 0;
            std::string address;
            if (vector_instruction(insn.operands) && memory_source(insn.operands, displacement, address) &&
                address.find("%rip") == std::string::npos && address.find("%rsp") == std::string::npos &&
                address.find("%esp") == std::string::npos)
                open[address].push_back({displacement, load_width(insn.mnemonic, insn.operands)});
            // A general register written: the groups addressed through it end here.
            const size_t last = insn.operands.rfind(',');
            const std::string destination = insn.operands.substr(last == std::string::npos ? 0 : last + 1);
            if (starts_with(destination, "%r") || starts_with(destination, "%e")) {
                const std::string written = register_core(destination);
                std::vector<std::string> ended;
                for (const auto& [address, loads] : open)
                    if (registers_in(address).count(written)) ended.push_back(address);
                for (const std::string& a : ended) close(a);
            }
        }
        close_all();
    }, [](uint64_t) {});
    return found;
}

pattern expected_run(vvtest::tier t, vvtest::layout l) {
#if defined(__x86_64__)
    const pattern pixel_pair = {{16, 8}, {24, 8}};
    const pattern by_pixel = {{0, 8}, {8, 8}, {16, 8}, {24, 8}};
#else
    const pattern pixel_pair = {{16, 4}, {20, 4}, {24, 4}, {28, 4}};
    const pattern by_pixel = {{0, 8}, {8, 4}, {12, 4}, {16, 4}, {20, 4}, {24, 4}, {28, 4}};
#endif
    if (t == vvtest::tier::sse3 && l == vvtest::layout::plain) return by_pixel;
    if (t == vvtest::tier::sse41) return {{0, 16}, {16, 16}};
    pattern p = {{0, 16}};
    p.insert(p.end(), pixel_pair.begin(), pixel_pair.end());
    return p;
}

// Every kernel of the four-sample 2D block of the tier and layout whose name holds `filter`,
// with the groups of loads in its code that tile `bytes` bytes.
template <class Check>
void for_each_kernel(const char* filter, long bytes, Check check) {
    const vvtest::loaded_library& lib = vvtest::loaded_library::get();
    std::string error;
    const vvtest::code_paths& paths = vvtest::library_paths(error);
    ASSERT_TRUE(error.empty()) << error;

    for (vvtest::tier t : vvtest::all_tiers)
        for (vvtest::layout l : vvtest::all_layouts) {
            const unsigned block = l == vvtest::layout::plain ? velvane::plain_entry::read4_2d_ff
                                                              : velvane::transposed_entry::read4_2d_ff;
            unsigned kernels = 0;
            for (unsigned mode = 0; mode < 32; ++mode) {
                const vvtest::loaded_library::slot_code code = lib.code_of(t, l, block + mode);
                const std::string& name = code.name;
                if (!starts_with(name, "__read4_2d_ff_") || name.find(filter) == std::string::npos) continue;
                ++kernels;
                const std::vector<pattern> runs = run_patterns(paths, code.address, bytes);
                std::string all;
                for (const pattern& r : runs) all += " |" + text_of(r);
                SCOPED_TRACE(name + ": every group of loads tiling " + std::to_string(bytes) + " bytes:" + all);
                check(t, l, runs);
            }
            EXPECT_EQ(kernels, 8u) << filter << " " << vvtest::tier_tag(t) << " " << vvtest::layout_name(l);
        }
}

// The nearest run is the one group of loads that tiles 32 bytes, loaded as its tier and layout
// say.
TEST(Read4_2dRunLoads, NearestRunsLoadedAsTheirTierAndLayoutSay) {
    for_each_kernel("_nearest_", 32, [](vvtest::tier t, vvtest::layout l, const std::vector<pattern>& runs) {
        ASSERT_EQ(runs.size(), 1u);
        EXPECT_EQ(runs[0], expected_run(t, l)) << "expected" << text_of(expected_run(t, l));
    });
}

// In the AVX and SSE3 tiers the row run blended in x reads each of its five pixels once per row:
// some group of loads tiles those 40 bytes, as two 16-byte loads and an 8-byte load. (The
// SSE4.1 tier reads the run shifted by one pixel a second time: no load group tiles 40 bytes.)
TEST(Read4_2dRunLoads, BilinearRowRunsReadEachPixelOnce) {
    for_each_kernel("_linear_", 40, [](vvtest::tier t, vvtest::layout, const std::vector<pattern>& runs) {
        if (t == vvtest::tier::sse41) return;
        ASSERT_FALSE(runs.empty());
        for (const pattern& r : runs) EXPECT_EQ(r, (pattern{{0, 16}, {16, 16}, {32, 8}}));
    });
}

}  // namespace
