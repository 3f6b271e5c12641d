// Calling shape of the four-pixel writes: descriptor, four 16-byte values in the first four
// vector registers, the coordinate as the fifth vector argument. The caller removes the
// arguments.
//
//   build   tier   descriptor      values  coordinate         entry
//   x86-64  all    rdi             xmm0-3  xmm4               the kernel as an ordinary function
//   32-bit  all    stack bytes 0-3 xmm0-3  stack bytes 16-31  lea 4(%esp),%eax; jmp body
//
// No compiler passes a fourth vector argument in xmm3 in the 32-bit build, so there the entry
// hands a regcall body the address of its stack arguments in eax, the values staying in xmm0-3,
// and the body, which reads the descriptor and the coordinate at the offsets that
// abi32::stack_offset gives, returns to the host itself: nothing is called or spilled.
//
// Use: VV_WRITE4_ENTRY(ident, "symbol", kernel), kernel callable as
//   kernel(d, v0, v1, v2, v3, coord)   (f32x4 values, i32x4 coordinate).
#pragma once

#include "abi/adapter.hpp"

#if defined(__x86_64__)

#define VV_WRITE4_ENTRY(ident, symbol, ...)                                                        \
    VV_ENTRY_ATTRS void ident(const ::velvane::image_descriptor* d, f32x4 v0, f32x4 v1, f32x4 v2,   \
                              f32x4 v3, i32x4 coord) asm(symbol);                                  \
    void ident(const ::velvane::image_descriptor* d, f32x4 v0, f32x4 v1, f32x4 v2, f32x4 v3,        \
               i32x4 coord) {                                                                      \
        __VA_ARGS__(d, v0, v1, v2, v3, coord);                                                     \
    }

#else

namespace velvane::abi32 {
// Parameter order of the shape: descriptor, values 0-3, coordinate.
constexpr param write4_params[] = {param::address, param::vec128, param::vec128,
                                   param::vec128,  param::vec128, param::vec128};
constexpr int write4_descriptor = stack_offset(write4_params, 0, false);
constexpr int write4_coordinate = stack_offset(write4_params, 5, false);
static_assert(write4_descriptor == 0 && write4_coordinate == 16, "the table above");
}  // namespace velvane::abi32

#define VV_WRITE4_ENTRY(ident, symbol, ...)                                                        \
    VV_JUMP_BODY(VV_PASTE(ident, _body), symbol, f32x4 v0, f32x4 v1, f32x4 v2, f32x4 v3,           \
                 VV_SCRATCH_XMM4_7) {                                                              \
        __VA_ARGS__(VV_STACK_DESCRIPTOR(::velvane::abi32::write4_descriptor), v0, v1, v2, v3,      \
                    isa::as_i(VV_STACK_VECTOR(::velvane::abi32::write4_coordinate)));             \
    }                                                                                              \
    VV_JUMP_ENTRY(ident, symbol)

#endif
