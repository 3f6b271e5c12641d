// Expected occupant of every table slot, derived from the table layout, the slot rule and the
// trap rule alone: the oracle for the table tests. Shares nothing with the library's own
// generator of the tables.
#pragma once

#include "host/library.hpp"

#include <string>
#include <vector>

namespace vvref {

// What a block of 256 slots (or a single entry) holds.
enum class block_kind {
    float_float,     // float coordinates, float results: 16 kernels
    integer_coords,  // integer coordinates: 3 kernels
    integer_results, // float coordinates, signed/unsigned results: 8 kernels, all nearest
    single,          // one entry, no sampler
};

struct block {
    unsigned start;
    block_kind kind;
    const char* family;  // e.g. "read4_2d_ff"; for single entries the whole stem
                         // ("write4_2d_fi_clamp_none", "convert_pixel")
    // The 1D blocks reuse the 2D kernels except in slots 17 and 25 (linear, clamp), which hold
    // this family instead; null for every other block.
    const char* linear_clamp_family = nullptr;
};

// Blocks and single entries of a table, in slot order.
const std::vector<block>& table_blocks(vvtest::layout l);
// The block holding the slot (throws std::out_of_range past the end of the table).
const block& block_of(vvtest::layout l, unsigned index);

// Name of the kernel or trap entry that slot `index` of the table of that layout and tier must
// hold, e.g. "__read4_2d_ff_normalized_linear_clamp_edge_transposed_velvane_SSE41".
std::string expected_slot_name(vvtest::layout l, const char* tier_tag, unsigned index);

constexpr const char* trap_prefix = "__illegal_sampler_mode__";
bool is_trap_name(const std::string& name);

// The trap reasons (names after the prefix) that a table of the layout can hold: 8 plain, 13
// transposed.
const std::vector<std::string>& trap_reasons(vvtest::layout l);

struct slot_counts {
    unsigned trap_slots = 0;
    unsigned kernel_slots = 0;
    unsigned distinct_kernels = 0;
    unsigned distinct_traps = 0;
};
// Counted from expected_slot_name over the whole table.
slot_counts count_slots(vvtest::layout l, const char* tier_tag);

}  // namespace vvref
