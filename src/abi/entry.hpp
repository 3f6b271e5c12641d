// Table entries whose calling shape a plain C++ function produces with both compilers: the
// descriptor address first (x86-64: rdi; 32-bit: the only 4-byte stack argument), the
// coordinate vector in and the sample out in the first vector register.
//
// Every entry is a hidden global with its exact kernel name as its symbol: the linker turns it
// into a local symbol of the library, which is how tools and tests tell what stands in a slot.
#pragma once

#include <velvane/velvane.h>

#include "simd/isa.hpp"

// One single-sample read entry: `ident` is the C++ name, `symbol` the kernel name.
#define VV_READ1_ENTRY(ident, symbol, result_t, coord_t, ...)                              \
    VV_ENTRY_ATTRS result_t ident(const ::velvane::image_descriptor* d, coord_t c) asm(symbol); \
    result_t ident(const ::velvane::image_descriptor* d, coord_t c) { return __VA_ARGS__(d, c); }
