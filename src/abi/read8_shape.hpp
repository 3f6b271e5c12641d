// Calling shape of the eight-sample reads: the result area's address first, the descriptor
// second, eight x and eight y coordinates; the result area's address comes back as the integer
// result.
//
// x86-64 AVX: rdi, rsi, x in ymm0, y in ymm1: an ordinary function with __m256 parameters.
// x86-64 SSE: rdi, rsi, x and y at stack bytes 0-31 and 32-63 (lanes 0-3 first, 16-byte
//   aligned): an ordinary function whose coordinates are 32-byte structs, which travel there.
// 32-bit SSE: result area at stack bytes 0-3, descriptor at 4-7, x lanes 0-3 / 4-7 in xmm0 /
//   xmm1, y lanes 0-3 / 4-7 in xmm2 / xmm3. The callee removes the result area's slot (ret $4),
//   the caller the descriptor's.
// 32-bit AVX: stack as the 32-bit SSE shape (the callee removes the result area's slot), x in
//   ymm0, y in ymm1.
// Neither 32-bit shape is a compiler's (four vector arguments; a callee-popped pointer that is
// no struct return): a naked adapter spills the coordinates to an aligned area of its frame
// (256-bit stores and vzeroupper in the AVX tier) and calls the body with (result area,
// descriptor, coordinate address), which returns the result area's address.
//
// Use: VV_READ8_ENTRY(ident, "symbol", kernel), kernel callable as
//   kernel(d, x_lo, x_hi, y_lo, y_hi, result_area)   (f32x4 halves, void* area).
#pragma once

#include "abi/adapter.hpp"

#if defined(__x86_64__) && defined(VELVANE_TIER_AVX10)

#define VV_READ8_ENTRY(ident, symbol, ...)                                                         \
    VV_ENTRY_ATTRS void* ident(void* area, const ::velvane::image_descriptor* d, __m256 x, __m256 y) \
        asm(symbol);                                                                               \
    void* ident(void* area, const ::velvane::image_descriptor* d, __m256 x, __m256 y) {            \
        __VA_ARGS__(d, _mm256_castps256_ps128(x), _mm256_extractf128_ps(x, 1),                     \
                    _mm256_castps256_ps128(y), _mm256_extractf128_ps(y, 1), area);                 \
        return area;                                                                               \
    }

#elif defined(__x86_64__)

#define VV_READ8_ENTRY(ident, symbol, ...)                                                         \
    VV_ENTRY_ATTRS void* ident(void* area, const ::velvane::image_descriptor* d, f32x8 x, f32x8 y) \
        asm(symbol);                                                                               \
    void* ident(void* area, const ::velvane::image_descriptor* d, f32x8 x, f32x8 y) {            \
        __VA_ARGS__(d, x.lo(), x.hi(), y.lo(), y.hi(), area);                                      \
        return area;                                                                               \
    }

#else

#if defined(VELVANE_TIER_AVX10)
#define VV_READ8_SPILL                                                                             \
    "andl $-32, %%esp\n\t"                                                                         \
    "subl $96, %%esp\n\t"                                                                          \
    "vmovaps %%ymm0, 32(%%esp)\n\t"                                                                \
    "vmovaps %%ymm1, 64(%%esp)\n\t"                                                                \
    "vzeroupper\n\t"                                                                               \
    "leal 32(%%esp), %%eax\n\t"
#else
#define VV_READ8_SPILL                                                                             \
    VV_ASM_SPILL_XMM0_3                                                                            \
    "leal 16(%%esp), %%eax\n\t"
#endif

// ebp + 8: the result area, ebp + 12: the descriptor. The coordinates are spilled as x lanes
// 0-3, 4-7, y lanes 0-3, 4-7.
#define VV_READ8_ENTRY(ident, symbol, ...)                                                         \
    VV_BODY_ATTRS static void* VV_PASTE(ident, _body)(void* area, const ::velvane::image_descriptor* d, \
                                                       const uint8_t* c) {                         \
        __VA_ARGS__(d, isa::load(c), isa::load(c + 16), isa::load(c + 32), isa::load(c + 48), area); \
        return area;                                                                               \
    }                                                                                              \
    VV_ADAPTER_ATTRS void ident() asm(symbol);                                                     \
    void ident() {                                                                                 \
        __asm__ volatile("pushl %%ebp\n\t"                                                         \
                         "movl %%esp, %%ebp\n\t" VV_READ8_SPILL                                    \
                         "movl %%eax, 8(%%esp)\n\t"                                                \
                         "movl 8(%%ebp), %%eax\n\t"                                                \
                         "movl %%eax, (%%esp)\n\t"                                                 \
                         "movl 12(%%ebp), %%eax\n\t"                                               \
                         "movl %%eax, 4(%%esp)\n\t"                                                \
                         "call %P0\n\t"                                                            \
                         "leave\n\t"                                                               \
                         "ret $4\n\t"                                                              \
                         :                                                                         \
                         : "X"(&VV_PASTE(ident, _body)));                                          \
    }

#endif
