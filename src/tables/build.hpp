// Compile-time construction of a table from the block layout, the trap rule and the kernels a
// family placed. The result is constant data: the loader only relocates it.
#pragma once

#include "tables/layout.hpp"

namespace velvane::tables {

using entry_fn = void (*)();

template <size_t N>
struct entry_table {
    entry_fn entry[N];
};
static_assert(sizeof(entry_table<4>) == 4 * sizeof(void*), "a table is a bare array of addresses");

// Reached only during constant evaluation, where calling a non-constexpr function is an error:
// a family that places a kernel in a trap slot or outside every block fails to compile.
void kernel_placed_in_a_trap_slot();
void kernel_placed_outside_every_block();
void table_has_no_trap_entry_for_this_reason();

template <size_t N, size_t NB, size_t NS>
constexpr entry_table<N> build_table(const entry_table<N>& kernels, const block (&blocks)[NB],
                                     const unsigned (&singles)[NS],
                                     const entry_fn (&traps)[size_t(trap_reason::count)],
                                     entry_fn not_built) {
    entry_table<N> table{};
    bool covered[N] = {};
    for (const block& b : blocks) {
        for (unsigned m = 0; m < block_size; ++m) {
            const unsigned index = b.start + m;
            covered[index] = true;
            const trap_reason reason = trap_rule(b.kind, b.start, m);
            if (reason != trap_reason::none) {
                if (kernels.entry[index]) kernel_placed_in_a_trap_slot();
                if (!traps[size_t(reason)]) table_has_no_trap_entry_for_this_reason();
                table.entry[index] = traps[size_t(reason)];
            } else {
                table.entry[index] = kernels.entry[index] ? kernels.entry[index] : not_built;
            }
        }
    }
    for (unsigned index : singles) {
        covered[index] = true;
        table.entry[index] = kernels.entry[index] ? kernels.entry[index] : not_built;
    }
    for (size_t index = 0; index < N; ++index)
        if (!covered[index] && kernels.entry[index]) kernel_placed_outside_every_block();
    return table;
}

}  // namespace velvane::tables

// Declares an entry by its symbol name with a uniform type: the table only takes addresses.
#define VV_DECLARE(family, slot, coords, filter, address) \
    void VV_IDENT(family, coords, filter, address)() asm(VV_NAME_TRANSPOSED(family, coords, filter, address));
#define VV_DECLARE_PLAIN(family, slot, coords, filter, address) \
    void VV_IDENT(family, coords, filter, address)() asm(VV_NAME_PLAIN(family, coords, filter, address));
#define VV_DECLARE_INT(family, slot, address) \
    void VV_IDENT_INT(family, address)() asm(VV_NAME_INT(family, address));

#define VV_PLACE(family, block_start, slot, coords, filter, address) \
    t.entry[(block_start) + (slot)] = &VV_IDENT(family, coords, filter, address);
#define VV_PLACE_INT(family, block_start, slot, address) \
    t.entry[(block_start) + (slot)] = &VV_IDENT_INT(family, address);

// A table's own trap entries: each executes the invalid-instruction trap as its first instruction.
#define VV_DEFINE_TRAP(reason)                                                               \
    static void trap_##reason() asm("__illegal_sampler_mode__" #reason);                     \
    __attribute__((naked, used)) static void trap_##reason() { __asm__ volatile("ud2"); }
#define VV_TRAP_ADDRESS(reason) traps[size_t(trap_reason::reason)] = &trap_##reason;
