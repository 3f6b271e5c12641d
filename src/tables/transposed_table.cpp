// The transposed-layout table of one tier, with its own thirteen trap entries.
#include "tables/placement.hpp"

namespace velvane::VELVANE_TIER_NS::transposed_table {

using namespace velvane::tables;

VV_TRAP_REASONS_FLOAT(VV_DEFINE_TRAP)
VV_TRAP_REASONS_INTEGER(VV_DEFINE_TRAP)

constexpr entry_table<transposed_table_entries> build() {
    entry_fn traps[size_t(trap_reason::count)] = {};
    VV_TRAP_REASONS_FLOAT(VV_TRAP_ADDRESS)
    VV_TRAP_REASONS_INTEGER(VV_TRAP_ADDRESS)
    return build_table<table_layout::transposed>(table_entries::kernels<table_layout::transposed>(), traps);
}

// The exported table: the only symbol a host can see.
extern __attribute__((visibility("default"))) const entry_table<transposed_table_entries> table asm("__FunctionTableTransposed_" VELVANE_TIER_TAG);
__attribute__((used)) constinit const entry_table<transposed_table_entries> table = build();

}  // namespace velvane::VELVANE_TIER_NS::transposed_table
