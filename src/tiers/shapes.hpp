// The calling shapes the family list names: VV_SHAPE_<shape>(ident, symbol, kernel) defines one
// entry, `ident` its C++ name, `symbol` its kernel name, `kernel` (parenthesised) what it runs.
// The shapes that need an adapter are those of abi/; the others are plain C++ functions, which
// give the same shape with both compilers, and are written here.
#pragma once

#include "abi/entry.hpp"
#include "abi/read4_shape.hpp"
#include "abi/read8_shape.hpp"
#include "abi/write4_shape.hpp"
#include "abi/write8_shape.hpp"

// Single-sample reads, named <result><coordinates>: f float, i integer (signed or unsigned).
#define VV_SHAPE_read1_ff(ident, symbol, kernel) VV_READ1_ENTRY(ident, symbol, f32x4, f32x4, kernel)
#define VV_SHAPE_read1_fi(ident, symbol, kernel) VV_READ1_ENTRY(ident, symbol, f32x4, i32x4, kernel)
#define VV_SHAPE_read1_if(ident, symbol, kernel) VV_READ1_ENTRY(ident, symbol, i32x4, f32x4, kernel)
#define VV_SHAPE_read1_ii(ident, symbol, kernel) VV_READ1_ENTRY(ident, symbol, i32x4, i32x4, kernel)

// The float read's shape for callers inside the library: x86-64 that of the table's
// single-sample reads; 32-bit x86 the descriptor in eax (regparm(1)) instead of on the stack,
// the coordinate in and the sample out in xmm0, nothing on the stack for the caller to remove.
#if defined(__i386__)
#define VV_INTERNAL_ATTRS VV_ENTRY_ATTRS __attribute__((regparm(1)))
#else
#define VV_INTERNAL_ATTRS VV_ENTRY_ATTRS
#endif
#define VV_SHAPE_read1_ff_internal(ident, symbol, kernel)                                          \
    VV_INTERNAL_ATTRS f32x4 ident(const ::velvane::image_descriptor* d, f32x4 c) asm(symbol);      \
    f32x4 ident(const ::velvane::image_descriptor* d, f32x4 c) { return kernel(d, c); }

#define VV_SHAPE_read4_xy(ident, symbol, kernel) VV_READ4_ENTRY(ident, symbol, 2, kernel)
#define VV_SHAPE_read4_xyz(ident, symbol, kernel) VV_READ4_ENTRY(ident, symbol, 3, kernel)
#define VV_SHAPE_read8_xy(ident, symbol, kernel) VV_READ8_ENTRY(ident, symbol, kernel)

// Span reads: descriptor, start_index (int32), sample_count (pointer-sized), then the sample
// array (plain) or the R, G, B and A arrays (transposed); origin and step in the first two
// vector registers; 0 returned. (x86-64: the A array is the seventh integer argument, on the
// stack; 32-bit x86: every integer argument a 4-byte stack word, left for the caller to remove.)
#define VV_SHAPE_read_span_plain(ident, symbol, kernel)                                            \
    VV_ENTRY_ATTRS int ident(const ::velvane::image_descriptor* d, int32_t start, uintptr_t count, \
                             float* samples, f32x4 origin, f32x4 step) asm(symbol);                \
    int ident(const ::velvane::image_descriptor* d, int32_t start, uintptr_t count, float* samples, \
              f32x4 origin, f32x4 step) {                                                          \
        return kernel(span_args<pixel_layout::plain>{d, start, count, {samples}, origin, step});    \
    }
#define VV_SHAPE_read_span_transposed(ident, symbol, kernel)                                       \
    VV_ENTRY_ATTRS int ident(const ::velvane::image_descriptor* d, int32_t start, uintptr_t count, \
                             float* r, float* g, float* b, float* a, f32x4 origin, f32x4 step)     \
        asm(symbol);                                                                               \
    int ident(const ::velvane::image_descriptor* d, int32_t start, uintptr_t count, float* r,       \
              float* g, float* b, float* a, f32x4 origin, f32x4 step) {                            \
        return kernel(                                                                             \
            span_args<pixel_layout::transposed>{d, start, count, {{r, g, b, a}}, origin, step});   \
    }

// Single-pixel writes: descriptor, value in the first vector register, coordinate in the second.
#define VV_SHAPE_write1(ident, symbol, kernel)                                                     \
    VV_ENTRY_ATTRS void ident(const ::velvane::image_descriptor* d, f32x4 value, i32x4 coord)      \
        asm(symbol);                                                                               \
    void ident(const ::velvane::image_descriptor* d, f32x4 value, i32x4 coord) {                   \
        kernel(d, value, coord);                                                                   \
    }

#define VV_SHAPE_write4(ident, symbol, kernel) VV_WRITE4_ENTRY(ident, symbol, kernel)
#define VV_SHAPE_write8(ident, symbol, kernel) VV_WRITE8_ENTRY(ident, symbol, kernel)

// Span writes: descriptor, x, y, count, then the source: the R and G arrays (transposed) or
// one array of 8-byte pixels (plain); 1 comes back.
#define VV_SHAPE_write_span_plain(ident, symbol, kernel)                                           \
    VV_ENTRY_ATTRS uintptr_t ident(const ::velvane::image_descriptor* d, uintptr_t x, uintptr_t y, \
                                   uintptr_t count, const void* source) asm(symbol);               \
    uintptr_t ident(const ::velvane::image_descriptor* d, uintptr_t x, uintptr_t y,                 \
                    uintptr_t count, const void* source) {                                         \
        return kernel(d, x, y, count, plain_span_source{static_cast<const uint8_t*>(source)});     \
    }
#define VV_SHAPE_write_span_transposed(ident, symbol, kernel)                                      \
    VV_ENTRY_ATTRS uintptr_t ident(const ::velvane::image_descriptor* d, uintptr_t x, uintptr_t y, \
                                   uintptr_t count, const float* r, const float* g) asm(symbol);   \
    uintptr_t ident(const ::velvane::image_descriptor* d, uintptr_t x, uintptr_t y,                 \
                    uintptr_t count, const float* r, const float* g) {                             \
        return kernel(d, x, y, count, transposed_span_source{r, g});                               \
    }

// The pixel conversion: the value's address, the pixel's address.
#define VV_SHAPE_convert(ident, symbol, kernel)                                                    \
    VV_ENTRY_ATTRS void ident(const void* value, void* pixel) asm(symbol);                         \
    void ident(const void* value, void* pixel) { kernel(value, pixel); }

// No argument is fixed for these entries (the eight-wide span writes), so they read none,
// store nothing and return 1; `kernel` is empty. Two of one tier have identical bodies, and
// each must keep its own address so that its name is the only one there (the library is linked
// without identical-code folding).
#define VV_SHAPE_returns_one(ident, symbol, kernel)                                                \
    VV_ENTRY_ATTRS uintptr_t ident() asm(symbol);                                                  \
    uintptr_t ident() { return 1; }
