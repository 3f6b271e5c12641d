// Every filtered slot against the reference model on a randomized table of positions and pixel
// values: the same sample in all three tiers, the model's value wherever the caller's
// obligations hold, only the model's pixels read, and the same records in both builds.
#include "support/filtered_reads.hpp"

namespace {

using namespace ftest;

struct model_case {
    kind k;
    int w, h, d;
};

const model_case model_cases[] = {
    {kind::image_2d, 4, 3, 1}, {kind::image_2d, 1, 1, 1},  {kind::image_2d, 2, 5, 1},
    {kind::image_3d, 4, 3, 5}, {kind::image_3d, 1, 2, 1},  {kind::array_2d, 4, 3, 3},
    {kind::array_2d, 1, 1, 2}, {kind::image_1d, 4, 1, 1},  {kind::image_1d, 1, 1, 1},
    {kind::array_1d, 4, 1, 3}, {kind::array_1d, 2, 1, 1},
};

const char* kind_name(kind k) {
    switch (k) {
    case kind::image_1d: return "1d";
    case kind::image_2d: return "2d";
    case kind::image_3d: return "3d";
    case kind::array_1d: return "1d_arr";
    case kind::array_2d: return "2d_arr";
    }
    return "?";
}

// Pixels that make blends tell operands apart: mostly distinct whole numbers, some -0.0,
// subnormals, huge values, infinities and NaNs.
ref::image random_pixels(kind k, int w, int h, int d, lcg& g) {
    ref::image img = counting(k, w, h, d);
    static const float odd[] = {-0.0f, 0.0f, 1e-40f, -3e38f, 3e38f, inf_f, -inf_f, nan_f, -2.75f, 0.1f};
    for (auto& p : img.pixels) {
        if (g.below(6) == 0) p.r = odd[g.below(10)];
        if (g.below(6) == 0) p.g = odd[g.below(10)];
    }
    return img;
}

struct record {
    uint32_t coord[4];
    uint32_t entry;
    uint32_t sample[4];
};

TEST(FilteredModel, RandomizedTableAgainstTheReferenceModel) {
    lcg g(2024);
    std::vector<record> records;
    size_t compared = 0, open = 0;
    for (const model_case& mc : model_cases) {
        const ref::image img = random_pixels(mc.k, mc.w, mc.h, mc.d, g);
        const vvtest::test_image dev = device_image(mc.k, img);
        const float size[3] = {float(img.width), float(img.height), float(img.depth)};
        for (unsigned slot : linear_slots) {
            const unsigned index = block_of(mc.k) + slot;
            const bool normalized = slot & 8u;
            for (int n = 0; n < 1500; ++n) {
                float c[4];
                for (int a = 0; a < 3; ++a)
                    c[a] = axis_value(g, size[a], normalized && !(a == 2 && has_layers(mc.k)), true);
                c[3] = ref::float_of(g.next());
                // 1D kinds: the convention's lane 1 in half the cases; with row_pitch 0 any lane 1
                // reads row 0.
                if (is_1d(mc.k) && (n & 1)) c[1] = 0.0f;
                const ref::result model = model_read(mc.k, slot, img, c);
                const pixel_list model_pixels = fetched(img);
                lanes first{};
                for (tier t : vvtest::all_tiers) {
                    const lanes got = read1(t, index, dev.descriptor(), c);
                    if (t == tier::sse3) first = got;
                    EXPECT_TRUE(same(got, first)) << kind_name(mc.k) << " entry " << index << " at " << show_coord(c)
                                                  << ": " << vvtest::tier_tag(t) << " " << show(got) << " vs SSE3 "
                                                  << show(first);
                    if (model.defined) {
                        EXPECT_TRUE(ref::matches(model, got.u))
                            << kind_name(mc.k) << " " << mc.w << "x" << mc.h << "x" << mc.d << " entry " << index
                            << " " << vvtest::tier_tag(t) << " at " << show_coord(c) << ": " << show(got)
                            << ", model " << show(lanes_of(model.value));
                    }
                    // A sample of positions also on images holding only the model's pixels.
                    if (model.defined && n % 16 == 0) {
                        const lanes confined = read_only_these(t, index, mc.k, img, model_pixels, c);
                        EXPECT_TRUE(same(confined, got)) << kind_name(mc.k) << " entry " << index;
                    }
                }
                if (model.defined) {
                    ++compared;
                    record r{};
                    std::memcpy(r.coord, c, 16);
                    r.entry = index;
                    std::memcpy(r.sample, canonical(first).u, 16);
                    records.push_back(r);
                } else {
                    ++open;
                }
                if (HasFailure()) return;
            }
        }
    }
    EXPECT_GT(compared, open);
    std::string detail;
    EXPECT_NE(vvtest::cross_build_check("filtered_reads_model_table", vvtest::as_bytes(records), &detail),
              vvtest::cross_build_outcome::different)
        << detail;
}

}  // namespace
