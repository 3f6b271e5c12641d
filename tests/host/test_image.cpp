/*
 * Builds an image in guarded memory together with the descriptor and the two constant blocks that
 * present it to a kernel. Construction ends in the private constructor, which checks the shape,
 * derives the strides, fills the block with padding, writes the pixels over it and then
 * write-protects the descriptor and blocks. Pixel accessors work from the strides kept in the
 * object, while the descriptor setters change only what a kernel sees, lifting the protection for
 * one edit.
 */
#include "host/test_image.hpp"

#include <cstring>
#include <new>
#include <stdexcept>

namespace vvtest {

namespace {
bool is_1d(image_kind k) { return k == image_kind::image_1d || k == image_kind::image_1d_array; }
// A 1D array counts as sliced: its layers are stored as slices one row high, so z moves by the
// slice stride.
bool has_slices(image_kind k) {
    return k == image_kind::image_3d || k == image_kind::image_1d_array ||
           k == image_kind::image_2d_array;
}
// Copies raw bits, so NaN payloads survive and p needs no alignment.
void store_bits(uint8_t* p, pixel_bits v) {
    std::memcpy(p, &v.r, 4);
    std::memcpy(p + 4, &v.g, 4);
}
} // namespace

image_shape image_shape::one_d(int width) { return {image_kind::image_1d, width, 1, 1}; }
image_shape image_shape::two_d(int width, int height) {
    return {image_kind::image_2d, width, height, 1};
}
image_shape image_shape::three_d(int width, int height, int depth) {
    return {image_kind::image_3d, width, height, depth};
}
image_shape image_shape::one_d_array(int width, int layers) {
    return {image_kind::image_1d_array, width, 1, layers};
}
image_shape image_shape::two_d_array(int width, int height, int layers) {
    return {image_kind::image_2d_array, width, height, layers};
}
image_shape image_shape::with_row_pitch(uint64_t bytes) const {
    image_shape s = *this;
    s.row_pitch = bytes;
    return s;
}
image_shape image_shape::with_slice_pitch(uint64_t bytes) const {
    image_shape s = *this;
    s.slice_pitch = bytes;
    return s;
}
image_shape image_shape::placed(placement p) const {
    image_shape s = *this;
    s.where = p;
    return s;
}

// Wraps the pixel function in one that yields bits and delegates. The lambda may hold value by
// reference because the target constructor is done with it before it returns.
test_image::test_image(const image_shape& shape, const pixel_fn& value)
    : test_image(
          shape,
          [&value](int x, int y, int z) {
              velvane::pixel p = value(x, y, z);
              pixel_bits b;
              std::memcpy(&b.r, &p.r, 4);
              std::memcpy(&b.g, &p.g, 4);
              return b;
          },
          0) {}

test_image test_image::from_bits(const image_shape& shape, const bits_fn& value) {
    return test_image(shape, value, 0);
}

// The unnamed int only gives this constructor a signature of its own.
test_image::test_image(const image_shape& shape, const bits_fn& value, int) : shape_(shape) {
    const image_kind kind = shape.kind;
    if (shape.width < 1 || shape.height < 1 || shape.depth < 1)
        throw std::invalid_argument("test_image: sizes must be at least 1");
    if (is_1d(kind) && shape.height != 1)
        throw std::invalid_argument("test_image: 1D kinds have height 1");
    if (!has_slices(kind) && shape.depth != 1)
        throw std::invalid_argument("test_image: 1D and 2D images have depth 1");

    const uint64_t row_bytes = 8 * uint64_t(shape.width);
    row_stride_ = shape.row_pitch != 0 ? shape.row_pitch : row_bytes;
    if (row_stride_ < row_bytes) throw std::invalid_argument("test_image: row pitch too small");
    if (has_slices(kind)) {
        slice_stride_ = shape.slice_pitch != 0 ? shape.slice_pitch : row_stride_ * shape.height;
        // The last row of a slice needs no padding: for width 5, height 3 and row pitch 48 the
        // minimum is 48 * 2 + 40 = 136, while the default is 144.
        if (slice_stride_ < row_stride_ * (shape.height - 1) + row_bytes)
            throw std::invalid_argument("test_image: slice pitch too small");
    } else {
        slice_stride_ = 0;
    }

    // The block stops at the last pixel's last byte, without trailing padding, so that flush
    // placement puts the guard right behind it. Two slices of the 5 x 3 example take 144 + 96 + 40
    // = 280 bytes.
    const uint64_t bytes = slice_stride_ * uint64_t(shape.depth - 1) +
                           row_stride_ * uint64_t(shape.height - 1) + row_bytes;
    pixels_ = guarded_region(size_t(bytes), shape.where);
    // Padding covers the whole block first and the pixels then overwrite their own places; the
    // reverse order would destroy them. Up to 3 bytes left over at the end belong to the last
    // pixel.
    for (uint64_t at = 0; at + 4 <= bytes; at += 4) std::memcpy(pixels_.data() + at, &padding_bits, 4);
    for (int z = 0; z < shape.depth; ++z)
        for (int y = 0; y < shape.height; ++y)
            for (int x = 0; x < shape.width; ++x) store_bits(pixel_address(x, y, z), value(x, y, z));

    // Descriptor and blocks end at their back guard; their sizes keep the starts 16-byte aligned.
    descriptor_memory_ = guarded_region(sizeof(velvane::image_descriptor), placement::flush_back, 0);
    block_a_memory_ = guarded_region(sizeof(velvane::constant_block_a), placement::flush_back, 0xFF);
    block_b_memory_ = guarded_region(sizeof(velvane::constant_block_b), placement::flush_back, 0xFF);
    descriptor_ = new (descriptor_memory_.data()) velvane::image_descriptor{};
    block_a_ = reinterpret_cast<velvane::constant_block_a*>(block_a_memory_.data());
    block_b_ = reinterpret_cast<velvane::constant_block_b*>(block_b_memory_.data());
    velvane::fill_constant_blocks(*block_a_, *block_b_);

    velvane::image_descriptor& d = *descriptor_;
    const int sizes[3] = {shape.width, shape.height, shape.depth};
    // Lane 1 is set even for 1D kinds, from height 1. max_index is inclusive: width 5 gives
    // max_index 4 and extent 5.0.
    const int lanes = has_slices(kind) ? 3 : 2;
    for (int lane = 0; lane < lanes; ++lane) {
        d.max_index[lane] = sizes[lane] - 1;
        d.extent[lane] = float(sizes[lane]);
    }
    // The descriptor may differ from memory here: 1D kinds show row pitch 0 while row_stride_
    // keeps the real distance, and a 2D image's slice pitch is passed on without affecting any
    // pixel address.
    d.row_pitch = is_1d(kind) ? 0 : row_stride_;
    d.slice_pitch = has_slices(kind) ? slice_stride_ : shape.slice_pitch;
    d.pixel_base = pixels_.data();
    d.constant_block_a = block_a_;
    d.constant_block_b = block_b_;

    // Protection comes last, since the writes above would fault after it. Pixels stay writable for
    // set_pixel and set_bits.
    descriptor_memory_.set_read_only(true);
    block_a_memory_.set_read_only(true);
    block_b_memory_.set_read_only(true);
}

uint8_t* test_image::pixel_address(int x, int y, int z) const {
    // Without this check x = width would silently land in padding or the next row.
    if (x < 0 || x >= shape_.width || y < 0 || y >= shape_.height || z < 0 || z >= shape_.depth)
        throw std::out_of_range("test_image: pixel outside the image");
    return pixels_.data() + 8 * uint64_t(x) + row_stride_ * uint64_t(y) + slice_stride_ * uint64_t(z);
}

pixel_bits test_image::bits_at(int x, int y, int z) const {
    const uint8_t* p = pixel_address(x, y, z);
    pixel_bits b;
    std::memcpy(&b.r, p, 4);
    std::memcpy(&b.g, p + 4, 4);
    return b;
}

velvane::pixel test_image::pixel_at(int x, int y, int z) const {
    velvane::pixel v;
    std::memcpy(&v, pixel_address(x, y, z), sizeof v);
    return v;
}

void test_image::set_bits(int x, int y, int z, pixel_bits value) {
    store_bits(pixel_address(x, y, z), value);
}

void test_image::set_pixel(int x, int y, int z, velvane::pixel value) {
    std::memcpy(pixel_address(x, y, z), &value, sizeof value);
}

std::vector<uint8_t> test_image::snapshot() const {
    return std::vector<uint8_t>(pixels_.data(), pixels_.end());
}

void test_image::set_pixels_read_only(bool read_only) { pixels_.set_read_only(read_only); }

// The descriptor is writable only while f runs; a direct write through descriptor_ elsewhere would
// fault.
template <class F> void test_image::edit_descriptor(F f) {
    descriptor_memory_.set_read_only(false);
    f(*descriptor_);
    descriptor_memory_.set_read_only(true);
}

void test_image::set_lane3(int32_t max_index, uint32_t extent_bits) {
    edit_descriptor([&](velvane::image_descriptor& d) {
        d.max_index[3] = max_index;
        // Copied as bits so that a signalling NaN reaches the lane unchanged.
        std::memcpy(&d.extent[3], &extent_bits, 4);
    });
}

void test_image::set_lane2(int32_t max_index, uint32_t extent_bits) {
    // For sliced kinds lane 2 holds the depth or layer count, which an override would falsify.
    if (has_slices(shape_.kind))
        throw std::logic_error("test_image: lane 2 is in use for this image kind");
    edit_descriptor([&](velvane::image_descriptor& d) {
        d.max_index[2] = max_index;
        std::memcpy(&d.extent[2], &extent_bits, 4);
    });
}

void test_image::set_descriptor_slice_pitch(uint64_t bytes) {
    edit_descriptor([&](velvane::image_descriptor& d) { d.slice_pitch = bytes; });
}

void test_image::set_descriptor_row_pitch(uint64_t bytes) {
    edit_descriptor([&](velvane::image_descriptor& d) { d.row_pitch = bytes; });
}

void test_image::set_pitch_high_words(uint32_t high) {
    edit_descriptor([&](velvane::image_descriptor& d) {
        // Keeps the low word: pitch 48 with high = 1 becomes 0x100000030.
        d.row_pitch = (d.row_pitch & 0xFFFFFFFFu) | (uint64_t(high) << 32);
        d.slice_pitch = (d.slice_pitch & 0xFFFFFFFFu) | (uint64_t(high) << 32);
    });
}

void test_image::set_rint_limit(float value) {
    // Block A has its own guarded region, so edit_descriptor would not unlock it.
    block_a_memory_.set_read_only(false);
    for (float& lane : block_a_->entry[velvane::constant_a_rint_limit].f) lane = value;
    block_a_memory_.set_read_only(true);
}

} // namespace vvtest
