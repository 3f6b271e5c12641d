// Each tier's code uses only its own instruction sets: the disassembly of the built library,
// split by function symbol, holds no SSE3+ or VEX instruction in SSE3 code, nothing past SSE4.1
// in SSE4.1 code, and nothing past first-generation AVX (no AVX2, FMA, F16C, AVX-512, BMI) in
// AVX code. Functions of no tier (trap entries, interim entries, helpers) stay within SSE2.
// The linker merges identical inline code of different tiers into one copy, so this is checked
// on the final file, not on the objects.

#include "host/code_paths.hpp"
#include "host/disassembly.hpp"
#include "host/library.hpp"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Instruction-set levels, ordered where an order exists.
enum class level {
    // The position of each value matters. classify compares a legacy level with > level::sse42 to
    // reject whatever has no plain VEX form, and the per-tier log prints in this order, so a new
    // level must be placed with both in mind.
    base,   // general-purpose, x87
    sse2,   // MMX, SSE, SSE2
    sse3,
    ssse3,
    sse41,
    sse42,  // SSE4.2 and POPCNT
    avx,    // first-generation AVX (VEX)
    avx2,
    fma,
    f16c,
    avx512,
    bmi,    // BMI1/2, LZCNT, ADX, MOVBE
    unknown // a SIMD or extension instruction this check does not know: never allowed
};

const char* level_name(level l) {
    switch (l) {
    case level::base: return "base";
    case level::sse2: return "SSE2";
    case level::sse3: return "SSE3";
    case level::ssse3: return "SSSE3";
    case level::sse41: return "SSE4.1";
    case level::sse42: return "SSE4.2";
    case level::avx: return "AVX";
    case level::avx2: return "AVX2";
    case level::fma: return "FMA";
    case level::f16c: return "F16C";
    case level::avx512: return "AVX-512";
    case level::bmi: return "BMI/LZCNT/ADX/MOVBE";
    case level::unknown: return "unknown extension";
    }
    return "?";
}

// Splits on any whitespace, so the adjacent string literals below need the blank at the end of
// each line to keep two mnemonics apart. Duplicates collapse and an empty text gives an empty set.
std::set<std::string> words(const char* text) {
    std::istringstream in(text);
    std::set<std::string> out;
    for (std::string w; in >> w;) out.insert(w);
    return out;
}

// Legacy-encoded SIMD mnemonics by level (AT&T spelling as objdump prints them).
const std::map<std::string, level>& legacy_mnemonics() {
    // Built once, on the first call, and only read afterwards. Some names, such as movq, also
    // belong to general-purpose instructions; the table cannot tell them apart, so classify looks
    // at the operands before it asks here.
    static const std::map<std::string, level> table = [] {
        std::map<std::string, level> t;
        // Assignment through t[w] means that a mnemonic listed twice keeps the level of the later
        // list.
        auto add = [&](level l, const char* list) {
            for (const std::string& w : words(list)) t[w] = l;
        };
        add(level::sse2,  // MMX
            "emms movd movq packssdw packsswb packuswb paddb paddw paddd paddsb paddsw paddusb "
            "paddusw pand pandn por pxor pcmpeqb pcmpeqw pcmpeqd pcmpgtb pcmpgtw pcmpgtd pmaddwd "
            "pmulhw pmullw psllw pslld psllq psraw psrad psrlw psrld psrlq psubb psubw psubd "
            "psubq psubsb psubsw psubusb psubusw punpckhbw punpckhwd punpckhdq punpcklbw "
            "punpcklwd punpckldq");
        add(level::sse2,  // SSE
            "addps addss andnps andps cmpps cmpss comiss cvtpi2ps cvtps2pi cvtsi2ss cvtss2si "
            "cvttps2pi cvttss2si divps divss ldmxcsr maxps maxss minps minss movaps movhlps "
            "movhps movlhps movlps movmskps movntps movss movups mulps mulss orps rcpps rcpss "
            "rsqrtps rsqrtss shufps sqrtps sqrtss stmxcsr subps subss ucomiss unpckhps unpcklps "
            "xorps maskmovq movntq pavgb pavgw pextrw pinsrw pmaxsw pmaxub pminsw pminub "
            "pmovmskb pmulhuw psadbw pshufw prefetchnta prefetcht0 prefetcht1 prefetcht2 sfence");
        add(level::sse2,  // SSE2
            "addpd addsd andnpd andpd cmppd cmpsd comisd cvtdq2pd cvtdq2ps cvtpd2dq cvtpd2pi "
            "cvtpd2ps cvtpi2pd cvtps2dq cvtps2pd cvtsd2si cvtsd2ss cvtsi2sd cvtss2sd cvttpd2dq "
            "cvttpd2pi cvttps2dq cvttsd2si divpd divsd maxpd maxsd minpd minsd movapd movhpd "
            "movlpd movmskpd movsd movupd mulpd mulsd orpd shufpd sqrtpd sqrtsd subpd subsd "
            "ucomisd unpckhpd unpcklpd xorpd movdq2q movdqa movdqu movq2dq paddq pmuludq pshufd "
            "pshufhw pshuflw pslldq psrldq punpckhqdq punpcklqdq maskmovdqu movnti movntpd "
            "movntdq clflush lfence mfence");
        // Disassembly shows a compare with its predicate folded into the name, as in cmpltps, so
        // the 8 predicates times 4 type suffixes add 32 names beside the plain cmpps, cmpss, cmppd
        // and cmpsd.
        for (const char* p : {"eq", "lt", "le", "unord", "neq", "nlt", "nle", "ord"})
            for (const char* s : {"ps", "ss", "pd", "sd"}) t[std::string("cmp") + p + s] = level::sse2;
        add(level::sse3,
            "addsubpd addsubps haddpd haddps hsubpd hsubps lddqu movddup movshdup movsldup "
            "monitor mwait fisttp fisttps fisttpl fisttpll");
        add(level::ssse3,
            "pabsb pabsw pabsd palignr phaddw phaddd phaddsw phsubw phsubd phsubsw pmaddubsw "
            "pmulhrsw pshufb psignb psignw psignd");
        // pextrw is absent here although it has an SSE4.1 form: one name can hold one level only,
        // so it stays in the SSE list and classify raises the memory form itself.
        add(level::sse41,
            "blendpd blendps blendvpd blendvps dppd dpps extractps insertps movntdqa mpsadbw "
            "packusdw pblendvb pblendw pcmpeqq pextrb pextrd pextrq phminposuw pinsrb pinsrd "
            "pinsrq pmaxsb pmaxsd pmaxud pmaxuw pminsb pminsd pminud pminuw pmovsxbw pmovsxbd "
            "pmovsxbq pmovsxwd pmovsxwq pmovsxdq pmovzxbw pmovzxbd pmovzxbq pmovzxwd pmovzxwq "
            "pmovzxdq pmuldq pmulld ptest roundpd roundps roundsd roundss");
        add(level::sse42, "crc32 pcmpestri pcmpestrm pcmpistri pcmpistrm pcmpgtq popcnt");
        // Several of these are VEX-encoded, yet their names have no leading v. They therefore take
        // the legacy path of classify and must be found in this table.
        add(level::bmi,
            "andn bextr blsi blsmsk blsr bzhi mulx pdep pext rorx sarx shlx shrx tzcnt lzcnt "
            "adcx adox movbe");
        return t;
    }();
    return table;
}

// Legacy mnemonics that count even when no vector register appears in the operands.
const std::set<std::string>& register_free_extensions() {
    // These work on memory, general-purpose registers or nothing at all, so without this set
    // classify would call them base. Each name must also be in legacy_mnemonics, which supplies
    // the level; one that is only here would come out as unknown.
    static const std::set<std::string> s = words(
        "ldmxcsr stmxcsr sfence lfence mfence clflush prefetchnta prefetcht0 prefetcht1 "
        "prefetcht2 movnti monitor mwait fisttp fisttps fisttpl fisttpll crc32 popcnt andn bextr "
        "blsi blsmsk blsr bzhi mulx pdep pext rorx sarx shlx shrx tzcnt lzcnt adcx adox movbe");
    return s;
}

// Mnemonics that exist only as first-generation AVX instructions.
const std::set<std::string>& avx_only_mnemonics() {
    static const std::set<std::string> s = [] {
        std::set<std::string> w = words(
            "vbroadcastss vbroadcastsd vbroadcastf128 vextractf128 vinsertf128 vmaskmovps "
            "vmaskmovpd vpermilps vpermilpd vperm2f128 vtestps vtestpd vzeroall vzeroupper "
            "vldmxcsr vstmxcsr");
        // VEX compares have 32 predicates, which with 4 type suffixes gives 128 names. The longer
        // ones have no legacy counterpart: vcmpnle_uqps without its v is cmpnle_uqps, which the
        // legacy table does not hold, so it would be reported as unknown.
        for (const char* p :
             {"eq", "lt", "le", "unord", "neq", "nlt", "nle", "ord", "eq_uq", "nge", "ngt",
              "false", "neq_oq", "ge", "gt", "true", "eq_os", "lt_oq", "le_oq", "unord_s",
              "neq_us", "nlt_uq", "nle_uq", "ord_s", "eq_us", "nge_uq", "ngt_uq", "false_os",
              "neq_os", "ge_oq", "gt_oq", "true_us"})
            for (const char* sfx : {"ps", "ss", "pd", "sd"}) w.insert(std::string("vcmp") + p + sfx);
        return w;
    }();
    return s;
}

// Names that need AVX2 at every operand width, such as vpbroadcastd on xmm registers. Integer
// instructions that need AVX2 only for ymm operands are not listed; classify finds those by their
// registers.
const std::set<std::string>& avx2_mnemonics() {
    static const std::set<std::string> s = words(
        "vpbroadcastb vpbroadcastw vpbroadcastd vpbroadcastq vbroadcasti128 vperm2i128 vpermd "
        "vpermq vpermps vpermpd vinserti128 vextracti128 vpmaskmovd vpmaskmovq vpblendd vpsllvd "
        "vpsllvq vpsrlvd vpsrlvq vpsravd");
    return s;
}

using vvtest::starts_with;

// Exact mnemonic, else without an AT&T size or width suffix (cvtsi2ssl, popcntl, vcvtpd2psx).
std::optional<level> lookup_legacy(const std::string& m) {
    const auto& table = legacy_mnemonics();
    // The whole name is tried first because the last letter is often part of it, as the b in
    // paddb.
    if (auto it = table.find(m); it != table.end()) return it->second;
    // One letter at most is removed: popcntl becomes popcnt, and cvtpd2psx becomes cvtpd2ps. The
    // size check keeps back() off an empty string.
    if (m.size() > 1 && std::strchr("bwlqxy", m.back()))
        if (auto it = table.find(m.substr(0, m.size() - 1)); it != table.end()) return it->second;
    return std::nullopt;
}

// Same idea as lookup_legacy for a plain set, but without the x and y suffixes, which mark vector
// widths and do not occur on the register-free names.
bool base_word(const std::string& m, const std::set<std::string>& set) {
    if (set.count(m)) return true;
    return m.size() > 1 && std::strchr("bwlq", m.back()) && set.count(m.substr(0, m.size() - 1));
}

// The %mm search is needed for MMX and does not overlap the others: in %xmm0 the percent sign is
// followed by x, so %mm does not match there.
bool has_vector_register(const std::string& operands) {
    return operands.find("%xmm") != std::string::npos || operands.find("%ymm") != std::string::npos ||
           operands.find("%zmm") != std::string::npos || operands.find("%mm") != std::string::npos;
}

// zmm or mask registers, masking/broadcast/rounding braces, or vector registers 16-31.
bool has_evex_feature(const std::string& operands) {
    if (operands.find("%zmm") != std::string::npos || operands.find('{') != std::string::npos)
        return true;
    // Visits each register in turn. Reading a few characters past the percent sign stays within
    // the string, since every condition stops at the first mismatch and the terminating null
    // matches none of them.
    for (size_t at = operands.find('%'); at != std::string::npos; at = operands.find('%', at + 1)) {
        const char* r = operands.c_str() + at + 1;
        if (r[0] == 'k' && r[1] >= '0' && r[1] <= '7') return true;
        // Two digits are required before the number is compared. For %xmm17 atoi reads 17 and the
        // answer is true; %xmm15 gives 15, and %xmm1 followed by a comma fails the second digit
        // test.
        if ((r[0] == 'x' || r[0] == 'y') && r[1] == 'm' && r[2] == 'm' && std::isdigit(r[3]) &&
            std::isdigit(r[4]) && std::atoi(r + 3) >= 16)
            return true;
    }
    return false;
}

using vvtest::function_code;
using vvtest::instruction;

// The order of the tests decides the result: EVEX features first, then names with a leading v from
// the most specific set to the general rule, then legacy names. Whatever looks like an extension
// but matches no table becomes unknown, which allowed refuses to every tier.
level classify(const instruction& insn) {
    const std::string& m = insn.mnemonic;
    const std::string& ops = insn.operands;
    // Must come first because EVEX forms share names with AVX ones: vaddps on ymm0 is AVX, while
    // vaddps on zmm0 or xmm17 is AVX-512.
    if (insn.evex_prefix || has_evex_feature(ops)) return level::avx512;

    // verr and verw are general-purpose instructions that merely begin with v. Any other such name
    // is treated as a vector instruction.
    if (m.size() > 1 && m[0] == 'v' && m != "verr" && m != "verw") {
        // The prefixes cover all operand orders (132, 213, 231) as well as the alternating
        // vfmaddsub and vfmsubadd forms.
        if (starts_with(m, "vfmadd") || starts_with(m, "vfmsub") || starts_with(m, "vfnmadd") ||
            starts_with(m, "vfnmsub"))
            return level::fma;
        if (m == "vcvtph2ps" || m == "vcvtps2ph") return level::f16c;
        if (avx2_mnemonics().count(m) || starts_with(m, "vgather") || starts_with(m, "vpgather"))
            return level::avx2;
        // AT&T syntax puts the source first, so the first non-blank character tells the forms
        // apart: a percent sign for a register, as in " %xmm0,%ymm0", and a parenthesis for "
        // (%rax),%ymm0". This has to precede the AVX-only lookup, which holds both names and would
        // answer AVX for either.
        if ((m == "vbroadcastss" || m == "vbroadcastsd") &&
            ops.find_first_not_of(' ') != std::string::npos && ops[ops.find_first_not_of(' ')] == '%')
            return level::avx2;  // register source
        if (avx_only_mnemonics().count(m)) return level::avx;
        // The remaining AVX instructions are VEX versions of SSE ones, so the name without its v
        // is looked up in the legacy table. vcvtpd2psx becomes cvtpd2psx, then cvtpd2ps, which is
        // found.
        const std::string legacy = m.substr(1);
        const std::optional<level> l = lookup_legacy(legacy);
        // The empty optional is tested before it is read. vpternlogd ends here, since pternlogd is
        // in no list.
        if (!l || *l > level::sse42 || *l == level::bmi) return level::unknown;
        const bool ymm = ops.find("%ymm") != std::string::npos;
        // First-generation AVX widened only floating-point work to 256 bits, so vpaddd is AVX on
        // xmm but AVX2 on ymm. Integer names are recognised by their leading p; ptest is excepted
        // because its ymm form is already AVX, and mpsadbw and movntdqa are added because they
        // lack the p.
        const bool integer = (legacy[0] == 'p' && !starts_with(legacy, "ptest")) ||
                             starts_with(legacy, "mpsadbw") || starts_with(legacy, "movntdqa");
        if (ymm && integer) return level::avx2;
        return level::avx;
    }

    const bool vector_operand = has_vector_register(ops);
    // Separates the two meanings of a shared name: movq %rax,%rbx has no vector register and is
    // base, while movq %xmm0,%rax goes on to the table.
    if (!vector_operand && !base_word(m, register_free_extensions())) return level::base;
    const std::optional<level> l = lookup_legacy(m);
    // A vector register with a name outside the table, such as aesenc, is reported rather than let
    // through.
    if (!l) return level::unknown;
    // pextrw to memory is the SSE4.1 form; the register form is SSE.
    if (m == "pextrw" && ops.find('(') != std::string::npos) return level::sse41;
    return *l;
}

enum class tier_or_none { sse3, sse41, avx10, none, ambiguous };

const char* tier_label(tier_or_none t) {
    switch (t) {
    case tier_or_none::sse3: return "SSE3";
    case tier_or_none::sse41: return "SSE41";
    case tier_or_none::avx10: return "AVX10";
    case tier_or_none::none: return "no tier";
    case tier_or_none::ambiguous: return "ambiguous";
    }
    return "?";
}

using vvtest::ends_with;

// A kernel by its tier suffix; other code by its tier namespace inside velvane (also as the
// substitution "NS_" that the mangling uses once velvane has been named).
tier_or_none tier_of(const std::string& symbol) {
    // Compiler-made parts carry a suffix after a dot, so "..._velvane_SSE3.cold" is cut back to
    // the kernel name. Without a dot, find returns npos and substr keeps the whole name.
    const std::string name = symbol.substr(0, symbol.find('.'));  // .cold, .isra.0, ...
    if (ends_with(name, "_SSE3")) return tier_or_none::sse3;
    if (ends_with(name, "_SSE41")) return tier_or_none::sse41;
    if (ends_with(name, "_AVX10")) return tier_or_none::avx10;
    if (!starts_with(name, "_Z")) return tier_or_none::none;
    // A mangled name can mention several namespaces, for example through its parameter types, so
    // all matches are collected before deciding.
    std::set<tier_or_none> found;
    auto has = [&](const char* a, const char* b) {
        return name.find(a) != std::string::npos || name.find(b) != std::string::npos;
    };
    // The length digit in the mangling keeps the tiers apart: 4sse3 cannot match inside 5sse41,
    // though sse3 and sse41 share their first letters.
    if (has("N7velvane4sse3", "NS_4sse3")) found.insert(tier_or_none::sse3);
    if (has("N7velvane5sse41", "NS_5sse41")) found.insert(tier_or_none::sse41);
    if (has("N7velvane5avx10", "NS_5avx10")) found.insert(tier_or_none::avx10);
    if (found.empty()) return tier_or_none::none;
    return found.size() == 1 ? *found.begin() : tier_or_none::ambiguous;
}

// The sse3 level is refused even to the SSE3 tier, which is thereby held to the same limit as code
// of no tier. Ambiguous symbols also get no more than SSE2.
bool allowed(tier_or_none t, level l) {
    switch (l) {
    case level::base:
    case level::sse2: return true;
    case level::sse3:
    case level::ssse3:
    case level::sse41: return t == tier_or_none::sse41 || t == tier_or_none::avx10;
    case level::sse42:
    case level::avx: return t == tier_or_none::avx10;
    default: return false;
    }
}

TEST(TierIsa, EachTierUsesOnlyItsInstructionSets) {
    std::string error;
    const std::vector<function_code>& functions = vvtest::library_code(error);
    // Both assertions stop the test here, because an empty function list would leave the loop with
    // nothing to find.
    ASSERT_TRUE(error.empty()) << error;
    ASSERT_FALSE(functions.empty()) << "objdump printed no function";

    std::map<tier_or_none, unsigned> checked;
    std::map<tier_or_none, std::map<level, unsigned>> seen;  // highest levels in use, for the log
    unsigned violations = 0;
    for (const function_code& f : functions) {
        const tier_or_none t = tier_of(f.name);
        // An expectation rather than an assertion, so the remaining functions are still checked
        // after a failure.
        EXPECT_NE(t, tier_or_none::ambiguous) << f.name << " names several tiers";
        ++checked[t];
        for (const auto& [address, insn] : f.lines) {
            const level l = classify(insn);
            ++seen[t][l];
            if (allowed(t, l)) continue;
            // Every violation is counted but only the first 40 are printed, which keeps a badly
            // built library from flooding the log; the total is checked after the loop.
            if (++violations <= 40)
                ADD_FAILURE() << tier_label(t) << " function " << f.name << " at " << address
                              << ": " << insn.mnemonic << insn.operands << " (" << level_name(l)
                              << ")";
        }
    }
    EXPECT_EQ(violations, 0u) << "instructions outside their tier";

    for (tier_or_none t : {tier_or_none::sse3, tier_or_none::sse41, tier_or_none::avx10,
                           tier_or_none::none}) {
        // Indexing a map creates a zero entry for a tier that was not met, so a missing tier
        // prints 0 here and fails the check below.
        std::cout << tier_label(t) << ": " << checked[t] << " functions checked;";
        for (const auto& [l, n] : seen[t]) std::cout << " " << level_name(l) << " " << n;
        std::cout << "\n";
    }
    // Guards against a hollow pass: if the symbols stopped matching tier_of, their functions would
    // count as no tier and the tier's own limits would go untested.
    for (tier_or_none t : {tier_or_none::sse3, tier_or_none::sse41, tier_or_none::avx10})
        EXPECT_GT(checked[t], 0u) << "no function attributed to tier " << tier_label(t);
}

// The classifier on hand-picked instructions, so that a wrong table cannot pass everything.
TEST(TierIsa, ClassifierKnowsTheBoundaries) {
    struct expectation {
        const char* mnemonic;
        const char* operands;
        level l;
    };
    // The operands keep a leading blank, which classify has to tolerate when it looks for the
    // first operand. Pairs with the same mnemonic, such as vpaddd on xmm and ymm, pin down the
    // rules that depend on operands.
    const expectation cases[] = {
        {"mov", " %rdi,%rax", level::base},
        {"movq", " %rax,%rbx", level::base},
        {"movq", " %xmm0,%rax", level::sse2},
        {"cvttps2dq", " %xmm1,%xmm0", level::sse2},
        {"cvtsi2ssl", " 0x4(%rsp),%xmm0", level::sse2},
        {"cmpltps", " %xmm1,%xmm0", level::sse2},
        {"pextrw", " $0x1,%xmm0,%eax", level::sse2},
        {"pextrw", " $0x1,%xmm0,(%rax)", level::sse41},
        {"haddps", " %xmm1,%xmm0", level::sse3},
        {"fisttpl", " (%esp)", level::sse3},
        {"pshufb", " %xmm1,%xmm0", level::ssse3},
        {"pshufb", " %mm1,%mm0", level::ssse3},
        {"roundps", " $0x9,%xmm1,%xmm0", level::sse41},
        {"pminsd", " %xmm1,%xmm0", level::sse41},
        {"pcmpgtq", " %xmm1,%xmm0", level::sse42},
        {"popcnt", " %eax,%eax", level::sse42},
        {"tzcnt", " %eax,%eax", level::bmi},
        {"shlx", " %eax,%ecx,%edx", level::bmi},
        {"vaddps", " %ymm1,%ymm0,%ymm0", level::avx},
        {"vroundps", " $0x9,%ymm1,%ymm0", level::avx},
        {"vinsertf128", " $0x1,%xmm1,%ymm0,%ymm0", level::avx},
        {"vpaddd", " %xmm1,%xmm0,%xmm0", level::avx},
        {"vpaddd", " %ymm1,%ymm0,%ymm0", level::avx2},
        {"vptest", " %ymm1,%ymm0", level::avx},
        {"vmovdqu", " (%rax),%ymm0", level::avx},
        {"vcvtpd2psx", " (%rax),%xmm0", level::avx},
        {"vbroadcastss", " (%rax),%ymm0", level::avx},
        {"vbroadcastss", " %xmm0,%ymm0", level::avx2},
        {"vpbroadcastd", " %xmm0,%xmm0", level::avx2},
        {"vextracti128", " $0x1,%ymm0,%xmm1", level::avx2},
        {"vpermq", " $0x4e,%ymm0,%ymm0", level::avx2},
        {"vpsllvd", " %xmm1,%xmm0,%xmm0", level::avx2},
        {"vgatherdps", " %ymm2,(%rax,%ymm1,4),%ymm0", level::avx2},
        {"vfmadd231ps", " %ymm1,%ymm2,%ymm0", level::fma},
        {"vcvtph2ps", " %xmm0,%ymm0", level::f16c},
        {"vaddps", " %zmm1,%zmm0,%zmm0", level::avx512},
        {"vaddps", " %xmm17,%xmm0,%xmm0", level::avx512},
        {"vmovaps", " %xmm0,%xmm1{%k1}", level::avx512},
        {"vpternlogd", " $0xff,%xmm0,%xmm0,%xmm0", level::unknown},
        {"aesenc", " %xmm1,%xmm0", level::unknown},
        {"vzeroupper", "", level::avx},
        {"vcmpnle_uqps", " %ymm1,%ymm0,%ymm2", level::avx},
        {"ud2", "", level::base},
    };
    // Only mnemonic and operands are given, so the AVX-512 cases exercise has_evex_feature.
    // Comparing names instead of enum values makes failures readable, and the std::string on one
    // side makes it a comparison of text, not of pointers.
    for (const expectation& c : cases)
        EXPECT_EQ(level_name(classify({c.mnemonic, c.operands})), std::string(level_name(c.l)))
            << c.mnemonic << c.operands;

    EXPECT_EQ(tier_of("__read4_2d_ff_normalized_linear_clamp_edge_transposed_velvane_SSE41"),
              tier_or_none::sse41);
    EXPECT_EQ(tier_of("__read_2d_ff_unnormalized_nearest_clamp_velvane_SSE3.cold"),
              tier_or_none::sse3);
    // In these mangled names the 4 after the namespace is the length of read, so avx104read is
    // avx10 followed by 4read.
    EXPECT_EQ(tier_of("_ZN7velvane5avx104readEv"), tier_or_none::avx10);
    EXPECT_EQ(tier_of("_ZN7velvane4sse34readEv"), tier_or_none::sse3);
    EXPECT_EQ(tier_of("_ZN7velvane5sse414readEv"), tier_or_none::sse41);
    EXPECT_EQ(tier_of("__illegal_sampler_mode__unknown_mip_mode"), tier_or_none::none);
    EXPECT_EQ(tier_of("__fill_pattern4"), tier_or_none::none);
}

}  // namespace
