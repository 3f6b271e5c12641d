// Table entries of the filtered single-sample reads (float coordinates, float results), and the
// plain-layout copy of the unnormalized clamp-to-edge 2D read that the span reads call.
#pragma once

#include "abi/entry.hpp"
#include "access/read_array_filtered.hpp"
#include "access/read_bilinear.hpp"
#include "access/read_trilinear.hpp"

namespace velvane::VELVANE_TIER_NS {

#define VV_FILTERED_FF_ENTRY(family, kernel, slot, coords, filter, address)              \
    VV_READ1_ENTRY(VV_IDENT(family, coords, filter, address),                            \
                   VV_NAME_TRANSPOSED(family, coords, filter, address), f32x4, f32x4,    \
                   (kernel<VV_SAMPLER(coords, address)>))

VV_SAMPLERS_FF_LINEAR(VV_FILTERED_FF_ENTRY, read_2d_ff, read_bilinear_2d)
VV_SAMPLERS_FF_LINEAR_CLAMP(VV_FILTERED_FF_ENTRY, read_1d_ff, read_linear_1d_clamp)
VV_SAMPLERS_FF_LINEAR(VV_FILTERED_FF_ENTRY, read_3d_ff, read_trilinear)
VV_SAMPLERS_FF_LINEAR(VV_FILTERED_FF_ENTRY, read_2d_arr_ff, read_bilinear_2d_array)
VV_SAMPLERS_FF_LINEAR_CLAMP(VV_FILTERED_FF_ENTRY, read_1d_arr_ff, read_linear_1d_array_clamp)

#undef VV_FILTERED_FF_ENTRY

// The plain-layout copy: no table holds it; the plain clamp-to-edge span read of this tier
// calls it for single samples. It computes what slot 18 computes, bit for bit, and returns the
// sample in the same form. Being internal it keeps its own shape:
// - x86-64: that of the table's single-sample reads (descriptor in rdi, coordinate in and
//   sample out in xmm0);
// - 32-bit x86: the descriptor in eax (regparm(1)) instead of on the stack, the coordinate in
//   and the sample out in xmm0; nothing on the stack for the caller to remove.
#if defined(__i386__)
#define VV_PLAIN_COPY_ATTRS VV_ENTRY_ATTRS __attribute__((regparm(1)))
#else
#define VV_PLAIN_COPY_ATTRS VV_ENTRY_ATTRS
#endif

VV_PLAIN_COPY_ATTRS f32x4 vv_read_2d_ff_unnormalized_linear_clamp_edge_plain(const image_descriptor* d,
                                                                             f32x4 c)
    asm(VV_NAME_PLAIN(read_2d_ff, unnormalized, linear, clamp_edge));
f32x4 vv_read_2d_ff_unnormalized_linear_clamp_edge_plain(const image_descriptor* d, f32x4 c) {
    return read_bilinear_2d<VV_SAMPLER(unnormalized, clamp_edge)>(d, c);
}

#undef VV_PLAIN_COPY_ATTRS

}  // namespace velvane::VELVANE_TIER_NS
