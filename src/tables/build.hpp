// Compile-time construction of a table from the block layout, the trap rule and the kernels the
// family list places. The result is constant data: the loader only relocates it.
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
// a family list that leaves a kernel slot empty, fills a slot twice, or places a kernel in a
// trap slot or outside every block fails to compile.
void kernel_placed_in_a_trap_slot();
void kernel_placed_outside_every_block();
void kernel_slot_holds_no_kernel();
void two_kernels_placed_in_one_slot();
void table_has_no_trap_entry_for_this_reason();

template <size_t N>
constexpr void place(entry_table<N>& t, unsigned index, entry_fn kernel) {
    if (t.entry[index]) two_kernels_placed_in_one_slot();
    t.entry[index] = kernel;
}

template <table_layout L>
constexpr entry_table<table_size(L)> build_table(const entry_table<table_size(L)>& kernels,
                                                 const entry_fn (&traps)[size_t(trap_reason::count)]) {
    constexpr size_t n = table_size(L);
    entry_table<n> table{};
    bool covered[n] = {};
    for (const block& b : blocks) {
        if (b.layout != L) continue;
        for (unsigned m = 0; m < block_size; ++m) {
            const unsigned index = b.start + m;
            covered[index] = true;
            const trap_reason reason = trap_rule(b.kind, b.start, m);
            if (reason != trap_reason::none) {
                if (kernels.entry[index]) kernel_placed_in_a_trap_slot();
                if (!traps[size_t(reason)]) table_has_no_trap_entry_for_this_reason();
                table.entry[index] = traps[size_t(reason)];
            } else {
                if (!kernels.entry[index]) kernel_slot_holds_no_kernel();
                table.entry[index] = kernels.entry[index];
            }
        }
    }
    for (const single_entry& s : single_entries) {
        if (s.layout != L) continue;
        covered[s.index] = true;
        if (!kernels.entry[s.index]) kernel_slot_holds_no_kernel();
        table.entry[s.index] = kernels.entry[s.index];
    }
    for (size_t index = 0; index < n; ++index)
        if (!covered[index] && kernels.entry[index]) kernel_placed_outside_every_block();
    return table;
}

}  // namespace velvane::tables

// A table's own trap entries: each executes the invalid-instruction trap as its first instruction.
#define VV_DEFINE_TRAP(reason)                                                               \
    static void trap_##reason() asm("__illegal_sampler_mode__" #reason);                     \
    __attribute__((naked, used)) static void trap_##reason() { __asm__ volatile("ud2"); }
#define VV_TRAP_ADDRESS(reason) traps[size_t(trap_reason::reason)] = &trap_##reason;
