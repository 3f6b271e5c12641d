// Block layout of the two table kinds and the trap rule, as constant data. The table
// translation units build every table from these at compile time.
#pragma once

#include <stddef.h>
#include <stdint.h>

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

struct block {
    unsigned start;
    block_kind kind;
};

constexpr unsigned block_size = 256;

constexpr block plain_blocks[] = {
    {0, block_kind::float_coords_float_results},    // read4_2d_ff
    {256, block_kind::float_coords_float_results},  // read4_3d_ff
    {513, block_kind::float_coords_float_results},  // read_array_2d_ff
    {770, block_kind::float_coords_float_results},  // read8_2d_ff
};
constexpr unsigned plain_single_entries[] = {512, 769, 1026};
constexpr size_t plain_table_size = 1027;

constexpr block transposed_blocks[] = {
    {0, block_kind::float_coords_float_results},      // read_1d_ff
    {256, block_kind::integer_coords},                // read_2d_fi
    {512, block_kind::float_coords_float_results},    // read_2d_ff
    {768, block_kind::float_coords_float_results},    // read4_2d_ff
    {1024, block_kind::integer_coords},               // read_3d_fi
    {1280, block_kind::float_coords_float_results},   // read_3d_ff
    {1536, block_kind::float_coords_float_results},   // read4_3d_ff
    {1792, block_kind::float_coords_float_results},   // read_1d_arr_ff
    {2048, block_kind::integer_coords},               // read_2d_arr_fi
    {2304, block_kind::float_coords_float_results},   // read_2d_arr_ff
    {2563, block_kind::float_coords_float_results},   // read_array_2d_ff
    {2820, block_kind::integer_coords},               // read_2d_ii
    {3076, block_kind::float_coords_integer_results}, // read_2d_if
    {3332, block_kind::integer_coords},               // read_3d_ii
    {3588, block_kind::float_coords_integer_results}, // read_3d_if
    {3844, block_kind::integer_coords},               // read_2d_arr_ii
    {4100, block_kind::float_coords_integer_results}, // read_2d_arr_if
    {4358, block_kind::integer_coords},               // read_2d_ui
    {4614, block_kind::float_coords_integer_results}, // read_2d_uf
    {4870, block_kind::integer_coords},               // read_3d_ui
    {5126, block_kind::float_coords_integer_results}, // read_3d_uf
    {5382, block_kind::integer_coords},               // read_2d_arr_ui
    {5638, block_kind::float_coords_integer_results}, // read_2d_arr_uf
    {5897, block_kind::float_coords_float_results},   // read8_2d_ff
};
constexpr unsigned transposed_single_entries[] = {2560, 2561, 2562, 2819, 4356, 4357,
                                                  5894, 5895, 5896, 6153, 6154};
constexpr size_t transposed_table_size = 6155;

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
        // Slot 20 of the signed 3D and 2D-array blocks names the address mode, not the filter.
        if (m == 20 && (block_start == 3588 || block_start == 4100))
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
