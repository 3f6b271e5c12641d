// The six exported tables: every slot holds the kernel or trap entry that the slot rule and the
// trap rule name, each table has its own trap entries, and the file exports nothing else.

#include "host/library.hpp"
#include "reference/slot_names.hpp"

#include <elf.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>

namespace {

using vvtest::layout;
using vvtest::loaded_library;
using vvtest::tier;

// The label is the table's exported symbol name, so one string serves both the failure messages
// and the keys that OnlyTheSixTables compares with the dynamic symbols.
std::string table_label(tier t, layout l) { return vvtest::table_name(t, l); }

// The oracle itself, against counts worked out by hand from the block list: 4 float blocks in a
// plain table; 9 float, 9 integer-coordinate and 6 integer-result blocks in a transposed one.
TEST(SlotOracle, CountsMatchTheBlockList) {
    // A float block spans 256 sampler values, of which 16 are kernels and 240 are traps. Four
    // blocks give 4 * 240 = 960 trap slots and 4 * 16 = 64 kernel slots; the three single write
    // entries bring the kernels to 67 and the table to 960 + 67 = 1027 slots. No kernel is shared
    // here, so the distinct count equals the slot count.
    const vvref::slot_counts plain = vvref::count_slots(layout::plain, "SSE3");
    EXPECT_EQ(plain.trap_slots, 960u);
    EXPECT_EQ(plain.kernel_slots, 67u);
    EXPECT_EQ(plain.distinct_kernels, 67u);
    EXPECT_EQ(plain.distinct_traps, 8u);

    // Kernel slots per block are 16 for float, 3 for integer coordinates (the unnormalized nearest
    // modes with address 0 to 2) and 8 for integer results (nearest only). With 11 single entries
    // that is 9 * 16 + 9 * 3 + 6 * 8 + 11 = 230. Traps fill the rest: 9 * 240 + 9 * 253 + 6 * 248
    // = 5925.
    const vvref::slot_counts transposed = vvref::count_slots(layout::transposed, "AVX10");
    EXPECT_EQ(transposed.trap_slots, 5925u);
    EXPECT_EQ(transposed.kernel_slots, 230u);
    // 28 fewer than the kernel slots: each of the two 1D blocks takes 14 of its 16 kernels from
    // the matching 2D block, and 230 - 2 * 14 = 202.
    EXPECT_EQ(transposed.distinct_kernels, 202u);
    EXPECT_EQ(transposed.distinct_traps, 13u);

    // These sizes must equal the distinct trap counts above: each reason a layout lists is used by
    // at least one slot, and no slot uses an unlisted one.
    EXPECT_EQ(vvref::trap_reasons(layout::plain).size(), 8u);
    EXPECT_EQ(vvref::trap_reasons(layout::transposed).size(), 13u);
}

// The oracle's block starts agree with the public header's.
TEST(SlotOracle, BlockStartsMatchTheHeader) {
    namespace p = velvane::plain_entry;
    namespace t = velvane::transposed_entry;
    // Keyed by first slot, so a moved block shows up as a missing key and an extra one. Write
    // entries take a single slot and have no sampler bits to select an address mode, which is why
    // their family already carries the clamp_none suffix that the read families lack.
    const std::map<unsigned, std::string> plain{
        {p::read4_2d_ff, "read4_2d_ff"},           {p::read4_3d_ff, "read4_3d_ff"},
        {p::write4_2d_fi, "write4_2d_fi_clamp_none"}, {p::read_array_2d_ff, "read_array_2d_ff"},
        {p::write_array_2d_fi, "write_array_2d_fi_clamp_none"},
        {p::read8_2d_ff, "read8_2d_ff"},           {p::write8_2d_fi, "write8_2d_fi_clamp_none"},
    };
    // Comparing whole maps checks both directions at once: a block known to only one side fails
    // just as a differing start or family name does.
    std::map<unsigned, std::string> oracle;
    for (const auto& b : vvref::table_blocks(layout::plain)) oracle[b.start] = b.family;
    EXPECT_EQ(oracle, plain);

    // Only the starts are compared for this layout; the family names are covered by the literal
    // spot checks. The 35 starts are 24 blocks of 256 slots and 11 single entries.
    const std::set<unsigned> transposed{
        t::read_1d_ff,     t::read_2d_fi,         t::read_2d_ff,     t::read4_2d_ff,
        t::read_3d_fi,     t::read_3d_ff,         t::read4_3d_ff,    t::read_1d_arr_ff,
        t::read_2d_arr_fi, t::read_2d_arr_ff,     t::write_2d_fi,    t::write4_2d_fi,
        t::write_3d_fi,    t::read_array_2d_ff,   t::write_array_2d_fi, t::read_2d_ii,
        t::read_2d_if,     t::read_3d_ii,         t::read_3d_if,     t::read_2d_arr_ii,
        t::read_2d_arr_if, t::write_2d_ii,        t::write_3d_ii,    t::read_2d_ui,
        t::read_2d_uf,     t::read_3d_ui,         t::read_3d_uf,     t::read_2d_arr_ui,
        t::read_2d_arr_uf, t::write_2d_ui,        t::write_3d_ui,    t::convert_pixel,
        t::read8_2d_ff,    t::write8_2d_fi,       t::write8_array_2d_fi};
    std::set<unsigned> starts;
    for (const auto& b : vvref::table_blocks(layout::transposed)) starts.insert(b.start);
    EXPECT_EQ(starts, transposed);
    // The starts alone don't fix where the last block ends, so the table lengths are checked too:
    // 4 * 256 + 3 = 1027 and 24 * 256 + 11 = 6155.
    EXPECT_EQ(velvane::plain_table_entries, 1027u);
    EXPECT_EQ(velvane::transposed_table_entries, 6155u);
}

// Literal names worked out by hand from the rules; these catch an oracle that went wrong in
// the same way as the library.
TEST(SlotOracle, SpotChecks) {
    // The tier is a tag string here, not the enum, because the oracle builds symbol names from the
    // tag and needs no loaded library.
    struct spot {
        layout l;
        const char* tier;
        unsigned index;
        const char* name;
    };
    // Each index is a block start plus the sampler bits: the low three bits are the address mode,
    // 0x08 means normalized, 0x30 holds the filter and 0xc0 the mip mode. So 0x1b = 0x10 + 0x08 +
    // 3 is linear, normalized, repeat, and 0x13 is the same without normalization, hence a trap. A
    // value that breaks several rules pins their order: 0x65 has linear mip, anisotropic filter
    // and unknown address 5, and must name the mip reason; 0x25 drops the mip bits and must name
    // the filter reason.
    const spot spots[] = {
        // 2D block 512: unnormalized repeat traps, normalized repeat is a kernel.
        {layout::transposed, "SSE3", 512 + 0x13,
         "__illegal_sampler_mode__clamp_repeat_must_use_normalized_coords"},
        {layout::transposed, "SSE3", 512 + 0x1b,
         "__read_2d_ff_normalized_linear_clamp_repeat_transposed_velvane_SSE3"},
        {layout::transposed, "AVX10", 512 + 0x14,
         "__illegal_sampler_mode__clamp_mirrored_repeat_must_use_normalized_coords"},
        // Mip before filter before address.
        {layout::transposed, "SSE41", 512 + 0x65,
         "__illegal_sampler_mode__linear_mip_filtering_is_not_a_feature_of_OpenCL_1_0"},
        {layout::plain, "SSE41", 0 + 0x65,
         "__illegal_sampler_mode__linear_mip_filtering_is_not_a_feature_of_OpenCL_1_0"},
        {layout::transposed, "SSE41", 512 + 0x25,
         "__illegal_sampler_mode__anisotropic_filtering_is_not_a_feature_of_OpenCL_1_0"},
        {layout::plain, "AVX10", 770 + 0x25,
         "__illegal_sampler_mode__anisotropic_filtering_is_not_a_feature_of_OpenCL_1_0"},
        {layout::plain, "SSE3", 256 + 0x35,
         "__illegal_sampler_mode__unknown_filter_mode"},
        {layout::plain, "SSE3", 256 + 0x0d, "__illegal_sampler_mode__unknown_address_mode"},
        {layout::plain, "SSE3", 513 + 0x80,
         "__illegal_sampler_mode__anisotropic_mip_filtering_is_not_a_feature_of_OpenCL_1_0"},
        {layout::plain, "SSE3", 513 + 0xc0, "__illegal_sampler_mode__unknown_mip_mode"},
        // Integer coordinates (3D signed block 3332, 2D float block 256).
        {layout::transposed, "AVX10", 3332 + 0x0b,
         "__illegal_sampler_mode__integer_coords_may_not_use_clamp_repeat"},
        {layout::transposed, "AVX10", 3332 + 0x0c,
         "__illegal_sampler_mode__integer_coords_may_not_use_clamp_mirrored_repeat"},
        {layout::transposed, "AVX10", 3332 + 0x18,
         "__illegal_sampler_mode__integer_coords_may_not_use_normalized_coords"},
        {layout::transposed, "AVX10", 3332 + 0x11,
         "__illegal_sampler_mode__integer_coords_must_use_nearest_filter_mode"},
        {layout::transposed, "SSE3", 3332 + 0, "__read_3d_ii_clamp_none_transposed_velvane_SSE3"},
        {layout::transposed, "SSE3", 3332 + 1, "__read_3d_ii_clamp_transposed_velvane_SSE3"},
        {layout::transposed, "SSE3", 3332 + 2, "__read_3d_ii_clamp_edge_transposed_velvane_SSE3"},
        {layout::transposed, "SSE41", 256 + 2, "__read_2d_fi_clamp_edge_transposed_velvane_SSE41"},
        // Integer results: the filter rule first, except slot 0x14 of blocks 3588 and 4100.
        {layout::transposed, "SSE41", 3076 + 0x13,
         "__illegal_sampler_mode__read_imagei_and_read_imageu_must_use_nearest_filter_mode"},
        {layout::transposed, "SSE41", 3076 + 0x14,
         "__illegal_sampler_mode__read_imagei_and_read_imageu_must_use_nearest_filter_mode"},
        {layout::transposed, "SSE41", 3588 + 0x13,
         "__illegal_sampler_mode__read_imagei_and_read_imageu_must_use_nearest_filter_mode"},
        {layout::transposed, "SSE41", 3588 + 0x14,
         "__illegal_sampler_mode__clamp_mirrored_repeat_must_use_normalized_coords"},
        {layout::transposed, "SSE3", 4100 + 0x14,
         "__illegal_sampler_mode__clamp_mirrored_repeat_must_use_normalized_coords"},
        {layout::transposed, "SSE3", 5126 + 0x14,
         "__illegal_sampler_mode__read_imagei_and_read_imageu_must_use_nearest_filter_mode"},
        {layout::transposed, "SSE3", 5638 + 0x14,
         "__illegal_sampler_mode__read_imagei_and_read_imageu_must_use_nearest_filter_mode"},
        {layout::transposed, "SSE3", 4614 + 0x03,
         "__illegal_sampler_mode__clamp_repeat_must_use_normalized_coords"},
        {layout::transposed, "SSE3", 4614 + 0x04,
         "__illegal_sampler_mode__clamp_mirrored_repeat_must_use_normalized_coords"},
        {layout::transposed, "SSE3", 4614 + 0x0b,
         "__read_2d_uf_normalized_nearest_clamp_repeat_transposed_velvane_SSE3"},
        {layout::transposed, "AVX10", 3588 + 0x01,
         "__read_3d_if_unnormalized_nearest_clamp_transposed_velvane_AVX10"},
        // The 1D blocks: 2D kernels except slots 17 and 25.
        {layout::transposed, "SSE3", 16,
         "__read_2d_ff_unnormalized_linear_clamp_none_transposed_velvane_SSE3"},
        {layout::transposed, "SSE3", 17,
         "__read_1d_ff_unnormalized_linear_clamp_transposed_velvane_SSE3"},
        {layout::transposed, "AVX10", 25,
         "__read_1d_ff_normalized_linear_clamp_transposed_velvane_AVX10"},
        {layout::transposed, "AVX10", 1792 + 17,
         "__read_1d_arr_ff_unnormalized_linear_clamp_transposed_velvane_AVX10"},
        {layout::transposed, "AVX10", 1792 + 25,
         "__read_1d_arr_ff_normalized_linear_clamp_transposed_velvane_AVX10"},
        {layout::transposed, "AVX10", 1792 + 26,
         "__read_2d_arr_ff_normalized_linear_clamp_edge_transposed_velvane_AVX10"},
        // The example call and the single entries.
        {layout::transposed, "SSE41", 794,
         "__read4_2d_ff_normalized_linear_clamp_edge_transposed_velvane_SSE41"},
        {layout::transposed, "SSE3", 5896, "__convert_pixel_transposed_velvane_SSE3"},
        {layout::transposed, "SSE41", 5896, "__convert_pixel_transposed_velvane_SSE41"},
        {layout::transposed, "AVX10", 5896, "__convert_pixel_transposed_velvane_AVX10"},
        {layout::transposed, "AVX10", 6154,
         "__write8_array_2d_fi_clamp_none_transposed_velvane_AVX10"},
        {layout::transposed, "AVX10", 4357, "__write_3d_ii_clamp_none_transposed_velvane_AVX10"},
        {layout::plain, "SSE41", 512, "__write4_2d_fi_clamp_none_velvane_SSE41"},
        {layout::plain, "SSE41", 1026, "__write8_2d_fi_clamp_none_velvane_SSE41"},
        {layout::plain, "AVX10", 770 + 28,
         "__read8_2d_ff_normalized_linear_clamp_mirrored_repeat_velvane_AVX10"},
        {layout::plain, "SSE3", 513 + 1,
         "__read_array_2d_ff_unnormalized_nearest_clamp_velvane_SSE3"},
    };
    // Expected names are spelled out in full instead of being assembled from parts, so a mistake
    // in the oracle's name building can't appear on both sides of the comparison.
    for (const spot& s : spots)
        EXPECT_EQ(vvref::expected_slot_name(s.l, s.tier, s.index), s.name)
            << vvtest::layout_name(s.l) << " " << s.tier << " slot " << s.index;
}

// Every slot of every table, named by its symbol.
TEST(Tables, EverySlotHoldsTheNamedEntry) {
    const loaded_library& lib = loaded_library::get();
    for (tier t : vvtest::all_tiers)
        for (layout l : vvtest::all_layouts) {
            const std::string label = table_label(t, l);
            // Counts the mismatches of one table; it starts again at zero for the next table, and
            // so does the message limit below.
            unsigned wrong = 0;
            std::map<std::string, std::set<const void*>> addresses_of;
            for (unsigned i = 0; i < loaded_library::table_size(l); ++i) {
                // Function pointers are converted to object pointers so that they can be looked up
                // by address and kept in ordered sets.
                const void* address = reinterpret_cast<const void*>(lib.entry(t, l, i));
                const std::string expected = vvref::expected_slot_name(l, vvtest::tier_tag(t), i);
                const std::string actual = lib.symbol_name(address);
                if (actual == expected) {
                    // Only slots with the right name are recorded, so a wrong slot is reported
                    // once, by the mismatch branch, and doesn't also disturb the one-address check
                    // after the loop.
                    addresses_of[actual].insert(address);
                    continue;
                }
                // A shifted table could fail in thousands of slots, so only the first 20 are
                // printed while the count goes on; the check after the loop gives the full number.
                // An address without a symbol yields an empty name and is described by its
                // position instead.
                if (++wrong <= 20)
                    ADD_FAILURE() << label << "[" << i << "]: expected " << expected << ", found "
                                  << (actual.empty() ? lib.describe_address(address) : actual);
            }
            EXPECT_EQ(wrong, 0u) << label << ": slots holding the wrong entry";
            // A name stands for one function within a table (the 1D blocks share the 2D
            // kernels by address, not by copy).
            for (const auto& [name, addresses] : addresses_of)
                EXPECT_EQ(addresses.size(), 1u) << label << ": " << name << " at "
                                                << addresses.size() << " addresses";
        }
}

// Each table's trap slots point into its own set of trap entries: one address per reason in a
// table, and no trap address shared between tables.
TEST(Tables, EachTableHasItsOwnTrapEntries) {
    const loaded_library& lib = loaded_library::get();
    std::map<const void*, std::string> owner;  // trap address -> table
    for (tier t : vvtest::all_tiers)
        for (layout l : vvtest::all_layouts) {
            const std::string label = table_label(t, l);
            // Grouped by the reason the oracle expects, not by the symbol found. A slot that
            // points to some other entry therefore adds a second address to its group and fails
            // the size check below.
            std::map<std::string, std::set<const void*>> by_reason;
            for (unsigned i = 0; i < loaded_library::table_size(l); ++i) {
                const std::string expected = vvref::expected_slot_name(l, vvtest::tier_tag(t), i);
                const void* address = reinterpret_cast<const void*>(lib.entry(t, l, i));
                if (vvref::is_trap_name(expected)) by_reason[expected].insert(address);
            }
            // Equal sizes together with the presence of each listed reason, checked next, mean
            // that the two sets of reasons are the same; the loop also names the reason that is
            // missing.
            EXPECT_EQ(by_reason.size(), vvref::trap_reasons(l).size()) << label;
            for (const std::string& reason : vvref::trap_reasons(l))
                EXPECT_EQ(by_reason.count(vvref::trap_prefix + reason), 1u)
                    << label << ": no slot holds reason " << reason;
            for (const auto& [name, addresses] : by_reason) {
                EXPECT_EQ(addresses.size(), 1u) << label << ": " << name << " at "
                                                << addresses.size() << " addresses";
                for (const void* address : addresses) {
                    // emplace leaves an existing owner in place, so on a clash it->second still
                    // names the table that had the address first. Two reasons of one table sharing
                    // an entry fail here as well, with the same label on both sides.
                    const auto [it, fresh] = owner.emplace(address, label);
                    EXPECT_TRUE(fresh) << label << ": trap " << name << " shares its address with "
                                       << it->second;
                }
            }
        }
    // Three tiers, each with 8 plain and 13 transposed reasons: 3 * (8 + 13) = 63 separate
    // entries.
    EXPECT_EQ(owner.size(), 63u) << "trap addresses in the tables";

    // The symbol table agrees: 6 functions for each reason of both layouts, 3 for each reason
    // only transposed tables have, 63 in all, and none outside the tables.
    size_t symbols = 0;
    // The transposed list is enough to visit each reason: the plain reasons are among its 13, and
    // the total of 63 below would fall short if one were not.
    for (const std::string& reason : vvref::trap_reasons(layout::transposed)) {
        // One reason's name is defined once per table that uses it, so a lookup by name gives a
        // list of addresses and not a single one.
        const std::vector<const void*> addresses =
            lib.symbol_addresses(vvref::trap_prefix + reason);
        // Bound once so that begin and end passed to find belong to the same container.
        const auto& plain = vvref::trap_reasons(layout::plain);
        const bool in_plain = std::find(plain.begin(), plain.end(), reason) != plain.end();
        // Six is three tiers times two layouts; three is the transposed tables alone.
        EXPECT_EQ(addresses.size(), in_plain ? 6u : 3u) << reason;
        symbols += addresses.size();
        // The reverse of the slot walk: it finds a trap function that was built but that no table
        // points to.
        for (const void* address : addresses)
            EXPECT_EQ(owner.count(address), 1u) << reason << " symbol in no table";
    }
    // 8 reasons * 6 + 5 reasons * 3 = 63, the same as the number of addresses collected from the
    // slots, so symbols and slots match one to one.
    EXPECT_EQ(symbols, 63u);
}

// The boundary with the loader: the six tables and nothing else, no dependencies, no start-up
// code, no text relocations.
TEST(Exports, OnlyTheSixTables) {
    const vvtest::elf_summary& elf = loaded_library::get().summary();
    // Fatal, because the dependency, start-up and relocation facts below come from the dynamic
    // section; without one, the empty lists and false flags would pass while proving nothing.
    ASSERT_TRUE(elf.has_dynamic);
    // Symbol sizes are in bytes. With 8-byte pointers a plain table is 8 * 1027 = 8216 bytes and a
    // transposed one 8 * 6155 = 49240, so a table that gains or loses a slot fails here even if
    // its name is right.
    std::map<std::string, uint64_t> expected;
    for (tier t : vvtest::all_tiers)
        for (layout l : vvtest::all_layouts)
            expected[table_label(t, l)] = sizeof(void*) * loaded_library::table_size(l);

    std::map<std::string, uint64_t> found;
    for (const auto& sym : elf.defined) {
        found[sym.name] = sym.size;
        EXPECT_EQ(sym.type, unsigned(STT_OBJECT)) << sym.name;
        EXPECT_EQ(sym.binding, unsigned(STB_GLOBAL)) << sym.name;
    }
    EXPECT_EQ(found, expected);
    // The map keeps one entry per name and would hide a name defined twice; the count of the raw
    // list doesn't.
    EXPECT_EQ(elf.defined.size(), 6u);

    // The names are joined first so that a failure lists all of them at once.
    std::string undefined;
    for (const auto& name : elf.undefined) undefined += " " + name;
    EXPECT_TRUE(elf.undefined.empty()) << "undefined:" << undefined;
    std::string needed;
    for (const auto& name : elf.needed) needed += " " + name;
    EXPECT_TRUE(elf.needed.empty()) << "needed:" << needed;
    EXPECT_FALSE(elf.has_init);
    EXPECT_FALSE(elf.has_init_array);
    EXPECT_FALSE(elf.has_preinit_array);
    EXPECT_FALSE(elf.has_fini);
    EXPECT_FALSE(elf.has_fini_array);
    EXPECT_FALSE(elf.has_textrel);
}

// dlsym and the tables agree with the symbol table: a table's address is its exported symbol,
// and every entry lies inside the loaded file.
TEST(Exports, TablesResolveToTheirSymbols) {
    const loaded_library& lib = loaded_library::get();
    for (tier t : vvtest::all_tiers)
        for (layout l : vvtest::all_layouts) {
            const void* table = lib.table(t, l);
            // Fatal, since the entry lookup below reads from this table; a failure ends the test
            // for the remaining tables as well.
            ASSERT_NE(table, nullptr);
            // The table is read as an array of pointers and so needs pointer alignment.
            EXPECT_EQ(reinterpret_cast<uintptr_t>(table) % sizeof(void*), 0u);
            // Entries are function symbols of the library, not of the host.
            const void* first = reinterpret_cast<const void*>(lib.entry(t, l, 0));
            EXPECT_FALSE(lib.symbol_name(first).empty()) << table_label(t, l);
        }
}

// Literal spot checks against the loaded library, so that a slot mismatch here cannot hide
// behind an oracle that fails the same way.
TEST(Tables, SpotChecksInTheLibrary) {
    const loaded_library& lib = loaded_library::get();
    struct spot {
        tier t;
        layout l;
        unsigned index;
        const char* name;
    };
    // Blocks 3332, 3076, 3588 and 4100 show how rules rank when several are broken. With integer
    // coordinates, 0x0b (normalized, repeat) names the address mode and 0x18 (normalized, linear)
    // names normalization, so the filter reason is left for values such as 0x11. With integer
    // results, 0x14 (linear, unnormalized, mirrored repeat) names the filter in block 3076 but the
    // missing normalization in 3588 and 4100. A change to the order of the checks moves these
    // slots first.
    const spot spots[] = {
        {tier::sse41, layout::transposed, 512 + 0x13,
         "__illegal_sampler_mode__clamp_repeat_must_use_normalized_coords"},
        {tier::sse41, layout::transposed, 512 + 0x1b,
         "__read_2d_ff_normalized_linear_clamp_repeat_transposed_velvane_SSE41"},
        {tier::avx10, layout::transposed, 512 + 0x65,
         "__illegal_sampler_mode__linear_mip_filtering_is_not_a_feature_of_OpenCL_1_0"},
        {tier::sse3, layout::plain, 0x25,
         "__illegal_sampler_mode__anisotropic_filtering_is_not_a_feature_of_OpenCL_1_0"},
        {tier::sse3, layout::transposed, 3332 + 0x0b,
         "__illegal_sampler_mode__integer_coords_may_not_use_clamp_repeat"},
        {tier::sse3, layout::transposed, 3332 + 0x18,
         "__illegal_sampler_mode__integer_coords_may_not_use_normalized_coords"},
        {tier::sse3, layout::transposed, 3332 + 0x11,
         "__illegal_sampler_mode__integer_coords_must_use_nearest_filter_mode"},
        {tier::avx10, layout::transposed, 3076 + 0x14,
         "__illegal_sampler_mode__read_imagei_and_read_imageu_must_use_nearest_filter_mode"},
        {tier::avx10, layout::transposed, 3588 + 0x14,
         "__illegal_sampler_mode__clamp_mirrored_repeat_must_use_normalized_coords"},
        {tier::sse41, layout::transposed, 4100 + 0x14,
         "__illegal_sampler_mode__clamp_mirrored_repeat_must_use_normalized_coords"},
        {tier::sse41, layout::transposed, 4100 + 0x03,
         "__illegal_sampler_mode__clamp_repeat_must_use_normalized_coords"},
        {tier::sse3, layout::transposed, 16,
         "__read_2d_ff_unnormalized_linear_clamp_none_transposed_velvane_SSE3"},
        {tier::sse3, layout::transposed, 17,
         "__read_1d_ff_unnormalized_linear_clamp_transposed_velvane_SSE3"},
        {tier::sse41, layout::transposed, 794,
         "__read4_2d_ff_normalized_linear_clamp_edge_transposed_velvane_SSE41"},
        {tier::sse3, layout::transposed, 5896, "__convert_pixel_transposed_velvane_SSE3"},
        {tier::sse41, layout::transposed, 5896, "__convert_pixel_transposed_velvane_SSE41"},
        {tier::avx10, layout::transposed, 5896, "__convert_pixel_transposed_velvane_AVX10"},
    };
    for (const spot& s : spots) {
        // The name is found from the address stored in the slot, so the oracle plays no part in
        // this comparison.
        const std::string actual =
            lib.symbol_name(reinterpret_cast<const void*>(lib.entry(s.t, s.l, s.index)));
        EXPECT_EQ(actual, s.name) << table_label(s.t, s.l) << "[" << s.index << "]";
    }

    // The 1D block shares the 2D block's kernels except in slots 17 and 25.
    for (tier t : vvtest::all_tiers) {
        const auto* table = lib.table(t, layout::transposed);
        // The 16 kernel modes of a float block without 17 and 25, the linear clamp modes, for
        // which the 1D blocks have kernels of their own. Trap slots are left out;
        // EachTableHasItsOwnTrapEntries covers them.
        for (unsigned m : {0u, 1u, 2u, 8u, 9u, 10u, 11u, 12u, 16u, 18u, 24u, 26u, 27u, 28u}) {
            // Compares the pointers themselves, because two copies of a kernel under one name
            // would pass a comparison of names. Block 0 is the 1D float read and block 512 its 2D
            // counterpart.
            EXPECT_EQ(table[0 + m], table[512 + m]) << vvtest::tier_tag(t) << " slot " << m;
            // The same sharing for image arrays: block 1792 is the 1D array read and block 2304
            // the 2D array read.
            EXPECT_EQ(table[1792 + m], table[2304 + m]) << vvtest::tier_tag(t) << " slot " << m;
        }
    }
}

}  // namespace
