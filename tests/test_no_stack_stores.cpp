// Kernels that write no memory: from the table slot through every function it jumps to, no
// instruction stores. Read from the built file's disassembly, so it holds for the code the host
// runs in the build that runs the test; the 32-bit build, with its eight registers, is where a
// value spilled to the frame would show.
//
// What counts as a store:
// - any instruction whose destination (AT&T: the last operand) is a memory operand, i.e. one
//   with an address in parentheses: mov, movaps, movups, movdqa, movd, movq, movss, movsd,
//   movhps, pextr*, extractps, vextract*, string stores and the like; except the instructions
//   that only read their last operand (cmp, test, bt, ucomis, comis, ptest, and jumps and calls
//   through memory, which the tests of the entry paths reject on their own);
// - a push of anything but a callee-saved register (ebx, esi, edi, ebp; rbx, rbp, r12-r15):
//   a kernel may save the registers it uses, and nothing else.
// A call's return address is no store of the kernel's (other tests reject calls).
//
// The kernels checked: every 2D image-array read (the 2D-array kernels of every block, sampler,
// result and coordinate type, tier and layout), the 2D and 1D single-sample reads, whose
// filtered members share the array reads' blend, and the SSE3 plain nearest mirrored-repeat
// four-sample read, whose entry jumps to its body.

#include "host/code_paths.hpp"
#include "host/disassembly.hpp"
#include "host/library.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

using vvtest::function_code;
using vvtest::instruction;
using vvtest::joined;
using vvtest::starts_with;

// The destination (AT&T: the last operand), or "" for an instruction without operands.
std::string last_operand(const instruction& insn) {
    const std::vector<std::string> ops = vvtest::operand_list(insn);
    return ops.empty() ? "" : ops.back();
}

bool reads_only(const std::string& mnemonic) {
    const std::string m = vvtest::without_vex_prefix(mnemonic);
    for (const char* p : {"cmp", "test", "bt", "ucomis", "comis", "ptest", "j", "call", "nop"})
        if (starts_with(m, p)) return true;
    return false;
}

bool is_store(const instruction& insn) {
    const std::string& m = insn.mnemonic;
    if (starts_with(m, "push")) {
        static const std::set<std::string> callee_saved = {"%ebx", "%esi", "%edi", "%ebp", "%rbx",
                                                           "%rbp", "%r12", "%r13", "%r14", "%r15"};
        return !callee_saved.count(last_operand(insn));
    }
    if (reads_only(m)) return false;
    return last_operand(insn).find('(') != std::string::npos;
}

// Every store on the code the entry runs: its function and each function it jumps to.
std::vector<std::string> stores_on_path(const vvtest::code_paths& paths, uint64_t entry) {
    std::vector<std::string> found;
    paths.walk(
        entry,
        [&](const function_code& f, std::vector<uint64_t>& leaves_for) {
            std::set<uint64_t> own;
            for (const auto& line : f.lines) own.insert(std::stoull(line.first, nullptr, 16));
            for (const auto& [address, insn] : f.lines) {
                uint64_t to = 0;
                if (insn.mnemonic[0] == 'j' && vvtest::direct_target(insn, to) && !own.count(to))
                    leaves_for.push_back(to);
                if (is_store(insn)) found.push_back(f.name + " at " + address + ": " + insn.mnemonic + " " + insn.operands);
            }
        },
        [&](uint64_t at) { found.push_back("a jump to " + vvtest::hex_address(at) + ", where no function starts"); });
    return found;
}

// The criterion on a hand-written listing, so that a checker that finds nothing cannot pass
// the library's kernels.
TEST(NoStackStores, CheckerFindsEveryStoreForm) {
    const std::string text = R"(
00001000 <kernel>:
    1000:	push   %ebp
    1001:	push   %ebx
    1002:	push   %eax
    1003:	movaps %xmm1,0x10(%esp)
    1008:	movd   %xmm2,(%esp)
    100d:	pextrd $0x1,%xmm5,0x8(%esp)
    1013:	mov    %ecx,0xc(%esp)
    1017:	movss  %xmm0,(%eax,%ecx,8)
    101c:	mov    0x8(%esp),%eax
    1020:	movaps 0x10(%esp),%xmm1
    1025:	testb  $0x2,0x8(%esp)
    102a:	cmp    %eax,0x4(%esp)
    102e:	je     1040 <kernel+0x40>
    1030:	jmp    2000 <body>
    1040:	pop    %ebx
    1041:	ret
00002000 <body>:
    2000:	vextractf128 $0x1,%ymm2,(%eax,%ecx,1)
    2006:	pushl  0x4(%esp)
    200a:	push   %r12
    200c:	ret
)";
    const std::vector<function_code> code = vvtest::parse_disassembly(text);
    ASSERT_EQ(code.size(), 2u);
    const vvtest::code_paths paths(code);
    const std::vector<std::string> found = stores_on_path(paths, 0x1000);
    const std::vector<std::string> expected = {"kernel at 1002", "kernel at 1003", "kernel at 1008", "kernel at 100d",
                                               "kernel at 1013", "kernel at 1017", "body at 2000",   "body at 2006"};
    EXPECT_EQ(found.size(), expected.size()) << joined(found);
    for (const std::string& line : expected) EXPECT_NE(joined(found).find(line), std::string::npos) << line << "\n" << joined(found);
}

// Every slot of every table whose kernel name starts with one of the prefixes, or is the name.
void expect_no_stores(const std::vector<std::string>& prefixes, unsigned expected_kernels) {
    const vvtest::loaded_library& lib = vvtest::loaded_library::get();
    std::string error;
    const vvtest::code_paths& paths = vvtest::library_paths(error);
    ASSERT_TRUE(error.empty()) << error;
    std::set<std::string> kernels;
    for (vvtest::tier t : vvtest::all_tiers)
        for (vvtest::layout l : vvtest::all_layouts)
            for (unsigned slot = 0; slot < vvtest::loaded_library::table_size(l); ++slot) {
                const vvtest::loaded_library::slot_code code = lib.code_of(t, l, slot);
                bool wanted = false;
                for (const std::string& p : prefixes) wanted = wanted || starts_with(code.name, p.c_str());
                if (!wanted || !kernels.insert(code.name).second) continue;
                const std::vector<std::string> stores = stores_on_path(paths, code.address);
                EXPECT_TRUE(stores.empty()) << code.name << " stores:\n" << joined(stores);
            }
    EXPECT_EQ(kernels.size(), expected_kernels);
}

// Per tier: the 41 2D-array kernels of the transposed table (float, signed and unsigned
// results; float and integer coordinates), which also serve 1D arrays.
TEST(NoStackStores, TwoDimensionalArrayReads) { expect_no_stores({"__read_2d_arr_"}, 3 * 41); }

// The single-sample 2D reads (which serve 1D images too) and the 1D kernels of the linear clamp
// samplers: the filtered ones blend through the same code as the array reads.
TEST(NoStackStores, TwoDimensionalAndOneDimensionalReads) {
    expect_no_stores({"__read_2d_ff_", "__read_2d_fi_", "__read_2d_if_", "__read_2d_ii_", "__read_2d_uf_",
                      "__read_2d_ui_", "__read_1d_"},
                     3 * (41 + 4));
}

TEST(NoStackStores, MirroredNearestFourSampleRead) {
    expect_no_stores({"__read4_2d_ff_normalized_nearest_clamp_mirrored_repeat_velvane_SSE3"}, 1);
}

}  // namespace
