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

// 16-byte vector moves in the encoding of the tier: a VEX-encoding tier keeps to VEX encodings,
// so the caller's upper register halves cause no transition stall.
#if VV_CAP_VEX_ENCODING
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

#if defined(__i386__)

#include <stddef.h>
#include <stdint.h>

// 32-bit stack arguments: where each parameter of a shape lies, generated from the shape's
// parameter list by the build's rule. An integer or address takes the next 4-byte slot; a vector
// takes the next free vector argument register while the four last (a 256-bit value of the SSE
// tiers two of them, as its halves; of the AVX tier one), and once they are used up every further
// vector goes in the next 16-byte aligned slot (16 or 32 bytes). Offsets count from the first
// stack argument, which sits above the return address.
namespace velvane::abi32 {

enum class param : unsigned char { address, vec128, vec256 };

constexpr int vector_argument_registers = 4;
constexpr int return_address_bytes = 4;
constexpr int in_registers = -1;

// Byte offset of parameter `which` in the stack argument area, or in_registers.
template <size_t N>
constexpr int stack_offset(const param (&params)[N], size_t which, bool ymm_registers) {
    int next = 0, registers = vector_argument_registers;
    for (size_t k = 0; k < N; ++k) {
        int offset = in_registers;
        if (params[k] == param::address) {
            offset = next;
            next += 4;
        } else {
            const bool wide = params[k] == param::vec256;
            const int needed = wide && !ymm_registers ? 2 : 1;
            if (registers >= needed) {
                registers -= needed;
            } else {
                registers = 0;
                next = (next + 15) & ~15;
                offset = next;
                next += wide ? 32 : 16;
            }
        }
        if (k == which) return offset;
    }
    return in_registers;
}

// The address-sized stack argument at `offset`.
template <class T>
VV_INLINE const T* stack_pointer(const uint8_t* stack, int offset) {
    const T* p;
    __builtin_memcpy(&p, stack + offset, sizeof p);
    return p;
}

}  // namespace velvane::abi32

// Bodies that a 32-bit adapter reaches by a jump, so that they return to the host themselves.
// Clang's regcall convention takes the first integer argument in eax and vector arguments in
// xmm0-7 (ymm0-7), and keeps ebx, esi, edi and ebp as the host's convention does. It would also
// keep xmm4-7, which the host's convention leaves to the callee, but it never keeps a register
// that carries an argument: a body therefore names the vector registers past its own arguments
// as parameters it ignores (VV_SCRATCH_*), and saves nothing. A body keeps no frame beyond the
// pushes of the registers it saves and never addresses the stack with a vector instruction (the
// no-call disassembly test checks both builds' entry paths), so unlike the plain entries it
// needs no realigning frame (five instructions a call) against a host stack that breaks the
// 16-byte rule.
#define VV_JUMP_BODY_ATTRS __attribute__((regcall, noinline, used))
#define VV_SCRATCH_XMM4_7 __m128, __m128, __m128, __m128
#define VV_SCRATCH_YMM4_7 __m256, __m256, __m256, __m256

// A jump body takes the address of the host's stack arguments (`stack`) in eax, then its
// register parameters. Its symbol is the entry's with ".body" appended. Use:
//     VV_JUMP_BODY(VV_PASTE(ident, _body), symbol, f32x4 v0, ...) { ... }
//     VV_JUMP_ENTRY(ident, symbol)
#define VV_JUMP_BODY(name, symbol, ...)                                                            \
    VV_JUMP_BODY_ATTRS static void name(const uint8_t* stack, __VA_ARGS__) asm(symbol ".body");    \
    void name(const uint8_t* stack, __VA_ARGS__)
// The entry: the stack arguments' address into eax, then the jump.
#define VV_JUMP_ENTRY(ident, symbol)                                                               \
    VV_ADAPTER_ATTRS void ident() asm(symbol);                                                     \
    void ident() {                                                                                 \
        __asm__ volatile("leal %c[first_stack_argument](%%esp), %%eax\n\t"                          \
                         "jmp %P[body]\n\t"                                                         \
                         :                                                                         \
                         : [body] "X"(&VV_PASTE(ident, _body)),                                    \
                           [first_stack_argument] "i"(::velvane::abi32::return_address_bytes));    \
    }
// A jump body's stack arguments at the offsets of a shape's parameter list.
#define VV_STACK_DESCRIPTOR(offset) ::velvane::abi32::stack_pointer<::velvane::image_descriptor>(stack, offset)
#define VV_STACK_VECTOR(offset) isa::loadu(stack + (offset))

#endif
