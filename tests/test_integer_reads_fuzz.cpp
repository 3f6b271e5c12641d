// Every kernel slot of the eighteen integer blocks (signed and unsigned results with float
// coordinates; float, signed and unsigned results with integer coordinates) in every tier, called
// with arbitrary coordinates on images flush against guard pages: nothing may fault, and every
// call keeps the calling convention.
#include "support/integer_reads.hpp"

namespace {

using namespace vvint;

// Common form of result_block and coord_block, so one loop can drive both; int_coords selects how
// coordinate lanes are drawn and how many kernels a block must hold.
struct fuzz_block {
    const char* family;
    unsigned start;
    vvtest::image_kind kind;
    bool int_coords;
};

std::vector<fuzz_block> fuzz_blocks() {
    std::vector<fuzz_block> out;
    for (const result_block& b : result_blocks()) out.push_back({b.family, b.start, b.kind, false});
    for (const coord_block& b : coord_blocks()) out.push_back({b.family, b.start, b.kind, true});
    return out;
}

// Searching backwards from position 0 can only match at the very start, so this is a prefix test:
// a name with that text further in still counts as a kernel.
bool is_kernel(const std::string& name) {
    return name.rfind("__illegal_sampler_mode__", 0) != 0;
}

// Returns the raw bits of one coordinate lane, integer or float. size is the axis extent and must
// be positive, since the default case takes a remainder by a multiple of it.
uint32_t fuzz_lane(std::mt19937& rng, bool int_coords, int size) {
    static const float notable[] = {0.0f, -0.0f, -1.0f, -1e-30f, 0.5f, 1.0f, 3e9f, -3e9f, 1e30f, -1e30f,
                                     std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                                     std::numeric_limits<float>::quiet_NaN(), 2147483648.0f, -2147483904.0f};
    // The draw below uses a literal 10 for this table's length, so the two must change together.
    static const int32_t int_extremes[] = {int_min, int_min + 1, -65536, -1, 0, 1, 65536, 1 << 24, int_max - 1, int_max};
    switch (rng() % 4) {
    case 0: return uint32_t(rng());
    case 1:
        return int_coords ? uint32_t(int_extremes[rng() % 10]) : bits(notable[rng() % (sizeof notable / sizeof notable[0])]);
    // Integers get a random magnitude through the arithmetic shift. Floats keep a random sign and
    // mantissa under the exponent of 0.5, so size 4 gives magnitudes from 2 up to 4.
    case 2: return int_coords ? uint32_t(int32_t(rng()) >> (rng() % 32)) : bits(from_bits((uint32_t(rng()) & 0x807FFFFFu) | 0x3F000000u) * float(size));
    // Values around the image: for size 4, integers from -4 to 7, or floats from -4.0 to 7.5 in
    // half steps, which land on pixel edges and centres.
    default: return int_coords ? uint32_t(int32_t(rng() % unsigned(3 * size)) - size) : bits(float(int(rng() % unsigned(6 * size)) - 2 * size) * 0.5f);
    }
}

TEST(IntegerReadsFuzz, NoSlotFaultsForAnyCoordinate) {
    std::mt19937 rng(1);
    const vvtest::loaded_library& lib = vvtest::loaded_library::get();
    size_t calls = 0;
    for (tier t : vvtest::all_tiers)
        for (const fuzz_block& b : fuzz_blocks()) {
            // Kernels are found by symbol name, and the count is asserted so that a misplaced
            // block start stops the test.
            std::vector<unsigned> kernels;
            for (unsigned s = 0; s < 256; ++s)
                if (is_kernel(lib.symbol_name(reinterpret_cast<const void*>(slot(t, b.start + s))))) kernels.push_back(s);
            ASSERT_EQ(kernels.size(), b.int_coords ? 3u : 8u) << b.family << " " << vvtest::tier_tag(t);
            for (vvtest::placement where : {vvtest::placement::flush_front, vvtest::placement::flush_back})
                for (int shape = 0; shape < 3; ++shape) {
                    const int w = shape == 0 ? 1 : int(rng() % 7) + 1, h = shape == 0 ? 1 : int(rng() % 5) + 1,
                              d = shape == 0 ? 1 : int(rng() % 4) + 1;
                    vvtest::test_image img = vvtest::test_image::from_bits(
                        shape_of(b.kind, w, h, d).placed(where),
                        [&](int, int, int) { return vvtest::pixel_bits{uint32_t(rng()), uint32_t(rng())}; });
                    // Must follow the fill; from here a stray write to the pixels faults too.
                    img.set_pixels_read_only(true);
                    for (unsigned s : kernels)
                        for (int n = 0; n < 2000; ++n) {
                            const lanes c = {fuzz_lane(rng, b.int_coords, w), fuzz_lane(rng, b.int_coords, h),
                                             fuzz_lane(rng, b.int_coords, d), uint32_t(rng())};
                            vvtest::under_every_control_state([&](bool) {
                                lanes out{};
                                const vvtest::call_report r = vvtest::call_read1(slot(t, b.start + s), img.descriptor(), c.data(), out.data());
                                EXPECT_TRUE(r.clean()) << b.family << " slot " << s << " " << vvtest::tier_tag(t) << ": " << r.describe();
                            });
                            // Counted outside the callback, so it tallies coordinates, not runs
                            // per control state.
                            ++calls;
                        }
                }
        }
    // 3 tiers x 75 kernels x 2 placements x 3 shapes x 2000 = 2,700,000; an empty block list would
    // fail here instead of passing unnoticed.
    EXPECT_EQ(calls, size_t(3 * (6 * 8 + 9 * 3) * 2 * 3 * 2000));
}

}  // namespace
