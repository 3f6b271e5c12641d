// Convention-checking calls of the four- and eight-sample reads (read4_stubs.S in the build's
// directory).
#pragma once

#include "host/call.hpp"

namespace vvtest {

// Four-sample reads (2D: 2 coordinate vectors, 3D: 3): descriptor (x86-64 rdi; i386 the one
// 4-byte stack argument, which the caller removes), coordinate vector k in vector register k
// (coords: coordinate_count x 16 bytes, x first). `avx` selects the AVX tier's result shape (two
// 256-bit results in ymm0-1; the upper halves of the coordinate registers then hold garbage),
// else four 128-bit results in xmm0-3. results64 receives the four 16-byte results in order
// (ymm0 low, ymm0 high, ymm1 low, ymm1 high). No alignment needed anywhere.
call_report call_read4(velvane::table_entry entry, bool avx, const velvane::image_descriptor* d,
                       const void* coords, unsigned coordinate_count, void* results64);

// Eight-sample reads: result area, descriptor, x[8], y[8] (32 bytes each, lanes 0-3 first).
//   x86-64 AVX: rdi, rsi, ymm0, ymm1;  x86-64 SSE: rdi, rsi, x and y at stack bytes 0-63;
//   i386 SSE: area and descriptor at stack bytes 0 and 4, the callee popping the area's slot,
//   x halves in xmm0-1, y halves in xmm2-3;  i386 AVX: the same stack, x and y in ymm0-1.
// *returned receives the integer result.
call_report call_read8(velvane::table_entry entry, bool avx, void* result_area,
                       const velvane::image_descriptor* d, const float x[8], const float y[8],
                       uintptr_t* returned);

extern "C" void vvtest_stub_read4_sse(call_frame* frame);
extern "C" void vvtest_stub_read4_avx(call_frame* frame);
extern "C" void vvtest_stub_read8_sse(call_frame* frame);
extern "C" void vvtest_stub_read8_avx(call_frame* frame);

}  // namespace vvtest
