// Convention-checking calls of the span reads (span_stubs.S in the build's directory).
//
// Arguments, in order: descriptor, start_index (int32), sample_count (pointer-sized), then the
// destination: plain, the sample array; transposed, the R, G, B and A arrays. origin and step
// (16 bytes each) in the first two vector registers. x86-64: integer registers in order, the A
// array the first stack argument; i386: every integer argument a 4-byte stack word. The caller
// removes the stack arguments; the returned 32-bit integer goes to *result.
#pragma once

#include "host/call.hpp"

namespace vvtest {

call_report call_read_span_plain(velvane::table_entry entry, const velvane::image_descriptor* d,
                                 int32_t start_index, uintptr_t sample_count, void* samples,
                                 const void* origin16, const void* step16, uint32_t* result);

call_report call_read_span_transposed(velvane::table_entry entry, const velvane::image_descriptor* d,
                                      int32_t start_index, uintptr_t sample_count, float* r, float* g,
                                      float* b, float* a, const void* origin16, const void* step16,
                                      uint32_t* result);

extern "C" void vvtest_stub_read_span(call_frame* frame);

}  // namespace vvtest
