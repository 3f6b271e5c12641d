// The descriptor of a dense image, shared by the benches of both builds: w x h x d pixels stored
// row after row and slice after slice at `pixels`, with the two constant blocks it names.
#pragma once

#include <velvane/velvane.h>

inline velvane::image_descriptor dense_image_descriptor(velvane::pixel* pixels, int w, int h, int d,
                                                        const velvane::constant_block_a& block_a,
                                                        const velvane::constant_block_b& block_b) {
    velvane::image_descriptor descriptor{};
    const int size[3] = {w, h, d};
    for (int axis = 0; axis < 3; ++axis) {
        descriptor.max_index[axis] = size[axis] - 1;
        descriptor.extent[axis] = float(size[axis]);
    }
    descriptor.row_pitch = sizeof(velvane::pixel) * w;
    descriptor.slice_pitch = sizeof(velvane::pixel) * w * h;
    descriptor.pixel_base = pixels;
    descriptor.constant_block_a = &block_a;
    descriptor.constant_block_b = &block_b;
    return descriptor;
}
