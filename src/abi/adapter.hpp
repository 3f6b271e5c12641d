// Common to the naked shape adapters: an adapter moves the caller's registers and stack
// arguments into the shape of an ordinary function (its body, hidden and called directly) and
// returns to the caller itself. (The four-sample read entries are naked too, but jump to their
// body, which returns to the caller: abi/read4_shape.hpp.)
#pragma once

#include "abi/entry.hpp"

#define VV_PASTE_(a, b) a##b
#define VV_PASTE(a, b) VV_PASTE_(a, b)

#define VV_ADAPTER_ATTRS __attribute__((naked, visibility("hidden"), used))
// The body is called by an adapter only, which hands it a 16-byte aligned stack.
#define VV_BODY_ATTRS __attribute__((noinline, used))

namespace velvane {
// One stack slot of the build: a return address, a pushed register, a pointer argument.
constexpr int stack_slot = sizeof(void*);
}  // namespace velvane

// 16-byte vector moves in the encoding of the tier: the AVX tier keeps to VEX encodings, so the
// caller's upper register halves cause no transition stall.
#if defined(VELVANE_TIER_AVX10)
#define VV_ASM_MOVAPS "vmovaps"
#else
#define VV_ASM_MOVAPS "movaps"
#endif

// 32-bit adapters: realign the frame to 16 bytes and keep xmm0-3 at bytes 16-79 of it, below
// them the 16 bytes of the body's stack arguments.
#define VV_ASM_SPILL_XMM0_3                                                                        \
    "andl $-16, %%esp\n\t"                                                                         \
    "subl $80, %%esp\n\t"                                                                          \
    VV_ASM_MOVAPS " %%xmm0, 16(%%esp)\n\t"                                                         \
    VV_ASM_MOVAPS " %%xmm1, 32(%%esp)\n\t"                                                         \
    VV_ASM_MOVAPS " %%xmm2, 48(%%esp)\n\t"                                                         \
    VV_ASM_MOVAPS " %%xmm3, 64(%%esp)\n\t"
