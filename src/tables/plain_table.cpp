// The plain-layout table of one tier, with its own eight trap entries.
#include "tables/build.hpp"
#include "tables/families.hpp"

namespace velvane::VELVANE_TIER_NS::plain_table {

using namespace velvane::tables;

VV_TRAP_REASONS_FLOAT(VV_DEFINE_TRAP)

static void kernel_not_built() asm("__kernel_not_built");
// The naked attribute leaves out prologue and epilogue, so the body is ud2 alone and a call faults
// at once with an invalid-opcode exception.
__attribute__((naked, used)) static void kernel_not_built() { __asm__ volatile("ud2"); }

#if VV_BUILT_WRITES
#define VV_DECLARE_SINGLE(family) void VV_IDENT_SINGLE(family)() asm(VV_NAME_SINGLE_PLAIN(family));
VV_DECLARE_SINGLE(write4_2d_fi_clamp_none)
VV_DECLARE_SINGLE(write_array_2d_fi_clamp_none)
VV_DECLARE_SINGLE(write8_2d_fi_clamp_none)
#endif

#if VV_BUILT_READ4_2D
VV_SAMPLERS_FF(VV_DECLARE_PLAIN, read4_2d_ff)
#endif
#if VV_BUILT_READ4_3D
VV_SAMPLERS_FF(VV_DECLARE_PLAIN, read4_3d_ff)
#endif
#if VV_BUILT_SPAN_READS
VV_SAMPLERS_FF(VV_DECLARE_PLAIN, read_array_2d_ff)
#endif
#if VV_BUILT_READ8_2D
VV_SAMPLERS_FF(VV_DECLARE_PLAIN, read8_2d_ff)
#endif

constexpr entry_table<plain_table_size> kernels() {
    // Value-initialised, so the slots of any family whose VV_BUILT_ switch is off are still null
    // when build() passes the table on.
    entry_table<plain_table_size> t{};
#if VV_BUILT_WRITES
    // Single writes sit between the sampler blocks: the block placed from 256 ends at 511, this
    // entry takes 512, and the next block starts at 513.
    t.entry[512] = &VV_IDENT_SINGLE(write4_2d_fi_clamp_none);
    t.entry[769] = &VV_IDENT_SINGLE(write_array_2d_fi_clamp_none);
    t.entry[1026] = &VV_IDENT_SINGLE(write8_2d_fi_clamp_none);
#endif
#if VV_BUILT_READ4_2D
    VV_SAMPLERS_FF(VV_PLACE, read4_2d_ff, 0)
#endif
#if VV_BUILT_READ4_3D
    VV_SAMPLERS_FF(VV_PLACE, read4_3d_ff, 256)
#endif
#if VV_BUILT_SPAN_READS
    VV_SAMPLERS_FF(VV_PLACE, read_array_2d_ff, 513)
#endif
#if VV_BUILT_READ8_2D
    VV_SAMPLERS_FF(VV_PLACE, read8_2d_ff, 770)
#endif
    return t;
}

constexpr entry_table<plain_table_size> build() {
    // Indexed by trap reason and zeroed first; only the float reasons are filled below, so the
    // others stay null.
    entry_fn traps[size_t(trap_reason::count)] = {};
    VV_TRAP_REASONS_FLOAT(VV_TRAP_ADDRESS)
    return build_table(kernels(), plain_blocks, plain_single_entries, traps, &kernel_not_built);
}

// The exported table: the only symbol a host can see.
extern __attribute__((visibility("default"))) const entry_table<plain_table_size> table asm("__FunctionTable_" VELVANE_TIER_TAG);
// constinit rejects the build unless the table is computed at compile time, so no start-up code
// has to run before a host reads it.
__attribute__((used)) constinit const entry_table<plain_table_size> table = build();

}  // namespace velvane::VELVANE_TIER_NS::plain_table
