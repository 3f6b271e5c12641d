// No coordinate makes a filtered read touch memory outside its image: every linear slot of the
// 1D, 2D, 3D, 1D-array and 2D-array blocks, in every tier, with NaN, infinite, huge, negative
// and out-of-contract coordinates (and arbitrary bit patterns) on images flush against an
// unreadable page in front and behind. A stray read faults and the fault reporter names it.
#include "support/filtered_reads.hpp"

namespace {

using namespace ftest;


struct fuzz_image {
    kind k;
    int w, h, d;
};

TEST(FilteredFuzz, NoCoordinateReadsOutsideTheImage) {
    // Each block with the image kinds it serves and, for the 1D blocks, the 2D kinds as well.
    const struct {
        unsigned block;
        std::vector<fuzz_image> images;
    } blocks[] = {
        {velvane::transposed_entry::read_1d_ff,
         {{kind::image_1d, 1, 1, 1}, {kind::image_1d, 4, 1, 1}, {kind::image_2d, 3, 2, 1}}},
        {velvane::transposed_entry::read_2d_ff,
         {{kind::image_2d, 1, 1, 1}, {kind::image_2d, 4, 3, 1}, {kind::image_2d, 1, 3, 1}, {kind::image_2d, 5, 1, 1}}},
        {velvane::transposed_entry::read_3d_ff,
         {{kind::image_3d, 1, 1, 1}, {kind::image_3d, 4, 3, 5}, {kind::image_3d, 2, 1, 3}}},
        {velvane::transposed_entry::read_1d_arr_ff,
         {{kind::array_1d, 1, 1, 1}, {kind::array_1d, 4, 1, 3}, {kind::array_2d, 3, 2, 2}}},
        {velvane::transposed_entry::read_2d_arr_ff,
         {{kind::array_2d, 1, 1, 1}, {kind::array_2d, 4, 3, 3}, {kind::array_2d, 2, 1, 4}}},
    };
    lcg g(31337);
    size_t calls = 0;
    for (const auto& b : blocks)
        for (const fuzz_image& fi : b.images)
            for (auto where : {vvtest::placement::flush_front, vvtest::placement::flush_back}) {
                const ref::image img = counting(fi.k, fi.w, fi.h, fi.d);
                const vvtest::test_image dev = device_image(fi.k, img, where);
                const float size[3] = {float(img.width), float(img.height), float(img.depth)};
                for (unsigned slot : linear_slots)
                    for (int n = 0; n < 400; ++n) {
                        float c[4];
                        for (int a = 0; a < 4; ++a) c[a] = hostile_value(g, size[a < 3 ? a : 0]);
                        for (tier t : vvtest::all_tiers)
                            vvtest::under_every_control_state([&](bool) {
                                (void)read1(t, b.block + slot, dev.descriptor(), c);
                                ++calls;
                            });
                    }
            }
    EXPECT_GT(calls, 5 * 100000u);
}

}  // namespace
