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
// arguments; a callee-popped pointer that is no struct return), but the body's is: a vectorcall
// function takes its first two integer arguments in ecx and edx and its vector arguments in
// xmm0-5 (ymm0-5), in order, which is where the host leaves the coordinates. The adapter
// realigns its frame to the 16 bytes the body's spills assume, loads the result area's and the
// descriptor's addresses into ecx and edx, calls the body, which returns the result area's
// address, and returns with `ret $4`: the coordinates stay in their registers on the way in.
// (A jump to a callee-popping body would save the call, but the body then runs on the host's
// stack, where its vector spills must not go.) Its offsets come from read8_frame below.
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
// address, then the caller's arguments. esp is realigned to 16 bytes for the call.
constexpr int area_argument = 2 * stack_slot;
constexpr int descriptor_argument = area_argument + stack_slot;
constexpr int alignment = 16;
}  // namespace velvane::VELVANE_TIER_NS::read8_frame

// The body: result area in ecx, descriptor in edx, the coordinates as the host passed them.
#define VV_READ8_BODY_ATTRS __attribute__((vectorcall, noinline, used)) static
#if VV_CAP_WIDE_VECTORS
#define VV_READ8_BODY(name, ...)                                                                   \
    VV_READ8_BODY_ATTRS void* name(void* area, const ::velvane::image_descriptor* d, __m256 x, __m256 y) { \
        __VA_ARGS__(d, _mm256_castps256_ps128(x), _mm256_extractf128_ps(x, 1), _mm256_castps256_ps128(y), \
                    _mm256_extractf128_ps(y, 1), area);                                            \
        return area;                                                                               \
    }
#else
#define VV_READ8_BODY(name, ...)                                                                   \
    VV_READ8_BODY_ATTRS void* name(void* area, const ::velvane::image_descriptor* d, f32x4 x_lo, f32x4 x_hi, \
                                   f32x4 y_lo, f32x4 y_hi) {                                       \
        __VA_ARGS__(d, x_lo, x_hi, y_lo, y_hi, area);                                              \
        return area;                                                                               \
    }
#endif

#define VV_READ8_ENTRY(ident, symbol, ...)                                                         \
    VV_READ8_BODY(VV_PASTE(ident, _body), __VA_ARGS__)                                             \
    VV_ADAPTER_ATTRS void ident() asm(symbol);                                                     \
    void ident() {                                                                                 \
        __asm__ volatile("pushl %%ebp\n\t"                                                         \
                         "movl %%esp, %%ebp\n\t"                                                   \
                         "andl $-%c[alignment], %%esp\n\t"                                         \
                         "movl %c[area](%%ebp), %%ecx\n\t"                                         \
                         "movl %c[descriptor](%%ebp), %%edx\n\t"                                   \
                         "call \"%P[body]\"\n\t"                                                    \
                         "leave\n\t"                                                               \
                         "ret $%c[popped]\n\t"                                                     \
                         :                                                                         \
                         : [body] "X"(&VV_PASTE(ident, _body)), [alignment] "i"(read8_frame::alignment), \
                           [area] "i"(read8_frame::area_argument),                                 \
                           [descriptor] "i"(read8_frame::descriptor_argument), [popped] "i"(stack_slot)); \
    }

#endif
