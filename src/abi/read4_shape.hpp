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
//   build   tier        body convention  descriptor  entry                        results
//   x86-64  SSE3 SSE41  swiftcall        rdi         jmp body                     xmm0-3, returned by the body
//   x86-64  AVX10       swiftcall        rdi         jmp body                     the body jumps with them in xmm0-3
//                                                                                 to a tail that pairs them into
//                                                                                 ymm0-1 and returns
//   32-bit  every tier  vectorcall       ecx         mov 4(%esp),%ecx; jmp body   xmm0-3, or ymm0-1 in the AVX tier,
//                                                                                 returned by the body
//
// Both conventions take the coordinate vectors in xmm0-2 in order and return a struct of four
// 128-bit vectors in xmm0-3, and keep no vector register (a body keeps the host's callee-saved
// general registers, as they must). vectorcall also returns a struct of two 256-bit vectors in
// ymm0-1; swiftcall splits one into four xmm registers, hence the pairing tail. (regcall, which
// returns ymm0-1 in both builds, keeps xmm8-15 in the x86-64 build and xmm4-7 in the 32-bit
// one: the bilinear bodies paid a save and a restore of each.)
//
// Use: inside the tier namespace,
//     VV_READ4_ENTRY(ident, "symbol", 2, (read4_2d<S, L>))
// `kernel` names a function callable as kernel(d, c0, c1) (count 2) or kernel(d, c0, c1, c2)
// (count 3), with f32x4 coordinates, returning four_samples (access/samples.hpp); v[k] becomes
// result k. Parenthesise a template kernel whose arguments contain commas.
#pragma once

#include "abi/adapter.hpp"
#include "access/samples.hpp"
#include "wide/read4_exit.hpp"

#if defined(__x86_64__)
#define VV_READ4_CONVENTION swiftcall
#define VV_READ4_ENTRY_ASM ""
#else
#define VV_READ4_CONVENTION vectorcall
#define VV_READ4_ENTRY_ASM "movl %c[descriptor](%%esp), %%ecx\n\t"
#endif

namespace velvane::VELVANE_TIER_NS {

// The four results as the convention returns them: with 256-bit registers in ymm0-1.
#if VV_CAP_WIDE_VECTORS && defined(__x86_64__)
// The body ends with a jump (a sibling call: nothing follows it) to this tail with the four
// results in xmm0-3; the tail pairs them into ymm0-1 and returns to the host. To C++ it is a
// swiftcall function returning the four vectors, which the body returns as they are.
struct read4_registers {
    __m128 v0, v1, v2, v3;
};
__attribute__((swiftcall, visibility("hidden"))) read4_registers
read4_results_in_ymm(__m128, __m128, __m128, __m128) asm("__read4_results_in_ymm_" VELVANE_TIER_TAG);
#define VV_READ4_TAIL "__read4_results_in_ymm_" VELVANE_TIER_TAG
__asm__(".text\n"
        ".p2align 4\n"
        ".local " VV_READ4_TAIL "\n"
        ".type " VV_READ4_TAIL ", @function\n"
        VV_READ4_TAIL ":\n"
        "vinsertf128 $1, %xmm1, %ymm0, %ymm0\n"
        "vinsertf128 $1, %xmm3, %ymm2, %ymm1\n"
        "ret\n"
        ".size " VV_READ4_TAIL ", . - " VV_READ4_TAIL "\n");
#undef VV_READ4_TAIL
VV_INLINE read4_registers read4_pack(const four_samples& r) {
    return read4_results_in_ymm(r.v[0], r.v[1], r.v[2], r.v[3]);
}
#elif VV_CAP_WIDE_VECTORS
struct read4_registers {
    __m256 v01, v23;  // results 0 | 1, then 2 | 3, the lower-numbered result in the low half
};
VV_INLINE read4_registers read4_pack(const four_samples& r) {
    return {_mm256_set_m128(r.v[1], r.v[0]), _mm256_set_m128(r.v[3], r.v[2])};
}
#else
struct read4_registers {
    __m128 v0, v1, v2, v3;
};
VV_INLINE read4_registers read4_pack(const four_samples& r) { return {r.v[0], r.v[1], r.v[2], r.v[3]}; }
#endif

// A kernel that hands back the registers itself (read4_entry_exit) has nothing left to pack.
VV_INLINE read4_registers read4_pack(const read4_registers& r) { return r; }

// The body of the four-sample entries of Kernel: the kernel inlined into a function of the
// register-returning convention, one per coordinate count. Internal linkage: vectorcall
// decorates names ("name@@36"), which the linker would take for symbol versions in a global
// symbol.
#define VV_READ4_BODY_ATTRS __attribute__((VV_READ4_CONVENTION, noinline, used)) static
template <auto& Kernel>
VV_READ4_BODY_ATTRS read4_registers read4_body_2(const image_descriptor* d, f32x4 c0, f32x4 c1) {
    return read4_pack(Kernel(d, c0, c1));
}
template <auto& Kernel>
VV_READ4_BODY_ATTRS read4_registers read4_body_3(const image_descriptor* d, f32x4 c0, f32x4 c1, f32x4 c2) {
    return read4_pack(Kernel(d, c0, c1, c2));
}

// The exit of a kernel inlined into a body (wide/read4_exit.hpp). x86-64: each path the kernel
// leaves by is a body of its own, entered by a jump (a sibling call: the same convention, every
// argument in a register), which returns to the host; so the registers a gather needs are saved
// on its path only. Every other path of the body ends in a jump as well, to a function that
// returns the results as they are (the AVX tier's pairing tail is one already): with a plain
// return on one path, the paths' results would meet in one return block and the jumps would
// become calls. 32-bit build: Clang 14 makes these jumps calls under vectorcall, so the paths
// stay in the body and the results are returned in place.
#if defined(__x86_64__)
#if VV_CAP_WIDE_VECTORS
VV_INLINE read4_registers read4_leave(const four_samples& r) { return read4_pack(r); }
#else
__attribute__((VV_READ4_CONVENTION, noinline)) static read4_registers read4_results(__m128 v0, __m128 v1, __m128 v2,
                                                                                    __m128 v3) {
    return {v0, v1, v2, v3};
}
VV_INLINE read4_registers read4_leave(const four_samples& r) { return read4_results(r.v[0], r.v[1], r.v[2], r.v[3]); }
#endif
template <auto& Path, class... A>
VV_READ4_BODY_ATTRS read4_registers read4_path_body(A... a) {
    return read4_leave(Path(a...));
}
struct read4_entry_exit {
    using result = read4_registers;
    static VV_INLINE result of(const four_samples& r) { return read4_leave(r); }
    template <auto& Path, class... A>
    static VV_INLINE result leave(A... a) {
        return read4_path_body<Path>(a...);
    }
};
#else
struct read4_entry_exit {
    using result = read4_registers;
    static VV_INLINE result of(const four_samples& r) { return read4_pack(r); }
    template <auto& Path, class... A>
    static VV_INLINE result leave(A... a) {
        return read4_pack(Path(a...));
    }
};
#endif
#undef VV_READ4_BODY_ATTRS
// What the four-sample kernels require of the exit the table rows give them.
static_assert(read4_exit<read4_entry_exit>);

// The 32-bit entry's stack on arrival: the return address, then the descriptor's slot.
namespace read4_stack {
constexpr int descriptor = stack_slot;
}

}  // namespace velvane::VELVANE_TIER_NS

#define VV_READ4_ENTRY(ident, symbol, coordinate_count, ...)                                       \
    VV_ADAPTER_ATTRS void ident() asm(symbol);                                                     \
    void ident() {                                                                                 \
        __asm__ volatile(VV_READ4_ENTRY_ASM "jmp \"%P[body]\"\n\t"                                  \
                         :                                                                         \
                         : [body] "X"(&VV_PASTE(read4_body_, coordinate_count) < __VA_ARGS__ >),   \
                           [descriptor] "i"(read4_stack::descriptor));                             \
    }
