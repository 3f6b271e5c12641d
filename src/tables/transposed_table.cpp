// The transposed-layout table of one tier, with its own thirteen trap entries.
#include "tables/build.hpp"
#include "tables/families.hpp"

namespace velvane::VELVANE_TIER_NS::transposed_table {

using namespace velvane::tables;

VV_TRAP_REASONS_FLOAT(VV_DEFINE_TRAP)
VV_TRAP_REASONS_INTEGER(VV_DEFINE_TRAP)

static void kernel_not_built() asm("__kernel_not_built");
__attribute__((naked, used)) static void kernel_not_built() { __asm__ volatile("ud2"); }

#if VV_BUILT_NEAREST_READS
VV_SAMPLERS_FF_NEAREST(VV_DECLARE, read_2d_ff)
VV_SAMPLERS_FF_NEAREST(VV_DECLARE, read_3d_ff)
VV_SAMPLERS_FF_NEAREST(VV_DECLARE, read_2d_arr_ff)
#endif
#if VV_BUILT_FILTERED_READS
VV_SAMPLERS_FF_LINEAR(VV_DECLARE, read_2d_ff)
VV_SAMPLERS_FF_LINEAR_CLAMP(VV_DECLARE, read_1d_ff)
VV_SAMPLERS_FF_LINEAR(VV_DECLARE, read_3d_ff)
VV_SAMPLERS_FF_LINEAR(VV_DECLARE, read_2d_arr_ff)
VV_SAMPLERS_FF_LINEAR_CLAMP(VV_DECLARE, read_1d_arr_ff)
#endif
#if VV_BUILT_INTEGER_RESULT_READS
VV_SAMPLERS_FF_NEAREST(VV_DECLARE, read_2d_if)
VV_SAMPLERS_FF_NEAREST(VV_DECLARE, read_3d_if)
VV_SAMPLERS_FF_NEAREST(VV_DECLARE, read_2d_arr_if)
VV_SAMPLERS_FF_NEAREST(VV_DECLARE, read_2d_uf)
VV_SAMPLERS_FF_NEAREST(VV_DECLARE, read_3d_uf)
VV_SAMPLERS_FF_NEAREST(VV_DECLARE, read_2d_arr_uf)
#endif
#if VV_BUILT_INTEGER_COORD_READS
VV_SAMPLERS_INT_COORD(VV_DECLARE_INT, read_2d_fi)
VV_SAMPLERS_INT_COORD(VV_DECLARE_INT, read_3d_fi)
VV_SAMPLERS_INT_COORD(VV_DECLARE_INT, read_2d_arr_fi)
VV_SAMPLERS_INT_COORD(VV_DECLARE_INT, read_2d_ii)
VV_SAMPLERS_INT_COORD(VV_DECLARE_INT, read_3d_ii)
VV_SAMPLERS_INT_COORD(VV_DECLARE_INT, read_2d_arr_ii)
VV_SAMPLERS_INT_COORD(VV_DECLARE_INT, read_2d_ui)
VV_SAMPLERS_INT_COORD(VV_DECLARE_INT, read_3d_ui)
VV_SAMPLERS_INT_COORD(VV_DECLARE_INT, read_2d_arr_ui)
#endif
#if VV_BUILT_WRITES
#define VV_DECLARE_SINGLE(family) void VV_IDENT_SINGLE(family)() asm(VV_NAME_SINGLE_TRANSPOSED(family));
VV_DECLARE_SINGLE(write_2d_fi_clamp_none)
VV_DECLARE_SINGLE(write4_2d_fi_clamp_none)
VV_DECLARE_SINGLE(write_3d_fi_clamp_none)
VV_DECLARE_SINGLE(write_array_2d_fi_clamp_none)
VV_DECLARE_SINGLE(write_2d_ii_clamp_none)
VV_DECLARE_SINGLE(write_3d_ii_clamp_none)
VV_DECLARE_SINGLE(write_2d_ui_clamp_none)
VV_DECLARE_SINGLE(write_3d_ui_clamp_none)
VV_DECLARE_SINGLE(convert_pixel)
VV_DECLARE_SINGLE(write8_2d_fi_clamp_none)
VV_DECLARE_SINGLE(write8_array_2d_fi_clamp_none)
#endif

#if VV_BUILT_READ4_2D
VV_SAMPLERS_FF(VV_DECLARE, read4_2d_ff)
#endif
#if VV_BUILT_READ4_3D
VV_SAMPLERS_FF(VV_DECLARE, read4_3d_ff)
#endif
#if VV_BUILT_SPAN_READS
VV_SAMPLERS_FF(VV_DECLARE, read_array_2d_ff)
#endif
#if VV_BUILT_READ8_2D
VV_SAMPLERS_FF(VV_DECLARE, read8_2d_ff)
#endif

constexpr entry_table<transposed_table_size> kernels() {
    entry_table<transposed_table_size> t{};
#if VV_BUILT_NEAREST_READS
    // 1D images and 1D arrays are read through the 2D and 2D-array kernels.
    VV_SAMPLERS_FF_NEAREST(VV_PLACE, read_2d_ff, 512)
    VV_SAMPLERS_FF_NEAREST(VV_PLACE, read_2d_ff, 0)
    VV_SAMPLERS_FF_NEAREST(VV_PLACE, read_3d_ff, 1280)
    VV_SAMPLERS_FF_NEAREST(VV_PLACE, read_2d_arr_ff, 2304)
    VV_SAMPLERS_FF_NEAREST(VV_PLACE, read_2d_arr_ff, 1792)
#endif
#if VV_BUILT_FILTERED_READS
    // Linear clamp to border has 1D kernels of its own; the other linear slots share.
    VV_SAMPLERS_FF_LINEAR(VV_PLACE, read_2d_ff, 512)
    VV_SAMPLERS_FF_LINEAR_SHARED(VV_PLACE, read_2d_ff, 0)
    VV_SAMPLERS_FF_LINEAR_CLAMP(VV_PLACE, read_1d_ff, 0)
    VV_SAMPLERS_FF_LINEAR(VV_PLACE, read_3d_ff, 1280)
    VV_SAMPLERS_FF_LINEAR(VV_PLACE, read_2d_arr_ff, 2304)
    VV_SAMPLERS_FF_LINEAR_SHARED(VV_PLACE, read_2d_arr_ff, 1792)
    VV_SAMPLERS_FF_LINEAR_CLAMP(VV_PLACE, read_1d_arr_ff, 1792)
#endif
#if VV_BUILT_INTEGER_RESULT_READS
    VV_SAMPLERS_FF_NEAREST(VV_PLACE, read_2d_if, 3076)
    VV_SAMPLERS_FF_NEAREST(VV_PLACE, read_3d_if, 3588)
    VV_SAMPLERS_FF_NEAREST(VV_PLACE, read_2d_arr_if, 4100)
    VV_SAMPLERS_FF_NEAREST(VV_PLACE, read_2d_uf, 4614)
    VV_SAMPLERS_FF_NEAREST(VV_PLACE, read_3d_uf, 5126)
    VV_SAMPLERS_FF_NEAREST(VV_PLACE, read_2d_arr_uf, 5638)
#endif
#if VV_BUILT_INTEGER_COORD_READS
    VV_SAMPLERS_INT_COORD(VV_PLACE_INT, read_2d_fi, 256)
    VV_SAMPLERS_INT_COORD(VV_PLACE_INT, read_3d_fi, 1024)
    VV_SAMPLERS_INT_COORD(VV_PLACE_INT, read_2d_arr_fi, 2048)
    VV_SAMPLERS_INT_COORD(VV_PLACE_INT, read_2d_ii, 2820)
    VV_SAMPLERS_INT_COORD(VV_PLACE_INT, read_3d_ii, 3332)
    VV_SAMPLERS_INT_COORD(VV_PLACE_INT, read_2d_arr_ii, 3844)
    VV_SAMPLERS_INT_COORD(VV_PLACE_INT, read_2d_ui, 4358)
    VV_SAMPLERS_INT_COORD(VV_PLACE_INT, read_3d_ui, 4870)
    VV_SAMPLERS_INT_COORD(VV_PLACE_INT, read_2d_arr_ui, 5382)
#endif
#if VV_BUILT_WRITES
    t.entry[2560] = &VV_IDENT_SINGLE(write_2d_fi_clamp_none);
    t.entry[2561] = &VV_IDENT_SINGLE(write4_2d_fi_clamp_none);
    t.entry[2562] = &VV_IDENT_SINGLE(write_3d_fi_clamp_none);
    t.entry[2819] = &VV_IDENT_SINGLE(write_array_2d_fi_clamp_none);
    t.entry[4356] = &VV_IDENT_SINGLE(write_2d_ii_clamp_none);
    t.entry[4357] = &VV_IDENT_SINGLE(write_3d_ii_clamp_none);
    t.entry[5894] = &VV_IDENT_SINGLE(write_2d_ui_clamp_none);
    t.entry[5895] = &VV_IDENT_SINGLE(write_3d_ui_clamp_none);
    t.entry[5896] = &VV_IDENT_SINGLE(convert_pixel);
    t.entry[6153] = &VV_IDENT_SINGLE(write8_2d_fi_clamp_none);
    t.entry[6154] = &VV_IDENT_SINGLE(write8_array_2d_fi_clamp_none);
#endif
#if VV_BUILT_READ4_2D
    VV_SAMPLERS_FF(VV_PLACE, read4_2d_ff, 768)
#endif
#if VV_BUILT_READ4_3D
    VV_SAMPLERS_FF(VV_PLACE, read4_3d_ff, 1536)
#endif
#if VV_BUILT_SPAN_READS
    VV_SAMPLERS_FF(VV_PLACE, read_array_2d_ff, 2563)
#endif
#if VV_BUILT_READ8_2D
    VV_SAMPLERS_FF(VV_PLACE, read8_2d_ff, 5897)
#endif
    return t;
}

constexpr entry_table<transposed_table_size> build() {
    entry_fn traps[size_t(trap_reason::count)] = {};
    VV_TRAP_REASONS_FLOAT(VV_TRAP_ADDRESS)
    VV_TRAP_REASONS_INTEGER(VV_TRAP_ADDRESS)
    return build_table(kernels(), transposed_blocks, transposed_single_entries, traps, &kernel_not_built);
}

// The exported table: the only symbol a host can see.
extern __attribute__((visibility("default"))) const entry_table<transposed_table_size> table asm("__FunctionTableTransposed_" VELVANE_TIER_TAG);
__attribute__((used)) constinit const entry_table<transposed_table_size> table = build();

}  // namespace velvane::VELVANE_TIER_NS::transposed_table
