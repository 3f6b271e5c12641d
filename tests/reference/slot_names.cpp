/*
 * Works out, from block lists written out by hand, the name of the kernel or trap entry that
 * belongs in a table slot. A slot index is first resolved to its block. The offset inside that
 * block is then read as packed sampler bits, which are tested against the trap rules, and a kernel
 * name is put together if no rule matches. That order matters, because the naming step relies on
 * the trap rules having removed bit patterns it cannot express. The counting function runs the
 * same path over a whole table, and the only shared state is constant lists.
 */
#include "reference/slot_names.hpp"

#include <set>
#include <stdexcept>

namespace vvref {

namespace {

using vvtest::layout;

constexpr block_kind ff = block_kind::float_float;
constexpr block_kind ic = block_kind::integer_coords;
constexpr block_kind ir = block_kind::integer_results;
constexpr block_kind one = block_kind::single;

// Starts must ascend without gaps, since the lookup scans by start: a sampler block advances the
// next start by 256 and a single entry by 1, as in 256, 512, 513.
const std::vector<block> plain_blocks{
    {0, ff, "read4_2d_ff"},
    {256, ff, "read4_3d_ff"},
    {512, one, "write4_2d_fi_clamp_none"},
    {513, ff, "read_array_2d_ff"},
    {769, one, "write_array_2d_fi_clamp_none"},
    {770, ff, "read8_2d_ff"},
    {1026, one, "write8_2d_fi_clamp_none"},
};

const std::vector<block> transposed_blocks{
    {0, ff, "read_2d_ff", "read_1d_ff"},
    {256, ic, "read_2d_fi"},
    {512, ff, "read_2d_ff"},
    {768, ff, "read4_2d_ff"},
    {1024, ic, "read_3d_fi"},
    {1280, ff, "read_3d_ff"},
    {1536, ff, "read4_3d_ff"},
    {1792, ff, "read_2d_arr_ff", "read_1d_arr_ff"},
    {2048, ic, "read_2d_arr_fi"},
    {2304, ff, "read_2d_arr_ff"},
    {2560, one, "write_2d_fi_clamp_none"},
    {2561, one, "write4_2d_fi_clamp_none"},
    {2562, one, "write_3d_fi_clamp_none"},
    {2563, ff, "read_array_2d_ff"},
    {2819, one, "write_array_2d_fi_clamp_none"},
    {2820, ic, "read_2d_ii"},
    {3076, ir, "read_2d_if"},
    {3332, ic, "read_3d_ii"},
    {3588, ir, "read_3d_if"},
    {3844, ic, "read_2d_arr_ii"},
    {4100, ir, "read_2d_arr_if"},
    {4356, one, "write_2d_ii_clamp_none"},
    {4357, one, "write_3d_ii_clamp_none"},
    {4358, ic, "read_2d_ui"},
    {4614, ir, "read_2d_uf"},
    {4870, ic, "read_3d_ui"},
    {5126, ir, "read_3d_uf"},
    {5382, ic, "read_2d_arr_ui"},
    {5638, ir, "read_2d_arr_uf"},
    {5894, one, "write_2d_ui_clamp_none"},
    {5895, one, "write_3d_ui_clamp_none"},
    {5896, one, "convert_pixel"},
    {5897, ff, "read8_2d_ff"},
    {6153, one, "write8_2d_fi_clamp_none"},
    {6154, one, "write8_array_2d_fi_clamp_none"},
};

const std::vector<std::string> plain_reasons{
    "clamp_repeat_must_use_normalized_coords",
    "clamp_mirrored_repeat_must_use_normalized_coords",
    "unknown_address_mode",
    "anisotropic_filtering_is_not_a_feature_of_OpenCL_1_0",
    "unknown_filter_mode",
    "linear_mip_filtering_is_not_a_feature_of_OpenCL_1_0",
    "anisotropic_mip_filtering_is_not_a_feature_of_OpenCL_1_0",
    "unknown_mip_mode",
};

// Copies the plain list, so it must stay defined after it: objects in one source file are
// initialized in order of definition.
const std::vector<std::string> transposed_reasons = [] {
    std::vector<std::string> reasons = plain_reasons;
    for (const char* r : {"integer_coords_may_not_use_clamp_repeat",
                          "integer_coords_may_not_use_clamp_mirrored_repeat",
                          "integer_coords_may_not_use_normalized_coords",
                          "integer_coords_must_use_nearest_filter_mode",
                          "read_imagei_and_read_imageu_must_use_nearest_filter_mode"})
        reasons.push_back(r);
    return reasons;
}();

// Indexed by the address field, which can reach 7, so values 5 to 7 must have been turned into
// traps before any lookup here.
const char* const address_words[5] = {"clamp_none", "clamp", "clamp_edge", "clamp_repeat",
                                      "clamp_mirrored_repeat"};

struct mode_fields {
    unsigned address, normalized, filter, mip;
};

// Unpacks address from bits 0-2, normalized from bit 3, filter from bits 4-5 and mip from bits
// 6-7. Mode 25 is 16 + 8 + 1, giving filter 1, normalized 1, address 1, mip 0.
mode_fields fields_of(unsigned mode) {
    return {mode & 7u, (mode >> 3) & 1u, (mode >> 4) & 3u, (mode >> 6) & 3u};
}

// The trap reason for `mode` in block `b`, or empty if the slot holds a kernel. The first rule
// that matches wins: mip, then filter, then address, then the block kind's own rules.
std::string trap_reason(const block& b, unsigned mode) {
    const mode_fields f = fields_of(mode);
    // Any nonzero mip traps, so offsets 64 to 255 of a sampler block never hold a kernel. The
    // filter checks below do the same for 32 to 63.
    if (f.mip == 1) return "linear_mip_filtering_is_not_a_feature_of_OpenCL_1_0";
    if (f.mip == 2) return "anisotropic_mip_filtering_is_not_a_feature_of_OpenCL_1_0";
    if (f.mip == 3) return "unknown_mip_mode";
    if (f.filter == 2) return "anisotropic_filtering_is_not_a_feature_of_OpenCL_1_0";
    if (f.filter == 3) return "unknown_filter_mode";
    if (f.address >= 5) return "unknown_address_mode";

    // Shared by the two kinds with float coordinates. Mode 3 (repeat, unnormalized) traps, while
    // mode 11 is the same with bit 3 set and passes.
    auto repeat_needs_normalized = [&]() -> std::string {
        if (!f.normalized && f.address == 3) return "clamp_repeat_must_use_normalized_coords";
        if (!f.normalized && f.address == 4)
            return "clamp_mirrored_repeat_must_use_normalized_coords";
        return {};
    };

    switch (b.kind) {
    case block_kind::float_float:
        return repeat_needs_normalized();
    case block_kind::integer_coords:
        // Address is tested before normalization and filter, so mode 27, which breaks all three
        // rules, reports clamp_repeat. Only modes 0, 1 and 2 get through.
        if (f.address == 3) return "integer_coords_may_not_use_clamp_repeat";
        if (f.address == 4) return "integer_coords_may_not_use_clamp_mirrored_repeat";
        if (f.normalized) return "integer_coords_may_not_use_normalized_coords";
        if (f.filter == 1) return "integer_coords_must_use_nearest_filter_mode";
        return {};
    case block_kind::integer_results:
        // Unnormalized linear mirrored repeat of the signed 3D and 2D-array reads is the one
        // slot that reports the coordinate rule instead of the filter rule.
        if (mode == 20 && (b.start == 3588 || b.start == 4100))
            return "clamp_mirrored_repeat_must_use_normalized_coords";
        // Filter comes before the repeat rule here: mode 19 reports the filter, mode 3 the missing
        // normalization.
        if (f.filter == 1) return "read_imagei_and_read_imageu_must_use_nearest_filter_mode";
        return repeat_needs_normalized();
    // A single entry spans one slot, so its mode is 0 and none of the earlier checks can match
    // either.
    case block_kind::single:
        return {};
    }
    return {};
}

// Call only after trap_reason returned empty for the same block and mode. Slot 794 of the
// transposed table is block 768 with mode 26, which yields read4_2d_ff, normalized, linear,
// clamp_edge.
std::string kernel_name(const block& b, layout l, const char* tier_tag, unsigned mode) {
    const mode_fields f = fields_of(mode);
    std::string name = "__";
    switch (b.kind) {
    case block_kind::single:
        name += b.family;
        break;
    case block_kind::integer_coords:
        // Normalization and filter are left out of the name because the trap rules let only one
        // value of each through.
        name += std::string(b.family) + "_" + address_words[f.address];
        break;
    case block_kind::integer_results:
        name += std::string(b.family) + (f.normalized ? "_normalized" : "_unnormalized") +
                "_nearest_" + address_words[f.address];
        break;
    case block_kind::float_float: {
        // Modes 17 and 25 are linear clamp without and with normalization. The null test keeps
        // blocks that have no 1D family on their ordinary one.
        const bool own_1d = b.linear_clamp_family && (mode == 17 || mode == 25);
        name += std::string(own_1d ? b.linear_clamp_family : b.family) +
                (f.normalized ? "_normalized" : "_unnormalized") +
                (f.filter == 1 ? "_linear_" : "_nearest_") + address_words[f.address];
        break;
    }
    }
    if (l == layout::transposed) name += "_transposed";
    return name + "_velvane_" + tier_tag;
}

}  // namespace

const std::vector<block>& table_blocks(layout l) {
    return l == layout::plain ? plain_blocks : transposed_blocks;
}

const block& block_of(layout l, unsigned index) {
    const std::vector<block>& blocks = table_blocks(l);
    // Scans from the last block down, so the first start not above the index is the only
    // candidate. Index 1027 in the plain table meets the single entry at 1026, lies 1 past it, and
    // ends in the throw.
    for (size_t i = blocks.size(); i-- > 0;) {
        const block& b = blocks[i];
        const unsigned size = b.kind == block_kind::single ? 1u : 256u;
        // Checked before the subtraction below, which is unsigned and would wrap for a smaller
        // index.
        if (index >= b.start) {
            if (index - b.start >= size) break;
            return b;
        }
    }
    throw std::out_of_range("slot " + std::to_string(index) + " is in no block");
}

std::string expected_slot_name(layout l, const char* tier_tag, unsigned index) {
    const block& b = block_of(l, index);
    const unsigned mode = index - b.start;
    const std::string reason = trap_reason(b, mode);
    if (!reason.empty()) return trap_prefix + reason;
    return kernel_name(b, l, tier_tag, mode);
}

bool is_trap_name(const std::string& name) {
    // A name shorter than the prefix compares unequal, so no length check is needed.
    return name.compare(0, std::char_traits<char>::length(trap_prefix), trap_prefix) == 0;
}

const std::vector<std::string>& trap_reasons(layout l) {
    return l == layout::plain ? plain_reasons : transposed_reasons;
}

slot_counts count_slots(layout l, const char* tier_tag) {
    slot_counts counts;
    std::set<std::string> kernels, traps;
    // One past the last slot of each block list, so it must change with them: too large makes
    // block_of throw, too small silently skips the tail.
    const unsigned size = l == layout::plain ? 1027u : 6155u;
    for (unsigned index = 0; index < size; ++index) {
        const std::string name = expected_slot_name(l, tier_tag, index);
        if (is_trap_name(name)) {
            ++counts.trap_slots;
            traps.insert(name);
        } else {
            ++counts.kernel_slots;
            // The set merges names that occur in several slots. Transposed blocks 0 and 512, for
            // example, share their read_2d_ff names in every kernel slot but 17 and 25.
            kernels.insert(name);
        }
    }
    counts.distinct_kernels = unsigned(kernels.size());
    counts.distinct_traps = unsigned(traps.size());
    return counts;
}

}  // namespace vvref
