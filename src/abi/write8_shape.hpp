// Calling shape of the eight-pixel writes: four 256-bit values, then the descriptor, then the
// coordinate. The body always receives the values as f32x8.
//
// x86-64 AVX: ymm0-3, rdi, xmm4: an ordinary function with __m256 parameters.
// x86-64 SSE: values at stack bytes 0-127 (32 bytes each), rdi, xmm0: an ordinary function whose
//   values are 32-byte structs, which travel in memory.
// 32-bit AVX: ymm0-3; descriptor at stack bytes 0-3, coordinate at 16-31.
// 32-bit SSE: value 0 as xmm0 (low) and xmm1 (high), value 1 as xmm2 and xmm3, values 2 and 3 at
//   stack bytes 0-63; descriptor at 64-67, coordinate at 80-95.
// Neither 32-bit shape is a compiler's: a naked adapter spills the register values to an aligned
// area (256-bit stores, then vzeroupper, in the AVX tier) and calls the body with (descriptor,
// values 0-1, values 2-3, coordinate address). The caller removes the arguments in every shape.
#pragma once

#include "abi/adapter.hpp"

#if defined(__x86_64__) && defined(VELVANE_TIER_AVX10)

#define VV_WRITE8_ENTRY(ident, symbol, ...)                                                        \
    VV_ENTRY_ATTRS void ident(__m256 v0, __m256 v1, __m256 v2, __m256 v3,                          \
                              const ::velvane::image_descriptor* d, i32x4 coord) asm(symbol);      \
    void ident(__m256 v0, __m256 v1, __m256 v2, __m256 v3, const ::velvane::image_descriptor* d,   \
               i32x4 coord) {                                                                      \
        __VA_ARGS__(d, f32x8{v0}, f32x8{v1}, f32x8{v2}, f32x8{v3}, coord);                         \
    }

#elif defined(__x86_64__)

#define VV_WRITE8_ENTRY(ident, symbol, ...)                                                        \
    VV_ENTRY_ATTRS void ident(f32x8 v0, f32x8 v1, f32x8 v2, f32x8 v3,                  \
                              const ::velvane::image_descriptor* d, i32x4 coord) asm(symbol);      \
    void ident(f32x8 v0, f32x8 v1, f32x8 v2, f32x8 v3,                                 \
               const ::velvane::image_descriptor* d, i32x4 coord) {                                \
        __VA_ARGS__(d, v0, v1, v2, v3, coord);                                                     \
    }

#else

// Values k and k + 1 as 64 bytes: value k's low half, its high half, then value k + 1's.
#define VV_WRITE8_BODY(ident, ...)                                                                 \
    VV_BODY_ATTRS static void VV_PASTE(ident, _body)(const ::velvane::image_descriptor* d,                    \
                                           const uint8_t* v01, const uint8_t* v23,                 \
                                           const void* coord) {                                    \
        const auto value = [](const uint8_t* p) {                                                  \
            return isa::pair(isa::loadu(p), isa::loadu(p + 16));                                   \
        };                                                                                         \
        __VA_ARGS__(d, value(v01), value(v01 + 32), value(v23), value(v23 + 32),                   \
                    isa::as_i(isa::loadu(coord)));                                                 \
    }

#if defined(VELVANE_TIER_AVX10)
#define VV_WRITE8_ADAPTER                                                                          \
    "pushl %%ebp\n\t"                                                                              \
    "movl %%esp, %%ebp\n\t" /* ebp + 8: the stack arguments */                                     \
    "andl $-32, %%esp\n\t"                                                                         \
    "subl $160, %%esp\n\t"                                                                         \
    "vmovaps %%ymm0, 32(%%esp)\n\t"                                                                \
    "vmovaps %%ymm1, 64(%%esp)\n\t"                                                                \
    "vmovaps %%ymm2, 96(%%esp)\n\t"                                                                \
    "vmovaps %%ymm3, 128(%%esp)\n\t"                                                               \
    "vzeroupper\n\t"                                                                               \
    "movl 8(%%ebp), %%eax\n\t" /* descriptor */                                                    \
    "movl %%eax, (%%esp)\n\t"                                                                      \
    "leal 32(%%esp), %%eax\n\t"                                                                    \
    "movl %%eax, 4(%%esp)\n\t"                                                                     \
    "leal 96(%%esp), %%eax\n\t"                                                                    \
    "movl %%eax, 8(%%esp)\n\t"                                                                     \
    "leal 24(%%ebp), %%eax\n\t" /* coordinate */                                                   \
    "movl %%eax, 12(%%esp)\n\t"
#else
#define VV_WRITE8_ADAPTER                                                                          \
    "pushl %%ebp\n\t"                                                                              \
    "movl %%esp, %%ebp\n\t" /* ebp + 8: the stack arguments, values 2 and 3 first */               \
    VV_ASM_SPILL_XMM0_3                                                                            \
    "movl 72(%%ebp), %%eax\n\t" /* descriptor */                                                   \
    "movl %%eax, (%%esp)\n\t"                                                                      \
    "leal 16(%%esp), %%eax\n\t"                                                                    \
    "movl %%eax, 4(%%esp)\n\t"                                                                     \
    "leal 8(%%ebp), %%eax\n\t"                                                                     \
    "movl %%eax, 8(%%esp)\n\t"                                                                     \
    "leal 88(%%ebp), %%eax\n\t" /* coordinate */                                                   \
    "movl %%eax, 12(%%esp)\n\t"
#endif

#define VV_WRITE8_ENTRY(ident, symbol, ...)                                                        \
    VV_WRITE8_BODY(ident, __VA_ARGS__)                                                             \
    VV_ADAPTER_ATTRS void ident() asm(symbol);                                                     \
    void ident() {                                                                                 \
        __asm__ volatile(VV_WRITE8_ADAPTER "call %P0\n\t"                                          \
                                           "leave\n\t"                                             \
                                           "ret\n\t"                                               \
                         :                                                                         \
                         : "X"(&VV_PASTE(ident, _body)));                                                    \
    }

#endif
