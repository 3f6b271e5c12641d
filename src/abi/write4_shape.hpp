// Calling shape of the four-pixel writes: descriptor, four 16-byte values in the first four
// vector registers, the coordinate as the fifth vector argument.
//
// x86-64: rdi, xmm0-3, xmm4: an ordinary function.
// 32-bit: descriptor at stack bytes 0-3, values in xmm0-3, coordinate at stack bytes 16-31 (the
// next 16-byte aligned slot). No compiler passes a fourth vector argument in xmm3 there, so a
// naked adapter spills xmm0-3 to an aligned area and calls the body with (descriptor, values,
// coordinate address). The caller removes the arguments.
#pragma once

#include "abi/adapter.hpp"

#if defined(__x86_64__)

#define VV_WRITE4_ENTRY(ident, symbol, ...)                                                        \
    VV_ENTRY_ATTRS void ident(const ::velvane::image_descriptor* d, f32x4 v0, f32x4 v1, f32x4 v2,   \
                              f32x4 v3, i32x4 coord) asm(symbol);                                  \
    void ident(const ::velvane::image_descriptor* d, f32x4 v0, f32x4 v1, f32x4 v2, f32x4 v3,        \
               i32x4 coord) {                                                                      \
        __VA_ARGS__(d, v0, v1, v2, v3, coord);                                                     \
    }

#else

#define VV_WRITE4_ENTRY(ident, symbol, ...)                                                        \
    VV_BODY_ATTRS static void VV_PASTE(ident, _body)(const ::velvane::image_descriptor* d,                    \
                                           const uint8_t* values, const void* coord) {             \
        __VA_ARGS__(d, isa::load(values), isa::load(values + 16), isa::load(values + 32),          \
                    isa::load(values + 48), isa::as_i(isa::loadu(coord)));                         \
    }                                                                                              \
    VV_ADAPTER_ATTRS void ident() asm(symbol);                                                     \
    void ident() {                                                                                 \
        __asm__ volatile(                                                                          \
            "pushl %%ebp\n\t"                                                                      \
            "movl %%esp, %%ebp\n\t" /* ebp + 8: the stack arguments */                             \
            VV_ASM_SPILL_XMM0_3                                                                    \
            "movl 8(%%ebp), %%eax\n\t"                                                             \
            "movl %%eax, (%%esp)\n\t"                                                              \
            "leal 16(%%esp), %%eax\n\t"                                                            \
            "movl %%eax, 4(%%esp)\n\t"                                                             \
            "leal 24(%%ebp), %%eax\n\t"                                                            \
            "movl %%eax, 8(%%esp)\n\t"                                                             \
            "call %P0\n\t"                                                                         \
            "leave\n\t"                                                                            \
            "ret\n\t"                                                                              \
            :                                                                                      \
            : "X"(&VV_PASTE(ident, _body)));                                                                 \
    }

#endif
