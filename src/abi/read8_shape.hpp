// Calling shape of the eight-sample reads: the result area's address first, the descriptor
// second, eight x and eight y coordinates; the result area's address comes back as the integer
// result. By build and tier:
//
//   build   tier        result area            descriptor   x[8], y[8]                        entry
//   x86-64  AVX10       rdi                    rsi          ymm0, ymm1                        ordinary function, __m256 parameters
//   x86-64  SSE3 SSE41  rdi                    rsi          stack bytes 0-31, 32-63 (lanes    ordinary function, 32-byte struct
//                                                           0-3 first, 16-byte aligned)       parameters (they travel there)
//   32-bit  AVX10       stack bytes 0-3,       stack 4-7    ymm0, ymm1                        naked adapter
//                       popped by the callee
//   32-bit  SSE3 SSE41  stack bytes 0-3,       stack 4-7    xmm0 / xmm1 (x lanes 0-3 / 4-7),  naked adapter
//                       popped by the callee                xmm2 / xmm3 (y lanes 0-3 / 4-7)
//
// The caller removes the descriptor's slot. Neither 32-bit shape is a compiler's (four vector
// arguments; a callee-popped pointer that is no struct return): the adapter realigns its frame,
// spills the coordinates there (256-bit stores and vzeroupper in the AVX tier), calls the body
// with (result area, descriptor, coordinates' address), which returns the result area's
// address, and returns with `ret $4`. Its offsets come from read8_frame below.
//
// Use: VV_READ8_ENTRY(ident, "symbol", kernel), kernel callable as
//   kernel(d, x_lo, x_hi, y_lo, y_hi, result_area)   (f32x4 halves, void* area).
#pragma once

#include "abi/adapter.hpp"

#if defined(__x86_64__) && VV_CAP_WIDE_VECTORS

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

namespace velvane::VELVANE_TIER_NS::read8_frame {
// The adapter's frame, from ebp after `push %ebp; mov %esp, %ebp`: the saved ebp, the return
// address, then the caller's arguments.
constexpr int area_argument = 2 * stack_slot;
constexpr int descriptor_argument = area_argument + stack_slot;
// Below the realigned esp: the body's three arguments (area, descriptor, coordinates' address),
// then the coordinates, x lanes 0-3, 4-7, y lanes 0-3, 4-7, at the next aligned offset.
#if VV_CAP_WIDE_VECTORS
constexpr int alignment = 32;  // ymm stores
#else
constexpr int alignment = 16;
#endif
constexpr int body_area = 0, body_descriptor = stack_slot, body_coordinates = 2 * stack_slot;
constexpr int coordinates = (3 * stack_slot + alignment - 1) / alignment * alignment;
constexpr int size = coordinates + 64;
}  // namespace velvane::VELVANE_TIER_NS::read8_frame

#if VV_CAP_WIDE_VECTORS
#define VV_READ8_SPILL                                                                             \
    "vmovaps %%ymm0, %c[coordinates](%%esp)\n\t"                                                   \
    "vmovaps %%ymm1, %c[coordinates] + 32(%%esp)\n\t"                                              \
    "vzeroupper\n\t"
#else
#define VV_READ8_SPILL                                                                             \
    "movaps %%xmm0, %c[coordinates](%%esp)\n\t"                                                    \
    "movaps %%xmm1, %c[coordinates] + 16(%%esp)\n\t"                                               \
    "movaps %%xmm2, %c[coordinates] + 32(%%esp)\n\t"                                               \
    "movaps %%xmm3, %c[coordinates] + 48(%%esp)\n\t"
#endif

#define VV_READ8_ENTRY(ident, symbol, ...)                                                         \
    VV_BODY_ATTRS static void* VV_PASTE(ident, _body)(void* area, const ::velvane::image_descriptor* d, \
                                                       const uint8_t* c) {                         \
        __VA_ARGS__(d, isa::load(c), isa::load(c + 16), isa::load(c + 32), isa::load(c + 48), area); \
        return area;                                                                               \
    }                                                                                              \
    VV_ADAPTER_ATTRS void ident() asm(symbol);                                                     \
    void ident() {                                                                                 \
        __asm__ volatile("pushl %%ebp\n\t"                                                         \
                         "movl %%esp, %%ebp\n\t"                                                   \
                         "andl $-%c[alignment], %%esp\n\t"                                         \
                         "subl $%c[size], %%esp\n\t" VV_READ8_SPILL                                \
                         "leal %c[coordinates](%%esp), %%eax\n\t"                                  \
                         "movl %%eax, %c[body_coordinates](%%esp)\n\t"                             \
                         "movl %c[area](%%ebp), %%eax\n\t"                                         \
                         "movl %%eax, %c[body_area](%%esp)\n\t"                                    \
                         "movl %c[descriptor](%%ebp), %%eax\n\t"                                   \
                         "movl %%eax, %c[body_descriptor](%%esp)\n\t"                              \
                         "call %P[body]\n\t"                                                       \
                         "leave\n\t"                                                               \
                         "ret $%c[popped]\n\t"                                                     \
                         :                                                                         \
                         : [body] "X"(&VV_PASTE(ident, _body)), [alignment] "i"(read8_frame::alignment), \
                           [size] "i"(read8_frame::size), [coordinates] "i"(read8_frame::coordinates), \
                           [body_area] "i"(read8_frame::body_area),                                \
                           [body_descriptor] "i"(read8_frame::body_descriptor),                    \
                           [body_coordinates] "i"(read8_frame::body_coordinates),                  \
                           [area] "i"(read8_frame::area_argument),                                 \
                           [descriptor] "i"(read8_frame::descriptor_argument), [popped] "i"(stack_slot)); \
    }

#endif
