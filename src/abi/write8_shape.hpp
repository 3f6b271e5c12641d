// Calling shape of the eight-pixel writes: four 256-bit values, then the descriptor, then the
// coordinate. The caller removes the arguments in every shape. The kernel always receives the
// values as f32x8.
//
//   build   tier  values                                   descriptor  coordinate  entry
//   x86-64  AVX   ymm0-3                                   rdi         xmm4        the kernel as an ordinary function
//   x86-64  SSE   stack bytes 0-127, 32 bytes each         rdi         xmm0        the kernel as an ordinary function
//   32-bit  AVX   ymm0-3                                   stack 0-3   stack 16-31 lea 4(%esp),%eax; jmp body
//   32-bit  SSE   value 0 in xmm0/xmm1, value 1 in         stack 64-67 stack 80-95 lea 4(%esp),%eax; jmp body
//                 xmm2/xmm3 (low, high), values 2 and 3
//                 at stack bytes 0-63
//
// Neither 32-bit shape is a compiler's, so there the entry hands a regcall body the address of
// its stack arguments in eax, the register values staying where they are; the body reads the
// rest at the offsets that abi32::stack_offset gives (a transposed write never loads values 2
// and 3, the B and A channels) and returns to the host itself: nothing is called or spilled.
//
// Use: VV_WRITE8_ENTRY(ident, "symbol", kernel), kernel callable as
//   kernel(d, v0, v1, v2, v3, coord)   (f32x8 values, i32x4 coordinate).
#pragma once

#include "abi/adapter.hpp"

#if defined(__x86_64__) && VV_CAP_WIDE_VECTORS

#define VV_WRITE8_ENTRY(ident, symbol, ...)                                                        \
    VV_ENTRY_ATTRS void ident(__m256 v0, __m256 v1, __m256 v2, __m256 v3,                          \
                              const ::velvane::image_descriptor* d, i32x4 coord) asm(symbol);      \
    void ident(__m256 v0, __m256 v1, __m256 v2, __m256 v3, const ::velvane::image_descriptor* d,   \
               i32x4 coord) {                                                                      \
        __VA_ARGS__(d, f32x8{v0}, f32x8{v1}, f32x8{v2}, f32x8{v3}, coord);                         \
    }

#elif defined(__x86_64__)

#define VV_WRITE8_ENTRY(ident, symbol, ...)                                                        \
    VV_ENTRY_ATTRS void ident(f32x8 v0, f32x8 v1, f32x8 v2, f32x8 v3,                              \
                              const ::velvane::image_descriptor* d, i32x4 coord) asm(symbol);      \
    void ident(f32x8 v0, f32x8 v1, f32x8 v2, f32x8 v3, const ::velvane::image_descriptor* d,       \
               i32x4 coord) {                                                                      \
        __VA_ARGS__(d, v0, v1, v2, v3, coord);                                                     \
    }

#else

namespace velvane::abi32 {
// Parameter order of the shape: values 0-3, descriptor, coordinate.
constexpr param write8_params[] = {param::vec256, param::vec256, param::vec256,
                                   param::vec256, param::address, param::vec128};
constexpr bool write8_ymm = VV_CAP_WIDE_VECTORS;
constexpr int write8_value2 = stack_offset(write8_params, 2, write8_ymm);
constexpr int write8_value3 = stack_offset(write8_params, 3, write8_ymm);
constexpr int write8_descriptor = stack_offset(write8_params, 4, write8_ymm);
constexpr int write8_coordinate = stack_offset(write8_params, 5, write8_ymm);
static_assert(write8_ymm ? write8_value2 == in_registers && write8_descriptor == 0 &&
                               write8_coordinate == 16
                         : write8_value2 == 0 && write8_value3 == 32 && write8_descriptor == 64 &&
                               write8_coordinate == 80,
              "the table above");
}  // namespace velvane::abi32

#define VV_WRITE8_DESCRIPTOR VV_STACK_DESCRIPTOR(::velvane::abi32::write8_descriptor)
#define VV_WRITE8_COORDINATE isa::as_i(VV_STACK_VECTOR(::velvane::abi32::write8_coordinate))
#define VV_WRITE8_STACK_VALUE(offset) f32x8{VV_STACK_VECTOR(offset), VV_STACK_VECTOR((offset) + 16)}

#if VV_CAP_WIDE_VECTORS
#define VV_WRITE8_ENTRY(ident, symbol, ...)                                                        \
    VV_JUMP_BODY(VV_PASTE(ident, _body), symbol, __m256 v0, __m256 v1, __m256 v2, __m256 v3,       \
                 VV_SCRATCH_YMM4_7) {                                                              \
        __VA_ARGS__(VV_WRITE8_DESCRIPTOR, f32x8{v0}, f32x8{v1}, f32x8{v2}, f32x8{v3},               \
                    VV_WRITE8_COORDINATE);                                                         \
    }                                                                                              \
    VV_JUMP_ENTRY(ident, symbol)
#else
#define VV_WRITE8_ENTRY(ident, symbol, ...)                                                        \
    VV_JUMP_BODY(VV_PASTE(ident, _body), symbol, f32x4 v0_lo, f32x4 v0_hi, f32x4 v1_lo,            \
                 f32x4 v1_hi, VV_SCRATCH_XMM4_7) {                                                 \
        __VA_ARGS__(VV_WRITE8_DESCRIPTOR, f32x8{v0_lo, v0_hi}, f32x8{v1_lo, v1_hi},                \
                    VV_WRITE8_STACK_VALUE(::velvane::abi32::write8_value2),                        \
                    VV_WRITE8_STACK_VALUE(::velvane::abi32::write8_value3), VV_WRITE8_COORDINATE); \
    }                                                                                              \
    VV_JUMP_ENTRY(ident, symbol)
#endif

#endif
