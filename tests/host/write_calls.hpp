// Convention-checking calls of the write entries, one stub per calling shape (write_stubs.S in
// the build's directory). Every write leaves its arguments on the stack for the caller to remove;
// results come back through the integer result register.
#pragma once

#include "host/call.hpp"

namespace vvtest {

// Single-pixel writes: descriptor (x86-64 rdi; i386 stack bytes 0-3), value in xmm0, coordinate
// in xmm1.
call_report call_write1(velvane::table_entry entry, const velvane::image_descriptor* d,
                        const void* value16, const void* coord16);

// Four-pixel writes: descriptor, values in xmm0-3, coordinate in xmm4 (x86-64) or at stack bytes
// 16-31 after the descriptor (i386). values64: the four 16-byte values in order.
call_report call_write4(velvane::table_entry entry, const velvane::image_descriptor* d,
                        const void* values64, const void* coord16);

// Eight-pixel writes. values128: four 256-bit values, value k at bytes 32k, low half first.
// `avx` selects the AVX tier's shape (ymm0-3), else the SSE tiers' (x86-64: on the stack, the
// coordinate in xmm0; i386: value 0 in xmm0/xmm1, value 1 in xmm2/xmm3, values 2-3, descriptor
// and coordinate on the stack at bytes 0, 32, 64 and 80).
call_report call_write8(velvane::table_entry entry, bool avx, const velvane::image_descriptor* d,
                        const void* values128, const void* coord16);

// Span writes: descriptor, x, y, count, then the source (plain) or R[] and G[] (transposed),
// all pointer-sized; *result receives the returned integer.
call_report call_write_span_plain(velvane::table_entry entry, const velvane::image_descriptor* d,
                                  uintptr_t x, uintptr_t y, uintptr_t count, const void* source,
                                  uintptr_t* result);
call_report call_write_span_transposed(velvane::table_entry entry,
                                       const velvane::image_descriptor* d, uintptr_t x,
                                       uintptr_t y, uintptr_t count, const float* r,
                                       const float* g, uintptr_t* result);

// Pixel conversion: the value's address, then the destination pixel's address.
call_report call_convert_pixel(velvane::table_entry entry, const void* value16, void* pixel8);

// Eight-wide span write entries: called with every argument register and stack word garbage.
call_report call_write8_array(velvane::table_entry entry, uintptr_t* result);

extern "C" void vvtest_stub_write1(call_frame* frame);
extern "C" void vvtest_stub_write4(call_frame* frame);
extern "C" void vvtest_stub_write8_sse(call_frame* frame);
extern "C" void vvtest_stub_write8_avx(call_frame* frame);
extern "C" void vvtest_stub_write_span(call_frame* frame);
extern "C" void vvtest_stub_convert_pixel(call_frame* frame);
extern "C" void vvtest_stub_write8_array(call_frame* frame);

}  // namespace vvtest
