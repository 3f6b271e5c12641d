// Block layout of the two table kinds and the trap rule, as constant data drawn from the family
// list. The table translation units build every table from these at compile time.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <velvane/velvane.h>

#include "tables/catalogue.hpp"

namespace velvane::tables {

enum class block_kind : uint8_t {
    float_coords_float_results,  // ff
    integer_coords,              // fi, ii, ui
    float_coords_integer_results,  // if, uf
};

enum class trap_reason : uint8_t {
    none,
#define VV_ENUM_REASON(reason) reason,
    VV_TRAP_REASONS_FLOAT(VV_ENUM_REASON)
    VV_TRAP_REASONS_INTEGER(VV_ENUM_REASON)
#undef VV_ENUM_REASON
    count
};

enum class table_layout : uint8_t { plain, transposed };

constexpr size_t table_size(table_layout l) {
    return l == table_layout::plain ? plain_table_entries : transposed_table_entries;
}

constexpr unsigned block_size = 256;

struct block {
    table_layout layout;
    unsigned start;
    block_kind kind;
};

struct single_entry {
    table_layout layout;
    unsigned index;
};

// The blocks and single entries of both layouts, as the family list gives them.
constexpr block blocks[] = {
#define VV_BLOCK(layout, family, start, kind, ...) {table_layout::layout, start, block_kind::kind},
#include "tables/families.def"
};
constexpr single_entry single_entries[] = {
#define VV_SINGLE(layout, family, index, ...) {table_layout::layout, index},
#include "tables/families.def"
};

// The list and the public header agree on where every block and single entry starts.
#define VV_BLOCK(layout, family, start, ...)                      \
    static_assert(start == ::velvane::layout##_entry::family,     \
                  "the block start of " #family " differs from the header");
#define VV_SINGLE(layout, family, index, ...)                     \
    static_assert(index == ::velvane::layout##_entry::family,     \
                  "the slot of " #family " differs from the header");
#include "tables/families.def"

// Slot 20 (unnormalized, linear, mirrored repeat) of the signed 3D and 2D-array blocks names
// the address mode, not the filter, unlike every other integer-result block.
constexpr bool names_the_address_mode_first(unsigned block_start) {
    return block_start == transposed_entry::read_3d_if || block_start == transposed_entry::read_2d_arr_if;
}

// The trap rule: the first matching reason names the trap of slot m, none means a kernel.
constexpr trap_reason trap_rule(block_kind kind, unsigned block_start, unsigned m) {
    const unsigned address = m & 7, normalized = (m >> 3) & 1, filter = (m >> 4) & 3, mip = m >> 6;
    if (mip == 1) return trap_reason::linear_mip_filtering_is_not_a_feature_of_OpenCL_1_0;
    if (mip == 2) return trap_reason::anisotropic_mip_filtering_is_not_a_feature_of_OpenCL_1_0;
    if (mip == 3) return trap_reason::unknown_mip_mode;
    if (filter == 2) return trap_reason::anisotropic_filtering_is_not_a_feature_of_OpenCL_1_0;
    if (filter == 3) return trap_reason::unknown_filter_mode;
    if (address >= 5) return trap_reason::unknown_address_mode;

    const bool repeat = address == 3, mirrored = address == 4, linear = filter == 1;
    switch (kind) {
    case block_kind::integer_coords:
        if (repeat) return trap_reason::integer_coords_may_not_use_clamp_repeat;
        if (mirrored) return trap_reason::integer_coords_may_not_use_clamp_mirrored_repeat;
        if (normalized) return trap_reason::integer_coords_may_not_use_normalized_coords;
        if (linear) return trap_reason::integer_coords_must_use_nearest_filter_mode;
        return trap_reason::none;
    case block_kind::float_coords_integer_results:
        if (m == 20 && names_the_address_mode_first(block_start))
            return trap_reason::clamp_mirrored_repeat_must_use_normalized_coords;
        if (linear) return trap_reason::read_imagei_and_read_imageu_must_use_nearest_filter_mode;
        [[fallthrough]];
    case block_kind::float_coords_float_results:
        if (!normalized && repeat) return trap_reason::clamp_repeat_must_use_normalized_coords;
        if (!normalized && mirrored) return trap_reason::clamp_mirrored_repeat_must_use_normalized_coords;
        return trap_reason::none;
    }
    return trap_reason::none;
}

}  // namespace velvane::tables
