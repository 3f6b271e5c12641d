// Loads of the pixels of a four-pixel run in pieces narrower than 16 bytes, each piece kept as
// the load it is written as: the optimiser would otherwise merge loads of adjacent bytes into
// one wider load (each load passes the optimiser barrier, barrier.hpp). Pixel memory needs no
// alignment; nothing beyond the named bytes is read.
//
// The x86-64 build reads a pixel as one 8-byte load. The 32-bit build reads it as two 4-byte
// loads (R, then G).
#pragma once

#include "simd/isa.hpp"

namespace velvane::VELVANE_TIER_NS {

struct run_loads {
    // The pixel at p in lanes 0-1, lanes 2-3 cleared.
    static VV_INLINE f32x4 pixel(const void* p) {
#if defined(__i386__)
        const float* f = static_cast<const float*>(p);
        return isa::interleave_lo(opaque(isa::load4(f)), opaque(isa::load4(f + 1)));
#else
        return opaque(isa::load8(p));
#endif
    }

    // The two pixels at p (16 bytes) as (R0, G0, R1, G1), read pixel by pixel: x86-64 two 8-byte
    // loads, the second into the upper half; 32-bit four 4-byte loads.
    static VV_INLINE f32x4 pixel_pair(const void* p) {
        const uint8_t* b = static_cast<const uint8_t*>(p);
#if defined(__i386__)
        return isa::low_halves(pixel(b), pixel(b + 8));
#else
        return opaque(isa::load8_high(pixel(b), b + 8));
#endif
    }
};

}  // namespace velvane::VELVANE_TIER_NS
