// The reference model's copy of a test image: the same pixel bits, indexed the same way.
#pragma once

#include "host/test_image.hpp"
#include "reference/model.hpp"

namespace vvtest {

inline ref::image model_of(const test_image& img) {
    ref::image model(img.width(), img.height(), img.depth());
    const image_kind kind = img.shape().kind;
    model.zero_row_pitch = kind == image_kind::image_1d || kind == image_kind::image_1d_array;
    for (int z = 0; z < img.depth(); ++z)
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) {
                const pixel_bits b = img.bits_at(x, y, z);
                model.store_bits(x, y, z, b.r, b.g);
            }
    return model;
}

}  // namespace vvtest
