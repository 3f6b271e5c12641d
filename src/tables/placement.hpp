// What the family list places in each table of this tier: every entry declared by its symbol
// name with one uniform type (a table only takes addresses), and kernels<L>() with each kernel
// at its slot and every other slot empty, for build_table to check and fill with traps.
#pragma once

#include "tables/build.hpp"

namespace velvane::VELVANE_TIER_NS::table_entries {

using namespace velvane::tables;

#define VV_DECLARE_SAMPLER_ENTRY(layout, family, slot, coords, filter, address, tag) \
    void VV_ENTRY_IDENT(family, tag)() asm(VV_ENTRY_NAME(layout, family, tag));
#define VV_BLOCK(layout, family, start, kind, samplers, shape, kernel) \
    namespace layout##_entries {                                       \
    VV_SAMPLERS_##samplers(VV_DECLARE_SAMPLER_ENTRY, layout, family)   \
    }
#define VV_SINGLE(layout, family, index, symbol, shape, kernel) \
    namespace layout##_entries {                                \
    void VV_SINGLE_IDENT(symbol)() asm(VV_SINGLE_NAME(layout, symbol)); \
    }
#include "tables/families.def"
#undef VV_DECLARE_SAMPLER_ENTRY

#define VV_PLACE_SAMPLER_ENTRY(layout, family, start, slot, coords, filter, address, tag) \
    place(t, (start) + (slot), &layout##_entries::VV_ENTRY_IDENT(family, tag));

template <table_layout L>
constexpr entry_table<table_size(L)> kernels() {
    entry_table<table_size(L)> t{};
#define VV_BLOCK(layout, family, start, kind, samplers, shape, kernel)            \
    if constexpr (L == table_layout::layout) {                                     \
        VV_SAMPLERS_##samplers(VV_PLACE_SAMPLER_ENTRY, layout, family, start)      \
    }
#define VV_SHARED(layout, family, owner, samplers)                                           \
    if constexpr (L == table_layout::layout) {                                                \
        VV_SAMPLERS_##samplers(VV_PLACE_SAMPLER_ENTRY, layout, owner, ::velvane::layout##_entry::family) \
    }
#define VV_SINGLE(layout, family, index, symbol, shape, kernel) \
    if constexpr (L == table_layout::layout) place(t, index, &layout##_entries::VV_SINGLE_IDENT(symbol));
#include "tables/families.def"
    return t;
}

#undef VV_PLACE_SAMPLER_ENTRY

}  // namespace velvane::VELVANE_TIER_NS::table_entries
