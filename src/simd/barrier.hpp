// The optimiser barrier: an empty asm statement that a value passes through in vector
// registers, so that the compiler knows nothing of the value that comes out. Two strengths:
//   opaque(v)  v, unknown to the optimiser: a constant's recipe is not folded back into a load
//              from .rodata, narrow loads are not merged into a wider one. Two barriers on one
//              value may still be merged (one all-ones vector shared by several constants).
//   settle(v)  v, in place, at this point of the code (volatile: neither moved nor merged). Work
//              that forms v stays before it; between branches the compiler would otherwise sink
//              pure arithmetic to its last use, past every later branch, and keep its operands
//              live there. Each settle of an all-ones vector forms its own.
//   opaque_where_constants_are_formed(v)
//              opaque(v) in the 32-bit build, which forms its constants in registers (no
//              program-counter fetch), v elsewhere: for a value a later step would otherwise
//              fold, with a constant, into a new constant held in memory.
// isa::settle applies settle to the eight-lane type too.
#pragma once

#include "simd/tier.hpp"

namespace velvane::VELVANE_TIER_NS {

template <class V>
VV_INLINE V opaque(V v) {
    __asm__("" : "+x"(v));
    return v;
}

template <class V>
VV_INLINE V opaque_where_constants_are_formed(V v) {
#if defined(__i386__)
    return opaque(v);
#else
    return v;
#endif
}

template <class V>
VV_INLINE void settle(V& v) {
    __asm__ volatile("" : "+x"(v));
}

}  // namespace velvane::VELVANE_TIER_NS
