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
// No ordinary C++ function returns four vectors in registers, but a body under one of Clang's
// register-returning conventions does, with the coordinates in the same registers the host
// uses. The body is the kernel inlined into that function; the entry moves the descriptor's
// address where the convention wants it and jumps to the body, which returns straight to the
// host. Nothing is called, nothing goes through memory on the way to the results.
//
//   build   tier        body convention  descriptor  entry                          body keeps
//   x86-64  SSE3 SSE41  regcall          rax         mov %rdi,%rax; jmp body        rbx rbp r12-r15 xmm8-15
//   x86-64  AVX10       regcall          rax         mov %rdi,%rax; jmp body        rbx rbp r12-r15 xmm8-15
//   32-bit  every tier  vectorcall       ecx         mov 4(%esp),%ecx; jmp body     ebx esi edi ebp
//
// Both conventions take the coordinate vectors in xmm0-2 in order, and return a struct of four
// 128-bit vectors in xmm0-3 and a struct of two 256-bit vectors in ymm0-1. A body keeps more
// registers than the host's convention asks (regcall also keeps xmm8-15): that is allowed,
// and costs a save only where a kernel needs those registers. The 32-bit build uses vectorcall,
// whose vector registers are all scratch, because regcall there would keep xmm4-7, half of the
// build's vector registers.
//
// Use: inside the tier namespace,
//     VV_READ4_ENTRY(ident, "symbol", 2, (read4_2d<S, Linear, L>))
// `kernel` is anything callable as kernel(d, c0, c1) (count 2) or kernel(d, c0, c1, c2)
// (count 3), with f32x4 coordinates, returning a value with a member `f32x4 v[4]` (e.g.
// four_samples of access/samples.hpp); v[k] becomes result k. Parenthesise a template kernel
// whose arguments contain commas. The body, VV_READ4_BODY_NAME(ident), is callable from C++ as
// an ordinary function of the tier.
#pragma once

#include "abi/adapter.hpp"

namespace velvane::VELVANE_TIER_NS {

// The four results as the convention returns them.
#if defined(VELVANE_TIER_AVX10)
struct read4_registers {
    __m256 v01, v23;  // results 0 | 1, then 2 | 3, the lower-numbered result in the low half
};
VV_INLINE read4_registers read4_pack(const f32x4 (&v)[4]) {
    return {_mm256_set_m128(v[1], v[0]), _mm256_set_m128(v[3], v[2])};
}
#else
struct read4_registers {
    __m128 v0, v1, v2, v3;
};
VV_INLINE read4_registers read4_pack(const f32x4 (&v)[4]) { return {v[0], v[1], v[2], v[3]}; }
#endif

}  // namespace velvane::VELVANE_TIER_NS

#if defined(__x86_64__) && !defined(VELVANE_TIER_AVX10)
#define VV_READ4_CONVENTION swiftcall
#elif defined(__x86_64__)
#define VV_READ4_CONVENTION regcall
#define VV_READ4_ENTRY_ASM "movq %%rdi, %%rax\n\t"
#define VV_READ4_BODY_REFERENCE(symbol, coordinate_count) "\"" symbol ".body\""
#else
#define VV_READ4_CONVENTION vectorcall
#define VV_READ4_ENTRY_ASM "movl 4(%%esp), %%ecx\n\t"
// vectorcall decorates a symbol with its argument bytes (each argument rounded up to 4): the
// descriptor's 4, then 16 per coordinate vector. A wrong count leaves the jump unresolved,
// which the link (-z defs) rejects.
#define VV_READ4_ARGUMENT_BYTES_2 "36"
#define VV_READ4_ARGUMENT_BYTES_3 "52"
#define VV_READ4_BODY_REFERENCE(symbol, coordinate_count)                                          \
    "\"" symbol ".body@@" VV_PASTE(VV_READ4_ARGUMENT_BYTES_, coordinate_count) "\""
#endif

#define VV_READ4_BODY_ARGS_2 f32x4 c0, f32x4 c1
#define VV_READ4_BODY_ARGS_3 f32x4 c0, f32x4 c1, f32x4 c2
#define VV_READ4_CALL_ARGS_2 c0, c1
#define VV_READ4_CALL_ARGS_3 c0, c1, c2

#define VV_READ4_BODY_SIGNATURE(ident, coordinate_count)                                           \
    read4_registers ident(const ::velvane::image_descriptor* d,                                    \
                          VV_PASTE(VV_READ4_BODY_ARGS_, coordinate_count))
#define VV_READ4_BODY_DEFINITION(ident, coordinate_count, ...)                                     \
    VV_READ4_BODY_SIGNATURE(ident, coordinate_count) {                                             \
        return read4_pack(__VA_ARGS__(d, VV_PASTE(VV_READ4_CALL_ARGS_, coordinate_count)).v);      \
    }

#if defined(VV_READ4_ENTRY_ASM)

#define VV_READ4_BODY_NAME(ident) VV_PASTE(ident, _body)
// The body's symbol is the kernel's name with ".body" appended (the conventions' own mangling
// is no name an assembler takes in every build).
#define VV_READ4_ENTRY(ident, symbol, coordinate_count, ...)                                       \
    __attribute__((VV_READ4_CONVENTION, noinline, used)) static VV_READ4_BODY_SIGNATURE(           \
        VV_READ4_BODY_NAME(ident), coordinate_count) asm(symbol ".body");                          \
    VV_READ4_BODY_DEFINITION(VV_READ4_BODY_NAME(ident), coordinate_count, __VA_ARGS__)             \
    VV_ADAPTER_ATTRS void ident() asm(symbol);                                                     \
    void ident() { __asm__ volatile(VV_READ4_ENTRY_ASM "jmp " VV_READ4_BODY_REFERENCE(symbol, coordinate_count) "\n\t" : :); }

#else

// The body is the entry.
#define VV_READ4_BODY_NAME(ident) ident
#define VV_READ4_ENTRY(ident, symbol, coordinate_count, ...)                                       \
    __attribute__((VV_READ4_CONVENTION, noinline, visibility("hidden"), used))                     \
    VV_READ4_BODY_SIGNATURE(ident, coordinate_count) asm(symbol);                                  \
    VV_READ4_BODY_DEFINITION(ident, coordinate_count, __VA_ARGS__)

#endif
