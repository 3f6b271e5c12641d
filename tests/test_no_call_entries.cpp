// The single-sample reads and the writes make no call, in both builds: from the table slot
// through every function the entry jumps to, there is no call instruction at all. That includes
// the 32-bit build's way of reaching constants through the program counter (a call of the very
// next instruction, then a pop): these kernels must get their constants without it. So must
// the eight-sample reads' bodies, which their entries call.
//
// No code of the library fetches the program counter, the span reads included, which may call
// (the four-sample read, the bulk fills): no call of the next instruction, no call of a
// get_pc_thunk, and no indirect jump (a jump table, which the 32-bit build reaches through the
// program counter). The span entries are walked through every function they call or jump to.
// The 32-bit build has no other way to reach its .rodata (it carries no text relocations), so a
// kernel that passes holds no constant or jump table in memory of its own.
//
// A function an entry jumps to (the 32-bit write shapes' bodies) returns to the host on the
// host's own stack, which that body does not realign: it must not address the stack with a
// vector instruction, since an aligned access there would fault on a host stack that breaks the
// 16-byte rule, and a vector spill is what such an access would be.
//
// Read from the built file's disassembly, so it holds for the code the host runs.

#include "host/code_paths.hpp"
#include "host/library.hpp"
#include "reference/slot_names.hpp"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

using vvtest::function_code;
using vvtest::joined;
using vvtest::starts_with;

struct path_findings {
    std::vector<std::string> functions;  // the entry first, then what it jumps to
    std::vector<std::string> faults;
};

// The built library's disassembly; a failure names why it could not be read.
const std::vector<function_code>& library_listing() {
    std::string error;
    const std::vector<function_code>& code = vvtest::library_code(error);
    EXPECT_TRUE(error.empty()) << error;
    return code;
}

// Walks the code an entry runs: its own function and every function a direct jump leaves for.
class entry_walker {
public:
    explicit entry_walker(const std::vector<function_code>& code) : paths_(code) {}

    // calls: direct calls of a function's start are allowed and followed (the span reads);
    // otherwise every call is a fault.
    path_findings walk(uint64_t entry, bool calls = false) const {
        path_findings found;
        std::set<uint64_t> called;  // a callee realigns its own frame; a jump body does not
        paths_.walk(
            entry,
            [&](const function_code& f, std::vector<uint64_t>& leaves_for) {
                found.functions.push_back(f.name);
                inspect(f, /*jumped_to=*/f.address != entry && !called.count(f.address), calls, found, leaves_for,
                        called);
            },
            [&](uint64_t at) {
                found.faults.push_back("a jump to " + vvtest::hex_address(at) + ", where no function starts");
            });
        return found;
    }

private:
    static bool vector_on_stack(const std::string& operands) {
        const bool vector = operands.find("%xmm") != std::string::npos || operands.find("%ymm") != std::string::npos;
        const bool stack = operands.find("(%esp") != std::string::npos || operands.find("(%ebp") != std::string::npos ||
                           operands.find("(%rsp") != std::string::npos || operands.find("(%rbp") != std::string::npos;
        return vector && stack;
    }

public:
    // Why the call at line `i` of f fetches the program counter, or empty if it does not: a call
    // of the very next instruction, or of a get_pc_thunk.
    std::string program_counter_fetch(const function_code& f, size_t i) const {
        uint64_t target = 0;
        if (!vvtest::direct_target(f.lines[i].second, target)) return "";
        if (i + 1 < f.lines.size() && target == std::stoull(f.lines[i + 1].first, nullptr, 16))
            return "a program-counter fetch (a call of the next instruction)";
        const function_code* callee = paths_.at(target);
        if (callee && callee->name.find("get_pc_thunk") != std::string::npos)
            return "a program-counter fetch (a call of " + callee->name + ")";
        return "";
    }

private:
    void inspect(const function_code& f, bool jumped_to, bool calls, path_findings& found,
                 std::vector<uint64_t>& pending, std::set<uint64_t>& called) const {
        std::set<uint64_t> own;
        for (const auto& line : f.lines) own.insert(std::stoull(line.first, nullptr, 16));
        for (size_t i = 0; i < f.lines.size(); ++i) {
            const auto& [address, insn] = f.lines[i];
            const std::string where = f.name + " at " + address + ": " + insn.mnemonic + insn.operands;
            const std::string& m = insn.mnemonic;
            if (starts_with(m, "call")) {
                const std::string fetch = program_counter_fetch(f, i);
                uint64_t target = 0;
                if (!fetch.empty()) {
                    found.faults.push_back("a call in " + where + ", " + fetch);
                } else if (!calls) {
                    found.faults.push_back("a call in " + where);
                } else if (!vvtest::direct_target(insn, target)) {
                    found.faults.push_back("an indirect call in " + where);
                } else {
                    pending.push_back(target);
                    called.insert(target);
                }
            } else if (m[0] == 'j') {
                uint64_t target = 0;
                if (!vvtest::direct_target(insn, target)) {
                    found.faults.push_back("an indirect jump in " + where);
                    continue;
                }
                if (!own.count(target)) pending.push_back(target);
            } else if (jumped_to && vector_on_stack(insn.operands)) {
                found.faults.push_back("a vector access to the stack in the jump body " + where);
            }
        }
    }

    vvtest::code_paths paths_;
};

// The walker on hand-written code, so that one which finds nothing cannot pass the library.
TEST(NoCallEntries, WalkerFindsCallsJumpsAndStackVectors) {
    const std::vector<function_code> code = vvtest::parse_disassembly(R"(
00001000 <thunked>:
    1000:	push   %ebp
    1001:	call   1006 <thunked+0x6>
    1006:	pop    %eax
    1007:	add    $0x1234,%eax
    100d:	orps   -0x10(%eax),%xmm0
    1014:	pop    %ebp
    1015:	ret
00002000 <adapter>:
    2000:	lea    0x4(%esp),%eax
    2004:	jmp    3000 <body>
00003000 <body>:
    3000:	test   %eax,%eax
    3002:	je     3010 <body+0x10>
    3004:	movups 0x10(%eax),%xmm4
    3008:	jne    4000 <tail>
    3010:	movaps %xmm0,0x10(%esp)
    3015:	ret
00004000 <tail>:
    4000:	call   *%ecx
    4002:	ret
00005000 <plain>:
    5000:	push   %ebp
    5001:	movaps %xmm1,-0x20(%ebp)
    5005:	jmp    *0x8(%eax)
    500b:	ret
)");
    ASSERT_EQ(code.size(), 5u);
    const entry_walker walker(code);

    const path_findings thunked = walker.walk(0x1000);
    ASSERT_EQ(thunked.faults.size(), 1u) << joined(thunked.faults);
    EXPECT_NE(thunked.faults[0].find("a call in thunked at 1001"), std::string::npos) << thunked.faults[0];

    // Through the adapter's jump into the body and the body's jump into a third function: the
    // branch within the body stays in it, the stack spill and the indirect call are found.
    const path_findings adapter = walker.walk(0x2000);
    EXPECT_EQ(adapter.functions, (std::vector<std::string>{"adapter", "body", "tail"}));
    ASSERT_EQ(adapter.faults.size(), 2u) << joined(adapter.faults);
    EXPECT_NE(joined(adapter.faults).find("stack in the jump body body at 3010"), std::string::npos) << joined(adapter.faults);
    EXPECT_NE(joined(adapter.faults).find("a call in tail at 4000"), std::string::npos) << joined(adapter.faults);

    // An entry may spill to its own frame; an indirect jump leaves the code this test can see.
    const path_findings plain = walker.walk(0x5000);
    ASSERT_EQ(plain.faults.size(), 1u) << joined(plain.faults);
    EXPECT_NE(plain.faults[0].find("an indirect jump in plain at 5005"), std::string::npos) << plain.faults[0];

    EXPECT_EQ(walker.walk(0x1008).faults.size(), 1u) << "a jump target inside a function is no entry";
}

// The same walker where calls are allowed (the span reads): a call of a function's start is
// followed, the program-counter fetches are found in every form, and in the callee too.
TEST(NoCallEntries, WalkerFindsProgramCounterFetchesWhereCallsAreAllowed) {
    const std::vector<function_code> code = vvtest::parse_disassembly(R"(
00001000 <span>:
    1000:	push   %ebx
    1001:	call   2000 <helper>
    1006:	call   100b <span+0xb>
    100b:	pop    %ebx
    100c:	call   *%eax
    100e:	pop    %ebx
    100f:	ret
00002000 <helper>:
    2000:	call   3000 <__x86.get_pc_thunk.bx>
    2005:	add    $0x1234,%ebx
    200b:	ret
00003000 <__x86.get_pc_thunk.bx>:
    3000:	mov    (%esp),%ebx
    3003:	ret
00004000 <clean>:
    4000:	call   2100 <nowhere>
    4005:	call   5000 <leaf>
    400a:	ret
00005000 <leaf>:
    5000:	ret
)");
    ASSERT_EQ(code.size(), 5u);
    const entry_walker walker(code);

    const path_findings span = walker.walk(0x1000, /*calls=*/true);
    // A fetch is a fault, not a callee: the thunk is not walked.
    EXPECT_EQ(span.functions, (std::vector<std::string>{"span", "helper"}));
    const std::string faults = joined(span.faults);
    ASSERT_EQ(span.faults.size(), 3u) << faults;
    EXPECT_NE(faults.find("span at 1006: call   100b <span+0xb>, a program-counter fetch (a call of the next"),
              std::string::npos) << faults;
    EXPECT_NE(faults.find("an indirect call in span at 100c"), std::string::npos) << faults;
    EXPECT_NE(faults.find("helper at 2000: call   3000 <__x86.get_pc_thunk.bx>, a program-counter fetch (a call of "
                          "__x86.get_pc_thunk.bx)"),
              std::string::npos) << faults;

    // A call that leaves for where no function starts is found; a clean callee passes.
    const path_findings clean = walker.walk(0x4000, /*calls=*/true);
    ASSERT_EQ(clean.faults.size(), 1u) << joined(clean.faults);
    EXPECT_NE(clean.faults[0].find("a jump to 2100, where no function starts"), std::string::npos) << clean.faults[0];
    EXPECT_TRUE(walker.walk(0x5000).faults.empty());
}

// Every table slot of the single-sample read blocks and of the write and pixel conversion
// entries, of both layouts.
bool single_sample_read_or_write(const vvref::block& b) {
    const std::string family = b.family;
    if (b.kind == vvref::block_kind::single) return starts_with(family, "write") || family == "convert_pixel";
    return starts_with(family, "read_") && !starts_with(family, "read_array");
}

// Calls visit(tier, block, symbol name, address in the file) for every slot, in every tier and
// both layouts, of the blocks `select` picks that holds a kernel rather than a trap entry.
template <class Select, class Visit>
void for_each_kernel_slot(const vvtest::loaded_library& lib, Select select, Visit visit) {
    for (vvtest::tier t : vvtest::all_tiers)
        for (vvtest::layout l : vvtest::all_layouts)
            for (const vvref::block& b : vvref::table_blocks(l)) {
                if (!select(b)) continue;
                const unsigned slots = b.kind == vvref::block_kind::single ? 1 : 256;
                for (unsigned k = 0; k < slots; ++k) {
                    const vvtest::loaded_library::slot_code code = lib.code_of(t, l, b.start + k);
                    if (vvref::is_trap_name(code.name)) continue;
                    visit(t, b, code.name, code.address);
                }
            }
}

TEST(NoCallEntries, SingleSampleReadsAndWritesMakeNoCall) {
    const vvtest::loaded_library& lib = vvtest::loaded_library::get();
    const std::vector<function_code>& code = library_listing();
    ASSERT_FALSE(code.empty());
    const entry_walker walker(code);

    std::map<std::string, unsigned> entries;  // per family and tier, for the floor below
    for_each_kernel_slot(lib, single_sample_read_or_write,
                         [&](vvtest::tier t, const vvref::block& b, const std::string& name, uint64_t at) {
                             ++entries[std::string(b.family) + " " + vvtest::tier_tag(t)];
                             const path_findings found = walker.walk(at);
                             EXPECT_TRUE(found.faults.empty()) << name << " (through" << joined(found.functions)
                                                               << "):" << joined(found.faults);
                         });

    // Every family was looked at in every tier, its entries found by name.
    for (vvtest::tier t : vvtest::all_tiers) {
        EXPECT_EQ(entries[std::string("read_2d_ff ") + vvtest::tier_tag(t)], 2 * 16u) << "1D and 2D blocks";
        EXPECT_EQ(entries[std::string("read_2d_arr_fi ") + vvtest::tier_tag(t)], 3u);
        EXPECT_EQ(entries[std::string("read_3d_uf ") + vvtest::tier_tag(t)], 8u);
        EXPECT_EQ(entries[std::string("write4_2d_fi_clamp_none ") + vvtest::tier_tag(t)], 2u) << "both layouts";
        EXPECT_EQ(entries[std::string("write8_2d_fi_clamp_none ") + vvtest::tier_tag(t)], 2u) << "both layouts";
        EXPECT_EQ(entries[std::string("convert_pixel ") + vvtest::tier_tag(t)], 1u);
    }
}

// The eight-sample reads: an entry may call its body once (the calling shape's adapter), and
// from the body on nothing calls, the program-counter idiom included: the 32-bit bodies form
// their constants in registers or read them from the descriptor's blocks.
TEST(NoCallEntries, EightSampleReadBodiesMakeNoCall) {
    const vvtest::loaded_library& lib = vvtest::loaded_library::get();
    const std::vector<function_code>& code = library_listing();
    ASSERT_FALSE(code.empty());
    const entry_walker walker(code);
    std::string error;
    const vvtest::code_paths& paths = vvtest::library_paths(error);
    EXPECT_TRUE(error.empty()) << error;

    std::map<std::string, unsigned> entries;  // per tier, for the floor below
    const auto eight_sample_read = [](const vvref::block& b) { return starts_with(b.family, "read8"); };
    for_each_kernel_slot(lib, eight_sample_read, [&](vvtest::tier t, const vvref::block&, const std::string& name,
                                                     uint64_t at) {
        ++entries[vvtest::tier_tag(t)];
        const function_code* entry = paths.at(at);
        ASSERT_NE(entry, nullptr) << name;

        // The entry's own direct calls: at most one, into a function's start.
        std::vector<uint64_t> bodies;
        for (const auto& [address, insn] : entry->lines) {
            if (!starts_with(insn.mnemonic, "call")) continue;
            uint64_t body = 0;
            ASSERT_TRUE(vvtest::direct_target(insn, body)) << name << " at " << address << ": an indirect call";
            bodies.push_back(body);
        }
        EXPECT_LE(bodies.size(), 1u) << name;
        for (uint64_t body : bodies) {
            ASSERT_TRUE(paths.at(body)) << name << ": a call to where no function starts";
            const path_findings found = walker.walk(body);
            EXPECT_TRUE(found.faults.empty())
                << name << " (body through" << joined(found.functions) << "):" << joined(found.faults);
        }
        if (bodies.empty()) {
            const path_findings found = walker.walk(at);
            EXPECT_TRUE(found.faults.empty())
                << name << " (through" << joined(found.functions) << "):" << joined(found.faults);
        }
    });
    for (vvtest::tier t : vvtest::all_tiers) EXPECT_EQ(entries[vvtest::tier_tag(t)], 2 * 16u) << "both layouts";
}

// The span reads: through every function they call or jump to, no program-counter fetch, no
// indirect jump or call.
TEST(NoCallEntries, SpanReadsFetchNoProgramCounter) {
    const vvtest::loaded_library& lib = vvtest::loaded_library::get();
    const std::vector<function_code>& code = library_listing();
    ASSERT_FALSE(code.empty());
    const entry_walker walker(code);

    std::map<std::string, unsigned> entries;  // per tier, for the floor below
    const auto span_read = [](const vvref::block& b) { return starts_with(b.family, "read_array"); };
    for_each_kernel_slot(lib, span_read, [&](vvtest::tier t, const vvref::block&, const std::string& name, uint64_t at) {
        ++entries[vvtest::tier_tag(t)];
        const path_findings found = walker.walk(at, /*calls=*/true);
        EXPECT_TRUE(found.faults.empty()) << name << " (through" << joined(found.functions) << "):" << joined(found.faults);
    });
    for (vvtest::tier t : vvtest::all_tiers) EXPECT_EQ(entries[vvtest::tier_tag(t)], 2 * 16u) << "both layouts";
}

// Every function of the library, table entry or not: no program-counter fetch and no indirect
// jump, so none holds a constant or a jump table that only the program counter could reach.
TEST(NoCallEntries, NoFunctionFetchesTheProgramCounter) {
    const std::vector<function_code>& code = library_listing();
    ASSERT_FALSE(code.empty());
    const entry_walker walker(code);
    unsigned fetches = 0, jump_tables = 0;
    for (const function_code& f : code) {
        for (size_t i = 0; i < f.lines.size(); ++i) {
            const auto& [address, insn] = f.lines[i];
            uint64_t target = 0;
            if (starts_with(insn.mnemonic, "call")) {
                const std::string fetch = walker.program_counter_fetch(f, i);
                if (!fetch.empty() && ++fetches <= 10) ADD_FAILURE() << f.name << " at " << address << ": " << fetch;
            } else if (insn.mnemonic[0] == 'j' && !vvtest::direct_target(insn, target)) {
                if (++jump_tables <= 10)
                    ADD_FAILURE() << f.name << " at " << address << ": an indirect jump " << insn.operands;
            }
        }
    }
    EXPECT_EQ(fetches, 0u) << "program-counter fetches (the first ten shown)";
    EXPECT_EQ(jump_tables, 0u) << "indirect jumps (the first ten shown)";
}

}  // namespace
