// Calling shape of the four-sample reads (2D and 3D): descriptor, then N = 2 or 3 coordinate
// vectors, four samples back in registers.
//
//   in:  descriptor (x86-64 rdi; 32-bit the only 4-byte stack argument, removed by the caller),
//        coordinate vectors in xmm0, xmm1 (and xmm2): lane i belongs to sample i. In the AVX
//        tier they may arrive in ymm registers whose upper halves hold anything.
//   out: SSE tiers four 128-bit results in xmm0-3; AVX tier two 256-bit results in ymm0-1, the
//        low half of ymm0 holding result 0, its high half result 1, ymm1 results 2 and 3.
//        Results are plain samples 0-3 or the transposed channels R, G, B, A: the shape does
//        not care, it moves four 16-byte values.
//
// No compiler returns four vectors in registers, so each entry is a naked adapter. It aligns
// its own frame (the convention promises 16 bytes; the adapter does not rely on it), calls the
// hidden body with a 64-byte result area in that frame as the first integer argument and the
// descriptor as the second, the coordinate registers left exactly as the caller set them (the
// body's first two or three vector parameters are those registers in both builds), then reloads
// the four results. The AVX tier reloads with 16-byte loads and vinsertf128 (a 32-byte reload of
// two 16-byte stores would miss store forwarding) and leaves the upper halves live: no
// vzeroupper after the results are formed.
//
// Use: inside the tier namespace,
//     VV_READ4_ENTRY(ident, "symbol", 2, (read4_2d<S, Linear, L>))
// `kernel` is anything callable as kernel(d, c0, c1) (count 2) or kernel(d, c0, c1, c2)
// (count 3), with f32x4 coordinates, returning a value with a member `f32x4 v[4]` (e.g.
// four_samples of access/samples.hpp); v[k] becomes result k. Parenthesise a template kernel
// whose arguments contain commas.
#pragma once

#include "abi/adapter.hpp"

// The body: the kernel inlined into an ordinary function that stores its four results.
#define VV_READ4_BODY_ARGS_2 f32x4 c0, f32x4 c1
#define VV_READ4_BODY_ARGS_3 f32x4 c0, f32x4 c1, f32x4 c2
#define VV_READ4_CALL_ARGS_2 c0, c1
#define VV_READ4_CALL_ARGS_3 c0, c1, c2

#define VV_READ4_BODY(ident, coordinate_count, ...)                                                \
    VV_BODY_ATTRS static void VV_PASTE(ident, _body)(                                              \
        uint8_t* out, const ::velvane::image_descriptor* d,                                        \
        VV_PASTE(VV_READ4_BODY_ARGS_, coordinate_count)) {                                         \
        const auto r = __VA_ARGS__(d, VV_PASTE(VV_READ4_CALL_ARGS_, coordinate_count));           \
        isa::store(out, r.v[0]);                                                                   \
        isa::store(out + 16, r.v[1]);                                                              \
        isa::store(out + 32, r.v[2]);                                                              \
        isa::store(out + 48, r.v[3]);                                                              \
    }

#if defined(VELVANE_TIER_AVX10)
#define VV_READ4_RELOAD                                                                            \
    "vmovaps (%%" VV_READ4_SP "), %%xmm0\n\t"                                                      \
    "vinsertf128 $1, 16(%%" VV_READ4_SP "), %%ymm0, %%ymm0\n\t"                                    \
    "vmovaps 32(%%" VV_READ4_SP "), %%xmm1\n\t"                                                    \
    "vinsertf128 $1, 48(%%" VV_READ4_SP "), %%ymm1, %%ymm1\n\t"
#else
#define VV_READ4_RELOAD                                                                            \
    "movaps (%%" VV_READ4_SP "), %%xmm0\n\t"                                                       \
    "movaps 16(%%" VV_READ4_SP "), %%xmm1\n\t"                                                     \
    "movaps 32(%%" VV_READ4_SP "), %%xmm2\n\t"                                                     \
    "movaps 48(%%" VV_READ4_SP "), %%xmm3\n\t"
#endif

#if defined(__x86_64__)

// rdi = descriptor on entry; the body takes (area in rdi, descriptor in rsi, coordinates).
// The result area sits at rsp after the call.
#define VV_READ4_SP "rsp"
#define VV_READ4_ADAPTER                                                                           \
    "pushq %%rbp\n\t"                                                                              \
    "movq %%rsp, %%rbp\n\t"                                                                        \
    "andq $-16, %%rsp\n\t"                                                                         \
    "subq $64, %%rsp\n\t"                                                                          \
    "movq %%rdi, %%rsi\n\t"                                                                        \
    "movq %%rsp, %%rdi\n\t"                                                                        \
    "call %P0\n\t" VV_READ4_RELOAD                                                                 \
    "leave\n\t"                                                                                    \
    "ret\n\t"

#else

// ebp + 8: the descriptor. Frame: outgoing arguments (area, descriptor) at esp, the result area
// at esp + 16.
#define VV_READ4_SP "esp"
#define VV_READ4_ADAPTER                                                                           \
    "pushl %%ebp\n\t"                                                                              \
    "movl %%esp, %%ebp\n\t"                                                                        \
    "andl $-16, %%esp\n\t"                                                                         \
    "subl $80, %%esp\n\t"                                                                          \
    "movl 8(%%ebp), %%eax\n\t"                                                                     \
    "movl %%eax, 4(%%esp)\n\t"                                                                     \
    "leal 16(%%esp), %%eax\n\t"                                                                    \
    "movl %%eax, (%%esp)\n\t"                                                                      \
    "call %P0\n\t"                                                                                 \
    "addl $16, %%esp\n\t" VV_READ4_RELOAD                                                          \
    "leave\n\t"                                                                                    \
    "ret\n\t"

#endif

#define VV_READ4_ENTRY(ident, symbol, coordinate_count, ...)                                       \
    VV_READ4_BODY(ident, coordinate_count, __VA_ARGS__)                                            \
    VV_ADAPTER_ATTRS void ident() asm(symbol);                                                     \
    void ident() { __asm__ volatile(VV_READ4_ADAPTER : : "X"(&VV_PASTE(ident, _body))); }
