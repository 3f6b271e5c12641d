// Test images: pixels in guarded memory, their descriptor and the two constant blocks, built the
// way a host would build them but with every byte a kernel must not depend on holding garbage.
//
//   vvtest::test_image img(vvtest::image_shape::two_d(5, 3),
//                          [](int x, int y, int) { return velvane::pixel{float(x), float(y)}; });
//   call_read1(entry, img.descriptor(), coord, result);
//
// - Pixels: one block in a guarded_region, flush against the back guard by default (the last
//   pixel's last byte precedes an unreadable page) or the front guard (the first pixel follows
//   one). Row and slice padding holds the signalling NaN `padding_bits`.
// - Descriptor and constant blocks each end at an unreadable page and are read-only: a kernel
//   that reads past them or writes to them faults. Unused descriptor lanes hold zero until a
//   setter puts something else there.
// - Constant blocks: only the entries kernels read are set (velvane::fill_constant_blocks);
//   every other byte is 0xFF, a NaN in every lane, so a kernel reading a wrong entry shows up.
// - 1D images and 1D image arrays follow the host's conventions for reading them through the
//   2D and 2D-array kernels: descriptor lane 1 holds extent 1.0, max_index 0, row_pitch 0.
#pragma once

#include "host/guarded.hpp"

#include <velvane/velvane.h>

#include <cstdint>
#include <functional>
#include <vector>

namespace vvtest {

enum class image_kind { image_1d, image_2d, image_3d, image_1d_array, image_2d_array };

// Raw bit patterns of a pixel's R and G, for NaN payloads and other patterns a float loses.
struct pixel_bits {
    uint32_t r;
    uint32_t g;
};

// The pattern of row and slice padding: a signalling NaN.
constexpr uint32_t padding_bits = 0x7FBADBADu;

struct image_shape {
    image_kind kind = image_kind::image_2d;
    int width = 1;
    int height = 1;           // 1 for the 1D kinds
    int depth = 1;            // slices (3D) or layers (arrays); 1 otherwise
    uint64_t row_pitch = 0;   // bytes from row to row in memory; 0 means 8 * width
    uint64_t slice_pitch = 0; // bytes from slice or layer to the next; 0 means row pitch * height
                              // (3D, arrays) or 0 (2D, 1D: then only the descriptor holds it)
    placement where = placement::flush_back;

    static image_shape one_d(int width);
    static image_shape two_d(int width, int height);
    static image_shape three_d(int width, int height, int depth);
    static image_shape one_d_array(int width, int layers);
    static image_shape two_d_array(int width, int height, int layers);

    image_shape with_row_pitch(uint64_t bytes) const;
    image_shape with_slice_pitch(uint64_t bytes) const;
    image_shape placed(placement p) const;
};

class test_image {
public:
    using pixel_fn = std::function<velvane::pixel(int x, int y, int z)>;
    using bits_fn = std::function<pixel_bits(int x, int y, int z)>;

    // z is the slice (3D) or layer (arrays), 0 otherwise; y is 0 for the 1D kinds.
    test_image(const image_shape& shape, const pixel_fn& value);
    static test_image from_bits(const image_shape& shape, const bits_fn& value);

    test_image(test_image&&) = default;
    test_image& operator=(test_image&&) = default;

    const velvane::image_descriptor* descriptor() const { return descriptor_; }
    const image_shape& shape() const { return shape_; }
    int width() const { return shape_.width; }
    int height() const { return shape_.height; }
    int depth() const { return shape_.depth; }
    // Bytes between rows and between slices or layers in memory (not what the descriptor says
    // after a setter changed it).
    uint64_t row_stride() const { return row_stride_; }
    uint64_t slice_stride() const { return slice_stride_; }

    velvane::pixel pixel_at(int x, int y = 0, int z = 0) const;
    pixel_bits bits_at(int x, int y = 0, int z = 0) const;
    uint8_t* pixel_address(int x, int y = 0, int z = 0) const;
    void set_pixel(int x, int y, int z, velvane::pixel value);
    void set_bits(int x, int y, int z, pixel_bits value);

    // The whole pixel block, padding included, to check that a write stored nothing else.
    const guarded_region& memory() const { return pixels_; }
    std::vector<uint8_t> snapshot() const;
    // Read-only pixels catch a read kernel that stores.
    void set_pixels_read_only(bool read_only);

    // Descriptor lanes kernels must ignore. extent is given as raw bits (NaNs welcome).
    void set_lane3(int32_t max_index, uint32_t extent_bits);
    void set_lane2(int32_t max_index, uint32_t extent_bits); // 2D and 1D images only
    // Descriptor only; the pixels stay where they are.
    void set_descriptor_slice_pitch(uint64_t bytes);
    void set_descriptor_row_pitch(uint64_t bytes);
    // Puts `high` in the high 32-bit words of both pitches; for the 32-bit build, which uses
    // only the low words (in the x86-64 build this makes a descriptor no host may pass).
    void set_pitch_high_words(uint32_t high);
    // Every lane of constant block A's rint_limit entry.
    void set_rint_limit(float value);

    const velvane::constant_block_a& block_a() const { return *block_a_; }
    const velvane::constant_block_b& block_b() const { return *block_b_; }

private:
    test_image(const image_shape& shape, const bits_fn& value, int);
    template <class F> void edit_descriptor(F f);

    image_shape shape_;
    uint64_t row_stride_ = 0;
    uint64_t slice_stride_ = 0;
    guarded_region pixels_;
    guarded_region descriptor_memory_;
    guarded_region block_a_memory_;
    guarded_region block_b_memory_;
    velvane::image_descriptor* descriptor_ = nullptr;
    velvane::constant_block_a* block_a_ = nullptr;
    velvane::constant_block_b* block_b_ = nullptr;
};

} // namespace vvtest
